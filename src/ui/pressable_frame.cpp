// SPDX-License-Identifier: MIT
#include "ui/pressable_frame.h"

#include "ui/focus_ring.h"
#include "ui/pressable_accessible.h"

#include <QFocusEvent>
#include <QKeyEvent>

// Turns its press keys into the activated signal and reports focus changes to a FocusRing, a child
// that is freed with the frame.
PressableFrame::PressableFrame(QWidget* parent) : QFrame(parent) {
    installPressableAccessibility();
    // Tab only: a click must not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    m_ring = new FocusRing(this);
}

// The screen-reader interface calls this by its name as a string, so a rename must be made there
// too.
void PressableFrame::activate() {
    emit activated();
}

void PressableFrame::keyPressEvent(QKeyEvent* event) {
    if (isPressKey(event)) {
        event->accept();
        activate();
        return;
    }
    // Other keys take the usual way, so that a parent can still handle them.
    QFrame::keyPressEvent(event);
}

void PressableFrame::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    m_ring->ownerFocusIn(event->reason());
}

void PressableFrame::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    m_ring->ownerFocusOut();
}
