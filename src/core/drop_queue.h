// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <deque>
#include <mutex>
#include <optional>

// Thread-safe first-in-first-out queue of dropped path lists: any thread puts, the user-interface
// thread takes. One item is the paths of one drop gesture.
class DropQueue {
public:
    // Trims the paths and leaves out empty ones; a gesture without a path puts nothing.
    void put(const QStringList& paths);
    std::optional<QStringList> take();
    bool empty() const;

private:
    mutable std::mutex m_mutex;
    std::deque<QStringList> m_items;
};
