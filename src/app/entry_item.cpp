// SPDX-License-Identifier: MIT
#include "app/entry_item.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

EntryItem::EntryItem(int index, bool tile, QWidget* parent) : QFrame(parent), m_index(index), m_tile(tile) {
    setObjectName(tile ? QStringLiteral("entry_tile") : QStringLiteral("entry_row"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    if (tile) {
        setCursor(Qt::PointingHandCursor);
        setRingColor(QStringLiteral("#FFFFFF"));
    }
}

void EntryItem::addPassiveChild(QWidget* child) { child->setAttribute(Qt::WA_TransparentForMouseEvents); }

void EntryItem::setRingColor(const QString& color) {
    m_ring = QColor(color);
    update();
}

void EntryItem::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!m_tile)
        return;
    // A 1 px ring drawn by hand: cheaper than a style sheet on every tile.
    QPainter painter(this);
    painter.setPen(m_ring);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void EntryItem::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit doubleClicked();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void EntryItem::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    emit contextMenuRequested(event->globalPos());
}

void EntryItem::enterEvent(QEnterEvent* event) {
    if (m_tile)
        setRingColor(QStringLiteral("#94A3B8"));
    QFrame::enterEvent(event);
}

void EntryItem::leaveEvent(QEvent* event) {
    if (m_tile)
        setRingColor(QStringLiteral("#FFFFFF"));
    QFrame::leaveEvent(event);
}
