// SPDX-License-Identifier: MIT
#include "app/link_entry_model.h"

LinkEntryModel::LinkEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void LinkEntryModel::reset(std::vector<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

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
