// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Launching through Qt's desktop services, shared by the platform implementations.
namespace desktop_launch {
bool openUrl(const QString& url);
bool openLocalPath(const QString& path);
} // namespace desktop_launch
