// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

class FocusRing;

// A frame that acts as one button (a status box of the footer): Tab reaches it, Return and Space
// activate it and a screen reader reads it as a button by its accessible name. The mouse is left
// to whoever owns it.
class PressableFrame : public QFrame {
    Q_OBJECT
public:
    explicit PressableFrame(QWidget* parent = nullptr);

    // As Return or Space does.
    Q_INVOKABLE void activate();

signals:
    void activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    FocusRing* m_ring;
};
