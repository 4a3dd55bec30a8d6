// SPDX-License-Identifier: MIT
#include "core/bounded_read.h"

#include <QIODevice>
#include <algorithm>

QByteArray readAtMost(QIODevice& device, qint64 maxBytes) {
    constexpr qint64 CHUNK = 64 * 1024;
    QByteArray bytes;
    // A file's size is a good first guess; it may still grow or shrink while it is read.
    const qint64 expected = device.isSequential() ? 0 : device.size() - device.pos();
    bytes.reserve(qsizetype(std::clamp<qint64>(expected, 0, maxBytes)));
    while (bytes.size() < maxBytes) {
        const qint64 before = bytes.size();
        // What the size promises first, into the reserved buffer; then chunks while more arrives.
        const qint64 want = std::min(maxBytes - before, before < expected ? expected - before : CHUNK);
        bytes.resize(qsizetype(before + want));
        const qint64 got = device.read(bytes.data() + before, want);
        bytes.resize(qsizetype(before + std::max<qint64>(got, 0)));
        if (got <= 0 || device.atEnd())
            break;
    }
    return bytes;
}
