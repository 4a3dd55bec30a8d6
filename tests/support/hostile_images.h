// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// 50 bytes of PNG whose text chunk claims 1.8 GB: the decoder would allocate all of it.
inline QByteArray pngClaimingHugeText() {
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hbjAAJXRFWHRDb21tZW50AHg=");
}
