// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The main window's first size and its minimum.
constexpr QSize MAIN_WINDOW_SIZE(1350, 850);
constexpr QSize MAIN_WINDOW_MINIMUM(1000, 650);

struct MainWindowSize {
    QSize size;                     // of the window's inside
    QSize minimum;                  // likewise
    std::optional<QPoint> position; // of the frame; only where the window had to shrink, else the
                                    // window manager places it
};

// The window's size and minimum cut to the screen's available area less the window frame, and the
// frame then placed inside it, centred where there is room. An empty area (no screen known) holds
// everything.
MainWindowSize mainWindowSize(const QRect& available, const QMargins& frame = {});
