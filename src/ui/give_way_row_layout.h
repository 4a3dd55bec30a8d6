// SPDX-License-Identifier: MIT
#pragma once

#include <QLayout>
#include <vector>

// A row of widgets from the left, each at its preferred width while there is room. When the row is
// narrower, widgets give way in the order of their rank (1 first), each down to its minimum width,
// before the next one narrows; a widget of rank 0 never gives way.
class GiveWayRowLayout : public QLayout {
public:
    explicit GiveWayRowLayout(QWidget* parent = nullptr);
    ~GiveWayRowLayout() override;

    void addWidget(QWidget* widget, int givesWayRank);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    struct Entry {
        QLayoutItem* item;
        int rank;
    };
    // Widths, heights and spacing of the shown items, each item at its preferred or minimum width.
    QSize total(bool minimum) const;
    int gap() const;

    std::vector<Entry> m_entries;
};
