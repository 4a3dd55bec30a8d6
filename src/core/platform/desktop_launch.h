// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>

class QObject;

// Launching through Qt's desktop services and the system's opener, shared by the platform
// implementations.
namespace desktop_launch {
bool openUrl(const QString& url);
bool openLocalPath(const QString& path);
// Runs failed on context's thread once control is back in its event loop; dropped when context is
// gone by then.
void reportLater(QObject* context, std::function<void()> failed);
// Starts opener with the path as its only argument without waiting; a start that fails, a crash or
// an exit code other than 0 (xdg-open: 3 for a missing file, 4 when no method is available) is
// reported through reportLater.
void runOpener(const QString& opener, const QString& path, QObject* context, std::function<void()> failed);
// Starts the program itself, detached, in its own folder, with no arguments; false when it could
// not be started.
bool startProgram(const QString& path);
} // namespace desktop_launch
