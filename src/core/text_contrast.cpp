// SPDX-License-Identifier: MIT
#include "core/text_contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double relativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratioOfLuminances(double first, double second) {
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Light enough that black reads better on it than white.
bool isLight(const QColor& background) {
    return contrastRatio(background, Qt::black) > contrastRatio(background, Qt::white);
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    return ratioOfLuminances(relativeLuminance(a), relativeLuminance(b));
}

QString readableTextColor(const QString& background, const QString& textColor) {
    const QColor back(background);
    const QColor text(textColor);
    if (!back.isValid() || !text.isValid() || contrastRatio(back, text) >= READABLE_CONTRAST)
        return textColor;
    // The luminance grows with the lightness at a fixed hue and saturation, so the first step that
    // reads is the nearest shade. Black and white, the two ends, reach 4.5:1 on their side.
    const QColor hsl = text.toHsl();
    const double hue = std::max(0.0, double(hsl.hslHueF())); // negative for greys, whose hue is moot
    const double saturation = hsl.hslSaturationF();
    const double direction = isLight(back) ? -1.0 : 1.0;
    // Up to a thousand steps for each header text at start-up: the background is measured once.
    const double backLuminance = relativeLuminance(back);
    constexpr int steps = 1000;
    for (int step = 1; step <= steps; ++step) {
        const double lightness = std::clamp(hsl.lightnessF() + direction * step / double(steps), 0.0, 1.0);
        // Judged as written out: rounding to whole channel values may cost a little contrast.
        const QColor shade = QColor::fromHslF(hue, saturation, lightness);
        const QColor written(shade.red(), shade.green(), shade.blue());
        if (ratioOfLuminances(backLuminance, relativeLuminance(written)) >= READABLE_CONTRAST)
            return written.name().toUpper();
    }
    return direction < 0 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
}
