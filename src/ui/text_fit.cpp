// SPDX-License-Identifier: MIT
#include "ui/text_fit.h"

#include "ui/emoji_text.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <vector>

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

QString elidedToWidth(const QString& text, const QFont& font, qreal width) {
    if (emojiTextWidth(text, font) <= width)
        return text;
    // Cut only where a character ends: never inside an emoji sequence or a combining mark.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = finder.toNextBoundary(); end > 0 && end < text.size(); end = finder.toNextBoundary())
        ends.push_back(end);
    const QString ellipsis = QString(QChar(0x2026));
    const auto cutAt = [&](qsizetype end) {
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        return text.left(end) + ellipsis;
    };
    // The shown width grows with the length of the beginning, so the longest that fits is found by
    // halving: the first "fitting" ends fit, those past "tooLong" do not.
    std::size_t fitting = 0;
    std::size_t tooLong = ends.size();
    while (fitting < tooLong) {
        const std::size_t middle = (fitting + tooLong + 1) / 2;
        if (emojiTextWidth(cutAt(ends[middle - 1]), font) <= width)
            fitting = middle;
        else
            tooLong = middle - 1;
    }
    return fitting == 0 ? ellipsis : cutAt(ends[fitting - 1]);
}
