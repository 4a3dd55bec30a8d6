// SPDX-License-Identifier: MIT
#include "core/child_placement.h"

#include <algorithm>

namespace {
// Centres a child window over the main one, then clamps it to a screen starting at 0,0. Halves
// round down for negative differences as well: -5 gives -3, where plain division gives -2.
int floorHalf(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}
} // namespace

QPoint centredChildPosition(const QRect& mainClientArea, const QSize& childSize, const QSize& screenSize) {
    const int mainWidth = std::max(1, mainClientArea.width());
    const int mainHeight = std::max(1, mainClientArea.height());
    int x = mainClientArea.x() + floorHalf(mainWidth - childSize.width());
    int y = mainClientArea.y() + floorHalf(mainHeight - childSize.height());
    // The inner maximum covers a child wider than the screen: 800 - 1000 becomes 0, keeping its
    // left edge visible.
    x = std::max(0, std::min(x, std::max(0, screenSize.width() - childSize.width())));
    y = std::max(0, std::min(y, std::max(0, screenSize.height() - childSize.height())));
    return {x, y};
}
