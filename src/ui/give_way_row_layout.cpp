// SPDX-License-Identifier: MIT
#include "ui/give_way_row_layout.h"

#include <QWidget>
#include <algorithm>

// Lays its items out in one row and shares a lack of width by rank. Items and ranks stand side by
// side in m_entries, in the order they are added, which is also the order on screen. The size
// methods tell the parent how far the row can shrink, and setGeometry does the shrinking, by the
// same hints, minimums and gap; the two must stay in step. Empty items, such as hidden widgets,
// take neither width nor gap.
GiveWayRowLayout::GiveWayRowLayout(QWidget* parent) : QLayout(parent) {}

GiveWayRowLayout::~GiveWayRowLayout() {
    // The layout owns its items, but not the widgets in them; an item handed out by takeAt belongs
    // to the caller.
    for (const Entry& entry : m_entries)
        delete entry.item;
}

void GiveWayRowLayout::addWidget(QWidget* widget, int givesWayRank) {
    QLayout::addWidget(widget); // comes back through addItem
    // The entry just appended by addItem has rank 0 and gets its real one here.
    m_entries.back().rank = givesWayRank;
}

void GiveWayRowLayout::addItem(QLayoutItem* item) {
    m_entries.push_back({item, 0});
    invalidate();
}

int GiveWayRowLayout::count() const {
    return int(m_entries.size());
}

QLayoutItem* GiveWayRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_entries[std::size_t(index)].item : nullptr;
}

QLayoutItem* GiveWayRowLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_entries[std::size_t(index)].item;
    m_entries.erase(m_entries.begin() + index);
    invalidate();
    return item;
}

int GiveWayRowLayout::gap() const {
    // spacing() can be negative when no style supplies one; items would then overlap.
    return std::max(0, spacing());
}

QSize GiveWayRowLayout::total(bool minimum) const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry& entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        const QSize hint = entry.item->sizeHint();
        // Rank 0 counts at its preferred width even in the minimum, since setGeometry never
        // narrows it.
        width += minimum && entry.rank > 0 ? entry.item->minimumSize().width() : hint.width();
        height = std::max(height, minimum ? entry.item->minimumSize().height() : hint.height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    return {width + std::max(0, shown - 1) * gap() + margins.left() + margins.right(),
            height + margins.top() + margins.bottom()};
}

QSize GiveWayRowLayout::sizeHint() const {
    return total(false);
}

QSize GiveWayRowLayout::minimumSize() const {
    return total(true);
}

void GiveWayRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    std::vector<const Entry*> shown;
    for (const Entry& entry : m_entries)
        if (!entry.item->isEmpty())
            shown.push_back(&entry);
    std::vector<int> widths;
    int wanted = std::max(0, int(shown.size()) - 1) * gap();
    for (const Entry* entry : shown) {
        widths.push_back(entry->item->sizeHint().width());
        wanted += widths.back();
    }
    // Narrow the widgets rank by rank until the row fits.
    std::vector<std::size_t> order(shown.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that widgets of equal rank give way from left to right.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return shown[a]->rank < shown[b]->rank; });
    // Preferred widths 100 (rank 0), 80 (rank 2, minimum 30) and 60 (rank 1, minimum 40) with gaps
    // of 10 want 260. In an area of 200 the excess is 60: rank 1 gives 20, rank 2 the other 40,
    // which leaves 100, 40 and 40.
    int excess = wanted - area.width();
    for (const std::size_t i : order) {
        if (excess <= 0)
            break;
        if (shown[i]->rank == 0)
            continue;
        // A minimum above the preferred width counts as no room; a negative value would widen the
        // row.
        const int room = std::max(0, widths[i] - shown[i]->item->minimumSize().width());
        const int taken = std::min(room, excess);
        widths[i] -= taken;
        excess -= taken;
    }
    int x = area.left();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->item->setGeometry(QRect(x, area.top(), widths[i], area.height()));
        x += widths[i] + gap();
    }
}
