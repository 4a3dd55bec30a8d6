// SPDX-License-Identifier: MIT
#include "core/link_reorder_rules.h"

#include "core/entry_rules.h"

std::optional<int> applyLinkDrop(Json& entries, int sourceIndex, int targetIndex) {
    if (!entries.is_array() || sourceIndex == targetIndex)
        return std::nullopt;
    const int size = static_cast<int>(entries.size());
    if (sourceIndex < 0 || sourceIndex >= size || targetIndex < 0 || targetIndex >= size)
        return std::nullopt;
    Json moved = entries[static_cast<size_t>(sourceIndex)];
    entries.erase(entries.begin() + sourceIndex);
    int target = targetIndex > sourceIndex ? targetIndex - 1 : targetIndex;
    if (!entries.empty() && is_fixed_note_entry(entries[0]) && target <= 0)
        target = 1;
    target = std::min(target, static_cast<int>(entries.size()));
    entries.insert(entries.begin() + target, std::move(moved));
    // Dropped onto the entry right behind it: the order is as it was, so nothing is written.
    if (target == sourceIndex)
        return std::nullopt;
    return target;
}

int wheelScrollSteps(int delta) {
    if (delta == 0)
        return 0;
    const int steps = -delta / 120; // integer division cuts towards zero
    if (steps != 0)
        return steps;
    return delta > 0 ? -1 : 1;
}
