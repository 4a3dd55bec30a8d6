// SPDX-License-Identifier: MIT
#pragma once

#include "core/text_contrast.h"

#include <QColor>
#include <QString>

// A given text colour as the header shows it: in a readable shade where it would be pale.
inline QColor shownOn(const char* header, const char* given) {
    return QColor(readableTextColor(QString::fromLatin1(header), QString::fromLatin1(given)));
}
