// SPDX-License-Identifier: MIT
#pragma once

#include "ui/clickable_label.h"

#include <QColor>

// A tab button or the plus button: a label that paints its own background and solid border.
// Without a style sheet per button, building and restyling many tabs stays cheap.
// Tab reaches it; Return and Space act as a click, ←/→ ask for the neighbouring tab.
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
    // What a screen reader calls it: a page tab, or a push button (the plus).
    enum class Kind { PageTab, Button };

    explicit TabButton(const QString& text, QWidget* parent = nullptr, Kind kind = Kind::PageTab);

    // Takes effect at once; the size follows border and padding.
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    QColor borderColor() const;

    Kind kind() const { return m_kind; }
    // The active tab; told to assistive technology, the look is set apart (setLook).
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    // ←: -1, →: +1.
    void stepRequested(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyMargins();

    Look m_look;
    Kind m_kind;
    bool m_selected = false;
    bool m_textColourSet = false;
    bool m_keyboardFocus = false; // the ring shows only for focus that came by keyboard
};
