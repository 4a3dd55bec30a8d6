// SPDX-License-Identifier: MIT
#pragma once

#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

// The two-column form of the simple dialogs: 18 px padding, 7 px above and below every row, the
// field column taking the free width.
inline QGridLayout* dialogFormGrid(QWidget* dialog) {
    auto* grid = new QGridLayout(dialog);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    grid->setColumnStretch(1, 1);
    return grid;
}

// For dialogs where Return and Escape mean nothing: true (and the event accepted) for those keys.
inline bool swallowReturnAndEscape(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return true;
    }
    return false;
}
