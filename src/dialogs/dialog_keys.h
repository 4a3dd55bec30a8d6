// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyEvent>
#include <QKeySequence>

// For dialogs where Return and Escape mean nothing: true (and the event accepted) for those keys.
inline bool swallowReturnAndEscape(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return true;
    }
    return false;
}
