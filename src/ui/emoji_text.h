// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QFont;
class QPainter;
class QRectF;

// Emoji drawn in colour: the text font wins for every character it has, and common text fonts have
// black outlines of many emoji (☀, ✈, ❤), so emoji are given the colour emoji font explicitly.

// A stretch of text that is one emoji or several in a row.
struct EmojiSpan {
    int start;
    int length;
    friend bool operator==(const EmojiSpan&, const EmojiSpan&) = default;
};

// The emoji of a text by their code points (pictographic blocks, with variation selectors,
// skin tones, keycaps, flags and joined sequences); a text presentation selector keeps a character text.
QList<EmojiSpan> emojiSpans(const QString& text);

// The platform's colour emoji font; empty when none is installed.
QString emojiFontFamily();

// Formats that put the emoji of a text that the emoji font has into that font.
QList<QTextLayout::FormatRange> emojiFormats(const QString& text);

// One line of text with its emoji in colour, aligned in rect like QPainter::drawText.
void drawEmojiText(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
                   const QFont& font);

// The width of one line of text as drawEmojiText draws it.
qreal emojiTextWidth(const QString& text, const QFont& font);
