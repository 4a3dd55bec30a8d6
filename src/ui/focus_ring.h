// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QKeyEvent;

// The frame a pressable widget shows while it has focus that came by keyboard. It is a child drawn
// over the owner and its children (a status box is covered by its labels), and never takes a click.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* owner);

    // From the owner's focus handlers.
    void ownerFocusIn(Qt::FocusReason reason);
    void ownerFocusOut();
    // The focus came by Tab or Shift+Tab (and the ring shows while the owner has it).
    bool keyboardFocus() const { return m_keyboardFocus; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    bool m_keyboardFocus = false;
};

// Return, Enter or Space without a modifier: the keys that act as a click.
bool isPressKey(const QKeyEvent* event);
// Whether focus that arrives for this reason came by keyboard; a return to the window or from a
// menu keeps what was before.
bool focusByKeyboard(Qt::FocusReason reason, bool before);
