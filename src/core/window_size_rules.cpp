// SPDX-License-Identifier: MIT
#include "core/window_size_rules.h"

// Returns the standard size when it fits or no screen is known, otherwise a cut size with a
// position.
MainWindowSize mainWindowSize(const QRect& available, const QMargins& frame) {
    const QSize inside = available.marginsRemoved(frame).size();
    if (available.isEmpty() ||
        (inside.width() >= MAIN_WINDOW_SIZE.width() && inside.height() >= MAIN_WINDOW_SIZE.height()))
        return {MAIN_WINDOW_SIZE, MAIN_WINDOW_MINIMUM, std::nullopt};
    const QSize size = MAIN_WINDOW_SIZE.boundedTo(inside);
    // For 1920x800 at (0, 0) without a frame: size 1350x800, room 570x0, position (285, 0).
    const QSize room = inside - size;
    return {size, MAIN_WINDOW_MINIMUM.boundedTo(inside),
            available.topLeft() + QPoint(room.width() / 2, room.height() / 2)};
}
