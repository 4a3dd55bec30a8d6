// SPDX-License-Identifier: MIT
#include "ui/emoji_text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextCharFormat>

namespace {

// Finds the emoji in a text and draws and measures them in a colour emoji font while the rest
// keeps its own font. emojiSpans groups code points into runs, emojiFormats turns the runs that
// the font can show into layout formats, and layOutLine builds one line from them. Drawing and
// measuring both go through layOutLine and fall back to plain Qt calls when it returns false, so
// the measured width fits what is drawn.
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextSelector = 0xFE0E;
constexpr char32_t kEmojiSelector = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;

// The ranges are taken whole, so a symbol that is no emoji can pass too; emojiFormats later checks
// the font for the first code point of a span.
bool isPictographic(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

// What may follow an emoji and belongs to it.
bool isEmojiExtender(char32_t c) {
    // The text selector is not among these, so it ends an emoji. Skin tones, the range from
    // 0x1F3FB, also count as pictographic and can start a span when they stand alone.
    return c == kEmojiSelector || c == kKeycap || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

// Start and length count UTF-16 units, as QString does; the length is 2 for a surrogate pair, else
// 1.
struct CodePoint {
    char32_t value;
    int start;
    int length;
};

QList<CodePoint> codePoints(const QString& text) {
    QList<CodePoint> points;
    for (int i = 0; i < text.size();) {
        const QChar ch = text.at(i);
        // A surrogate without its partner falls to the other branch and counts as one unit, so
        // each unit of the text belongs to exactly one entry.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append({QChar::surrogateToUcs4(ch, text.at(i + 1)), i, 2});
            i += 2;
        } else {
            points.append({ch.unicode(), i, 1});
            ++i;
        }
    }
    return points;
}

bool hasEmojiCandidate(const QString& text) {
    for (const QChar ch : text) {
        // A cheap test before the text is taken apart. The lowest pictographic range starts at
        // 0x2300 and surrogates lie above it, so no emoji is missed; other scripts above that
        // value merely cost the full scan.
        if (ch.unicode() >= 0x2300 || ch.unicode() == kEmojiSelector)
            return true;
    }
    return false;
}

QFont emojiFont(const QFont& base) {
    QFont font(base);
    font.setFamilies({emojiFontFamily()});
    // Without merging, a glyph that the emoji font lacks is reported as lacking instead of being
    // found in another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace

QList<EmojiSpan> emojiSpans(const QString& text) {
    QList<EmojiSpan> spans;
    if (!hasEmojiCandidate(text))
        return spans;
    const QList<CodePoint> points = codePoints(text);
    const auto next = [&](qsizetype i) { return i + 1 < points.size() ? points[i + 1].value : char32_t(0); };
    for (qsizetype i = 0; i < points.size();) {
        const char32_t c = points[i].value;
        const char32_t after = next(i);
        // The selector after a character outweighs its range: a digit followed by 0xFE0F is an
        // emoji, a pictograph followed by 0xFE0E is text.
        const bool emoji = after != kTextSelector && (isPictographic(c) || after == kEmojiSelector);
        if (!emoji) {
            ++i;
            continue;
        }
        // The emoji with its selectors, modifiers and whatever a joiner ties to it.
        qsizetype end = i + 1;
        // A joiner takes the next code point along, whatever it is; one at the very end of the
        // text stays outside. For 0x1F469, joiner, 0x1F4BB the end moves from 1 to 3, and the span
        // is 2 + 1 + 2 = 5 units long.
        while (end < points.size()) {
            if (isEmojiExtender(points[end].value)) {
                ++end;
            } else if (points[end].value == kZeroWidthJoiner && end + 1 < points.size()) {
                end += 2;
            } else {
                break;
            }
        }
        const int start = points[i].start;
        const int stop = points[end - 1].start + points[end - 1].length;
        // Emoji side by side share one span: two of 2 units each give a length of 4.
        if (!spans.isEmpty() && spans.last().start + spans.last().length == start)
            spans.last().length += stop - start;
        else
            spans.append({start, stop - start});
        i = end;
    }
    return spans;
}

QString emojiFontFamily() {
    // Looked up on the first call and kept for the whole run. The first installed name in the list
    // wins; with none of them the empty result makes emojiFormats return nothing, and all text is
    // drawn plainly.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji"}) {
            const QString candidate = QString::fromLatin1(name);
            if (installed.contains(candidate))
                return candidate;
        }
        return QString();
    }();
    return family;
}

QList<QTextLayout::FormatRange> emojiFormats(const QString& text) {
    QList<QTextLayout::FormatRange> formats;
    if (emojiFontFamily().isEmpty())
        return formats;
    const QList<EmojiSpan> spans = emojiSpans(text);
    if (spans.isEmpty())
        return formats;
    // Asked only whether a glyph exists, so the size of this default font does not matter.
    const QFontMetrics metrics(emojiFont(QFont()));
    for (const EmojiSpan& span : spans) {
        const QString first = text.mid(span.start, 2);
        const char32_t base =
            first.size() == 2 && first.at(0).isHighSurrogate() && first.at(1).isLowSurrogate()
                ? QChar::surrogateToUcs4(first.at(0), first.at(1))
                : first.at(0).unicode();
        if (!metrics.inFontUcs4(base))
            continue; // the emoji font lacks it: the text font's glyph beats an empty box
        QTextLayout::FormatRange range;
        range.start = span.start;
        range.length = span.length;
        // Only the family is set; size and weight still come from the font of the layout.
        range.format.setFontFamilies({emojiFontFamily()});
        formats.append(range);
    }
    return formats;
}

namespace {

// A one-line layout of text with its emoji formats; nullopt when plain drawing does the same.
bool layOutLine(QTextLayout& layout, const QString& text, const QFont& font) {
    const QList<QTextLayout::FormatRange> formats = emojiFormats(text);
    if (formats.isEmpty())
        return false;
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than any label, so the line is not cut short; callers use naturalTextWidth, which
    // is the width of the text itself.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid();
}

} // namespace

void drawEmojiText(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
                   const QFont& font) {
    QTextLayout layout;
    if (!layOutLine(layout, text, font)) {
        // Saved and restored so that the caller's painter keeps its own font.
        painter.save();
        painter.setFont(font);
        painter.drawText(rect, alignment, text);
        painter.restore();
        return;
    }
    const QTextLine line = layout.lineAt(0);
    const qreal width = line.naturalTextWidth();
    const qreal height = line.height();
    // Left and top are the defaults. Text wider than the rectangle is not clipped here: centred,
    // 120 in a width of 100 starts 10 before the left edge.
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    qreal y = rect.top();
    if (alignment & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        y = rect.bottom() - height;
    layout.draw(&painter, QPointF(x, y));
}

qreal emojiTextWidth(const QString& text, const QFont& font) {
    QTextLayout layout;
    if (!layOutLine(layout, text, font))
        return QFontMetricsF(font).horizontalAdvance(text);
    return layout.lineAt(0).naturalTextWidth();
}
