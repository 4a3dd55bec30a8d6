// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMultiHash>
#include <QPixmap>
#include <QString>
#include <vector>

// The entries of one link tab as they are shown: name, path, icon and whether it is the tab's
// note. Refilled whole on every re-draw of the tab; the view lays out and paints only what shows.
// The entries themselves stay in the configuration, where the operations find them by index.
class LinkEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString name;
        QString path;
        QPixmap icon; // null: the text placeholder is drawn
        bool isNote = false;
    };
    enum Role { PathRole = Qt::UserRole + 1, NoteRole };

    explicit LinkEntryModel(QObject* parent = nullptr);

    // Replaces every row.
    void reset(std::vector<Row> rows);

    // Rows that show a placeholder while their favicon of iconSize px is on its way, by the hash
    // of its address (the caller checks the row itself: hashes may collide). Cleared by reset().
    using AwaitedIcons = QMultiHash<size_t, int>;
    void setAwaitedIcons(int iconSize, AwaitedIcons rows);
    int awaitedIconSize() const { return m_awaitedSize; }
    QList<int> rowsAwaiting(size_t addressHash) const { return m_awaited.values(addressHash); }
    // Shows an arrived icon in one row, without touching the others.
    void setRowIcon(int row, const QPixmap& icon);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Row& row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    int count() const { return static_cast<int>(m_rows.size()); }

private:
    std::vector<Row> m_rows;
    AwaitedIcons m_awaited;
    int m_awaitedSize = 0;
};
