// SPDX-License-Identifier: MIT
#include "ui/device_pixels.h"

#include "core/image_fit.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>

// Turns logical sizes into device pixels and tags pixmaps with the ratio they show at: an image 48
// pixels wide at ratio 1.5 shows 32 wide. pixelRatioOf replaces a ratio that is not positive by 1,
// so callers can divide by it.
qreal pixelRatioOf(const QWidget* widget) {
    const qreal ratio = widget ? widget->devicePixelRatioF() : qGuiApp->devicePixelRatio();
    return ratio > 0 ? ratio : 1.0;
}

int devicePixels(int size, qreal ratio) {
    if (size <= 0)
        return size;
    // Rounded to the nearest: 15 at 1.5 is 22.5 and gives 23.
    return std::max(1, int(std::lround(size * ratio)));
}

QPixmap pixmapAtRatio(const QImage& image, qreal ratio) {
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QPixmap pixmapWithin(const QImage& image, int size, qreal ratio) {
    return pixmapAtRatio(image, fittingPixelRatio(image.size(), QSize(size, size), ratio));
}

QString pixelsKey(int pixels, qreal ratio) {
    if (ratio == 1.0)
        return QString::number(pixels);
    return QString::number(pixels) + QLatin1Char('@') + QString::number(ratio);
}
