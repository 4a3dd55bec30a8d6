// SPDX-License-Identifier: MIT
#include "ui/dialog_placement.h"

#include "core/child_placement.h"
#include "core/console_log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Laid out now, so that its size is the one it will show with.
void laidOut(QWidget* widget) {
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
}

// Where a child of this size goes over the window (the screen when there is none).
QPoint centredOver(QWidget* over, QSize size) {
    QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    QRect area(QPoint(0, 0), screenSize);
    if (over) {
        laidOut(over);
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    }
    return centredChildPosition(area, size, screenSize);
}

} // namespace

void placeDialogOverParent(QWidget* dialog, QSize size) {
    laidOut(dialog);
    dialog->move(centredOver(dialog->parentWidget(), size));
}

void showChildOverWindow(QWidget* mainWindow, QWidget* child, std::optional<int> width,
                         std::optional<int> height) {
    if (!child) {
        consoleLine(QStringLiteral("Unterfenster positionieren"), QStringLiteral("kein Fenster"));
        return;
    }
    laidOut(child);
    // A window neither shown nor resized yet reports Qt's placeholder size, not one of its own.
    const bool hasOwnSize = child->isVisible() || child->testAttribute(Qt::WA_Resized);
    const QSize current = hasOwnSize ? child->size() : QSize(0, 0);
    const QSize size(width.value_or(std::max(current.width(), child->sizeHint().width())),
                     height.value_or(std::max(current.height(), child->sizeHint().height())));
    const QPoint position = centredOver(mainWindow, size);
    child->resize(size);
    child->move(position);
    if (child->isWindow() && !child->parentWidget() && mainWindow)
        child->setParent(mainWindow, child->windowFlags() | Qt::Dialog);
    if (child->isHidden())
        child->show();
    child->raise();
    child->activateWindow();
    child->setFocus(Qt::OtherFocusReason);
}

QWidget* dialogOrMainWindow(QWidget* mainWindow) {
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog ? dialog : mainWindow;
}
