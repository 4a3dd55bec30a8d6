// SPDX-License-Identifier: MIT
#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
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

// A caption whose mnemonic (Alt and its underlined letter) moves the focus to its field; it also
// names the field for a screen reader.
inline QLabel* captionFor(const QString& text, QWidget* field) {
    auto* caption = new QLabel(text, field->parentWidget());
    caption->setBuddy(field);
    return caption;
}

// For dialogs where Return means nothing (no half-typed entry is added): true (and the event
// accepted) for that key. Escape still closes them as "Abbrechen" does.
inline bool swallowReturn(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return true;
    }
    return false;
}

struct AddCancelButtons {
    QPushButton* add;
    QPushButton* cancel;
};

// The button row at the bottom of the form, across both columns: "Abbrechen" (Alt+A) at the right
// end, "Hinzufügen" (Alt+H) 6 px to its left, 20 px below the last field. Neither is a default button, so
// Return in a field adds nothing half-typed.
inline AddCancelButtons addCancelButtonRow(QWidget* dialog, QGridLayout* grid, int row) {
    grid->setRowMinimumHeight(row, 6); // with the row spacing: the buttons sit 20 px lower
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    buttonRow->addStretch(1);
    auto* add = new QPushButton(QString::fromUtf8("&Hinzufügen"), dialog);
    add->setObjectName(QStringLiteral("add_button"));
    buttonRow->addWidget(add);
    buttonRow->addSpacing(6);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), dialog);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    buttonRow->addWidget(cancel);
    grid->addLayout(buttonRow, row + 1, 0, 1, 2);
    grid->setRowStretch(row + 2, 1);
    for (QPushButton* button : {add, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    return {add, cancel};
}
