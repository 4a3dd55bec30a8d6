// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The tests' 1920 x 1080 offscreen screen (BENCH_OFFSCREEN_PLATFORM comes from bench/CMakeLists.txt):
// Qt's default offscreen screen is 800 x 800, and the main window shrinks to a smaller screen.
inline constexpr const char* benchOffscreenPlatform = BENCH_OFFSCREEN_PLATFORM;

// Before the QApplication: a bench run offscreen (bench/run sets "offscreen") gets that screen.
inline void useBenchScreen() {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", benchOffscreenPlatform);
}
