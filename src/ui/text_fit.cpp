// SPDX-License-Identifier: MIT
#include "ui/text_fit.h"

#include <QFontMetricsF>

namespace {
constexpr qreal SMALLEST_POINT_SIZE = 5.0;
constexpr qreal POINT_STEP = 0.25;
} // namespace

QFont fontFittingWidth(const QFont& font, const QString& text, qreal width) {
    QFont fitted = font;
    for (qreal size = font.pointSizeF(); size > SMALLEST_POINT_SIZE; size -= POINT_STEP) {
        fitted.setPointSizeF(size);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width)
            return fitted;
    }
    fitted.setPointSizeF(std::min(font.pointSizeF(), SMALLEST_POINT_SIZE));
    return fitted;
}
