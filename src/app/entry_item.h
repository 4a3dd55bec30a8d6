// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFrame>

// One drawn entry (a list row or an icon tile). Its labels pass mouse events through, so that a
// double or right click anywhere on the entry reaches it; its buttons stay clickable.
class EntryItem : public QFrame {
    Q_OBJECT
public:
    EntryItem(int index, bool tile, QWidget* parent);

    int index() const { return m_index; }
    // Marks a label or icon as part of the entry: clicks on it count as clicks on the entry.
    void addPassiveChild(QWidget* child);
    void setRingColor(const QString& color);
    QColor ringColor() const { return m_ring; }

signals:
    void doubleClicked();
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    bool m_tile;
    QColor m_ring;
};
