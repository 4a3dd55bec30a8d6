// SPDX-License-Identifier: MIT
#pragma once

#include "ui/clickable_label.h"

#include <QColor>

// A tab button or the plus button: a label that paints its own background and solid border.
// Without a style sheet per button, building and restyling many tabs stays cheap.
class TabButton : public ClickableLabel {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor text;
        int border = 0; // solid, in the background colour darkened
        int padX = 0;
        int padY = 0;
        bool operator==(const Look&) const = default;
    };

    using ClickableLabel::ClickableLabel;

    // Takes effect at once; the size follows border and padding.
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyMargins();

    Look m_look;
};
