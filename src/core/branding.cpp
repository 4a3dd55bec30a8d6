// SPDX-License-Identifier: MIT
#include "core/branding.h"

#include "core/constants.h"
#include "core/helpers.h"
#include "core/image_fit.h"
#include "core/json_values.h"

#include <QUrl>

// Reads the branding settings with a fallback for each missing value, and prepares the header's
// logo, text colour and mail link. The title builds on the suffix, so both treat a blank name as
// none.
QString get_dashboard_suffix(const Json& config) {
    const Json* name = settingValue(config, "dashboard_name");
    return name ? safe_string(*name) : QString();
}

QString get_dashboard_title(const Json& config) {
    const QString suffix = get_dashboard_suffix(config);
    return suffix.isEmpty() ? QStringLiteral("Dashboard") : QStringLiteral("Dashboard ") + suffix;
}

QString get_logo_path(const Json& config) {
    const Json* path = settingValue(config, "logo_path");
    return path ? safe_string(*path) : QString();
}

QString get_header_color(const Json& config) {
    const Json* color = settingValue(config, "header_color");
    // A text is returned unchecked, even an empty one; just a missing value or another type gives
    // the default.
    if (color && color->is_string())
        return QString::fromStdString(color->get<std::string>());
    return DEFAULT_HEADER_COLOR;
}

QString headerTextColor(const QString& headerColor) {
    // Upper-casing both sides makes "#abcdef" and "#ABCDEF" equal. Any other colour gets white
    // text, however light it is.
    return headerColor.toUpper() == DEFAULT_HEADER_COLOR.toUpper() ? QStringLiteral("#334155")
                                                                   : QStringLiteral("#FFFFFF");
}

QImage fitHeaderLogo(const QImage& image, int side) {
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int square = std::min(rgba.width(), rgba.height());
    // Half the surplus is cut from each side: a 300 x 200 image is copied from x = 50, y = 0 as
    // 200 x 200, then shrunk.
    return shrinkToFit(rgba.copy((rgba.width() - square) / 2, (rgba.height() - square) / 2, square, square),
                       QSize(side, side));
}

QString dashboardMailAddress(const QString& contactAddress) {
    const QString subject = QStringLiteral("Dashboard ") + APP_VERSION;
    return QStringLiteral("mailto:") + contactAddress + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject));
}
