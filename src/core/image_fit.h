// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>
#include <algorithm>

// The image scaled down, keeping its proportions, to fit within box; one that fits is not enlarged.
inline QImage shrinkToFit(const QImage& image, QSize box) {
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The device pixel ratio that shows a picture of imageSize (shrunk to fit box × ratio) within box:
// ratio where it has the pixels for it, down to 1 for one that already fits box.
inline qreal fittingPixelRatio(QSize imageSize, QSize box, qreal ratio) {
    if (imageSize.isEmpty() || box.isEmpty())
        return 1.0;
    const qreal needed =
        std::max(qreal(imageSize.width()) / box.width(), qreal(imageSize.height()) / box.height());
    return std::clamp(needed, 1.0, std::max(ratio, 1.0));
}

// shrinkToFit for a screen of ratio: shrunk to box × ratio pixels and shown within box.
inline QImage shrinkToFitAtRatio(const QImage& image, QSize box, qreal ratio) {
    if (image.isNull() || ratio == 1.0)
        return shrinkToFit(image, box);
    QImage fitted = shrinkToFit(image, (QSizeF(box) * ratio).toSize());
    fitted.setDevicePixelRatio(fittingPixelRatio(fitted.size(), box, ratio));
    return fitted;
}
