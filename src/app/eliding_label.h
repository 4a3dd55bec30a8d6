// SPDX-License-Identifier: MIT
#pragma once

#include "ui/clickable_label.h"

// A one-line label that, where its whole text does not fit, shows the beginning ending in "…" and
// the whole text as its tooltip, with the note below it. It may be narrowed down to the "…" alone.
class ElidingLabel : public ClickableLabel {
    Q_OBJECT
public:
    using ClickableLabel::ClickableLabel;

    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width now.
    QString shownText() const;
    // Lines the tooltip shows below the whole text (or alone while the text fits).
    void setNote(const QString& note) { m_note = note; }
    QString toolTipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Cut again only when the text, the width or the font changed: painting comes often.
    mutable QString m_cutFrom;
    mutable int m_cutWidth = -1;
    mutable QFont m_cutFont;
    mutable QString m_shown;
    QString m_note;
};
