// SPDX-License-Identifier: MIT
#include "core/header_logo.h"

#include "core/branding.h"
#include "core/guarded_image_reader.h"

#include <QFile>

namespace {

QImage readLogo(const QString& path, QString* error) {
    GuardedImageReader guarded(path, LOGO_FILE_ALLOCATION_LIMIT_MB);
    return fitHeaderLogo(readCovering(guarded, QSize(96, 96), error));
}

} // namespace

HeaderLogo loadHeaderLogo(const QString& customPath, const QString& builtInPath) {
    HeaderLogo logo;
    if (!customPath.isEmpty()) {
        QString error;
        if (!QFile::exists(customPath))
            error = QStringLiteral("Datei nicht gefunden");
        else
            logo.image = readLogo(customPath, &error);
        if (!logo.image.isNull())
            return logo;
        logo.customUnreadable = true;
        logo.consoleLines << QStringLiteral("Dashboard Headerlogo: ") + error;
    }
    if (builtInPath.isEmpty() || !QFile::exists(builtInPath)) {
        logo.consoleLines << QStringLiteral("Dashboard Headerlogo nicht gefunden.");
        return logo;
    }
    QString error;
    logo.image = readLogo(builtInPath, &error);
    if (logo.image.isNull())
        logo.consoleLines << QStringLiteral("Dashboard Headerlogo: ") + error;
    return logo;
}
