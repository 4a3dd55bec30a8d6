// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"

#include <QDesktopServices>
#include <QUrl>

namespace desktop_launch {

bool openUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool openLocalPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace desktop_launch
