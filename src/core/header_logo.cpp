// SPDX-License-Identifier: MIT
#include "core/header_logo.h"

#include "core/branding.h"
#include "core/guarded_image_reader.h"
#include "core/image_fit.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

// Decodes at a size that covers the target square, then fits to it; a null image tells the caller
// to take the reason from *error.
QImage readLogo(const QString& path, qreal ratio, QString* error) {
    GuardedImageReader guarded(path, LOGO_FILE_ALLOCATION_LIMIT_MB);
    // At ratio 1.5 the side is 144 px. The lower bound of 1 keeps a tiny ratio from asking for an
    // empty box.
    const int side = std::max(1, int(std::lround(HEADER_LOGO_SIZE * ratio)));
    QImage logo = fitHeaderLogo(readCovering(guarded, QSize(side, side), error), side);
    // A small picture keeps the size it is shown at on an unscaled screen.
    if (!logo.isNull())
        logo.setDevicePixelRatio(
            fittingPixelRatio(logo.size(), QSize(HEADER_LOGO_SIZE, HEADER_LOGO_SIZE), ratio));
    return logo;
}

} // namespace

// A failed custom logo leaves its flag and console line in the result even when the built-in one
// then loads, so a valid image does not mean that customUnreadable is false.
HeaderLogo loadHeaderLogo(const QString& customPath, const QString& builtInPath, qreal ratio) {
    HeaderLogo logo;
    if (!customPath.isEmpty()) {
        QString error;
        if (!QFile::exists(customPath))
            error = QStringLiteral("Datei nicht gefunden");
        else
            logo.image = readLogo(customPath, ratio, &error);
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
    logo.image = readLogo(builtInPath, ratio, &error);
    if (logo.image.isNull())
        logo.consoleLines << QStringLiteral("Dashboard Headerlogo: ") + error;
    return logo;
}
