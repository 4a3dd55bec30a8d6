// SPDX-License-Identifier: MIT
#include "core/unicode_text.h"

namespace {

// Finds unpaired UTF-16 surrogates and puts a replacement character in place of each; a high
// surrogate directly followed by a low one is a valid pair and is skipped whole.
qsizetype firstLoneSurrogate(const QString& text, qsizetype from) {
    const qsizetype size = text.size();
    for (qsizetype i = from; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

QString withoutLoneSurrogates(const QString& text) {
    qsizetype at = firstLoneSurrogate(text, 0);
    if (at < 0)
        return text;
    QString repaired = text;
    while (at >= 0) {
        repaired[at] = QChar(QChar::ReplacementCharacter);
        // Replacing keeps the length, so the search continues right behind the repaired index.
        at = firstLoneSurrogate(repaired, at + 1);
    }
    return repaired;
}
