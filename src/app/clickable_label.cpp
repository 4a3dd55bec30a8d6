// SPDX-License-Identifier: MIT
#include "app/clickable_label.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

// Turns a label's mouse and context menu events into signals, running QLabel's own handling
// alongside for release, enter and leave.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label and let go outside is no click.
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked(); // last: the handler may replace this label
}

void ClickableLabel::contextMenuEvent(QContextMenuEvent* event) {
    emit rightClicked(event->globalPos());
    event->accept();
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    emit hovered(true);
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event) {
    emit hovered(false);
    QLabel::leaveEvent(event);
}
