// SPDX-License-Identifier: MIT
#include "core/drop_queue.h"

// Builds each gesture's list before taking the mutex, so the lock covers only the deque operation.
// Takers get the oldest list, moved out.
void DropQueue::put(const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    if (kept.isEmpty())
        return;
    const std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(kept));
}

std::optional<QStringList> DropQueue::take() {
    const std::lock_guard lock(m_mutex);
    if (m_items.empty())
        return std::nullopt;
    QStringList item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

// Another thread may change the answer immediately; take() checks for itself.
bool DropQueue::empty() const {
    const std::lock_guard lock(m_mutex);
    return m_items.empty();
}
