// SPDX-License-Identifier: MIT
#include "core/shown_text.h"

QString textAsShown(const QString& text) {
    if (text.size() <= MAX_SHOWN_LENGTH)
        return text;
    qsizetype cut = MAX_SHOWN_LENGTH;
    // Never half a character: a pair of surrogates stays whole or goes whole.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
