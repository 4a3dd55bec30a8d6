// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

// The image scaled down, keeping its proportions, to fit within box; one that fits is not enlarged.
inline QImage shrinkToFit(const QImage& image, QSize box) {
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
