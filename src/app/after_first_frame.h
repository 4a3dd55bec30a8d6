// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs work once the window's first frame has been painted, or after fallbackMs if it is never
// painted (a window started minimised), whichever comes first: for work the first frame does not
// need but that should follow it closely. Nothing runs once context is gone.
void runAfterFirstFrame(QWidget* window, QObject* context, std::function<void()> work, int fallbackMs = 1000);
