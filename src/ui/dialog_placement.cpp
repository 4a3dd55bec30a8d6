// SPDX-License-Identifier: MIT
#include "ui/dialog_placement.h"

#include "core/child_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

void placeDialogOverParent(QWidget* dialog, QSize size) {
    dialog->ensurePolished();
    if (dialog->layout())
        dialog->layout()->activate();
    QWidget* over = dialog->parentWidget();
    QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : size;
    QRect area(QPoint(0, 0), screenSize);
    if (over) {
        over->ensurePolished();
        if (over->layout())
            over->layout()->activate();
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    }
    dialog->move(centredChildPosition(area, size, screenSize));
}

QWidget* dialogOrMainWindow(QWidget* mainWindow) {
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog ? dialog : mainWindow;
}
