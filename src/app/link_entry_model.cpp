// SPDX-License-Identifier: MIT
#include "app/link_entry_model.h"

// Holds the rows of one tab and announces changes to the view: a full refill goes out as a model
// reset, a late icon as a change of its single row.
LinkEntryModel::LinkEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void LinkEntryModel::reset(std::vector<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_awaited.clear();
    m_awaitedSize = 0;
    endResetModel();
}

// Belongs after reset(), which drops the awaited rows because their numbers refer to the old list.
void LinkEntryModel::setAwaitedIcons(int iconSize, AwaitedIcons rows) {
    m_awaitedSize = iconSize;
    m_awaited = std::move(rows);
}

void LinkEntryModel::setRowIcon(int row, const QPixmap& icon) {
    if (row < 0 || row >= count())
        return;
    m_rows[static_cast<size_t>(row)].icon = icon;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::DecorationRole});
}

// The list is flat: a valid parent is an entry, and entries have no children.
int LinkEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant LinkEntryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.name;
    case Qt::DecorationRole:
        return r.icon;
    case PathRole:
        return r.path;
    case NoteRole:
        return r.isNote;
    default:
        return {};
    }
}
