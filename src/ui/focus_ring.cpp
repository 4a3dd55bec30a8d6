// SPDX-License-Identifier: MIT
#include "ui/focus_ring.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

// Draws a frame one pixel wide over its owner, which passes its focus events on to it. The reason
// for the focus decides whether the ring shows, and the answer is kept for the next focus. An
// event filter on the owner holds the ring at its size.
FocusRing::FocusRing(QWidget* owner) : QWidget(owner), m_owner(owner) {
    setObjectName(QStringLiteral("focus_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(owner->rect());
    hide();
    owner->installEventFilter(this);
}

void FocusRing::ownerFocusIn(Qt::FocusReason reason) {
    m_keyboardFocus = focusByKeyboard(reason, m_keyboardFocus);
    setVisible(m_keyboardFocus);
    if (m_keyboardFocus)
        raise();
}

void FocusRing::ownerFocusOut() {
    // m_keyboardFocus stays as it is: when the window becomes active again, ownerFocusIn restores
    // the ring from it.
    hide();
}

void FocusRing::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // The owner's text colour, which reads on its background.
    painter.setPen(QPen(m_owner->palette().color(m_owner->foregroundRole()), 1));
    // The outline reaches one pixel past the given size: 99 by 19 just fills a ring of 100 by 20.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_owner && event->type() == QEvent::Resize)
        setGeometry(m_owner->rect());
    return false;
}

bool isPressKey(const QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that one is let through.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool focusByKeyboard(Qt::FocusReason reason, bool before) {
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        return true;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return before;
    return false;
}
