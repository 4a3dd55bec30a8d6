// SPDX-License-Identifier: MIT
#include "core/guarded_image_reader.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace {

// Pictures above this many pixels are decoded at reduced size; exactly 2048 x 2048 is still read
// whole.
constexpr qint64 SCALED_READ_PIXELS = 4 * 1024 * 1024;

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// A short read counts as failure. The device position moves, which declaredLengthsFit undoes at
// the end.
bool readAt(QIODevice& device, qint64 at, char* data, qint64 count) {
    return device.seek(at) && device.read(data, count) == count;
}

// Walks the chunks of the PNG at start up to IEND, each within [start, end).
bool pngLengthsFit(QIODevice& device, qint64 start, qint64 end) {
    qint64 at = start + PNG_SIGNATURE.size();
    while (at < end) {
        uchar header[8];
        // 12 bytes is the smallest chunk: length, type and CRC with no data.
        if (end - at < 12 || !readAt(device, at, reinterpret_cast<char*>(header), 8))
            return false;
        const quint32 length = qFromBigEndian<quint32>(header);
        // Length, type and CRC around the data.
        if (qint64(length) > end - at - 12)
            return false;
        if (QByteArray(reinterpret_cast<const char*>(header + 4), 4) == "IEND")
            return true;
        // A first chunk at 8 with 13 data bytes puts the next one at 8 + 12 + 13 = 33.
        at += 12 + qint64(length);
    }
    // Running out of data before IEND counts as cut off.
    return false;
}

bool pngAt(QIODevice& device, qint64 at) {
    char signature[8];
    return readAt(device, at, signature, 8) && QByteArray(signature, 8) == PNG_SIGNATURE;
}

// ICO and CUR: a directory of pictures, each BMP data or a whole PNG.
bool iconLengthsFit(QIODevice& device, qint64 size) {
    uchar header[6];
    // True here means "not an icon, nothing to object to": other formats pass through this
    // function too and are left to the image reader.
    if (!readAt(device, 0, reinterpret_cast<char*>(header), 6))
        return true;
    const quint16 reserved = qFromLittleEndian<quint16>(header);
    const quint16 type = qFromLittleEndian<quint16>(header + 2);
    const quint16 count = qFromLittleEndian<quint16>(header + 4);
    if (reserved != 0 || (type != 1 && type != 2))
        return true;
    for (int index = 0; index < count; ++index) {
        uchar entry[16];
        if (!readAt(device, 6 + 16 * qint64(index), reinterpret_cast<char*>(entry), 16))
            return true; // a short directory is the reader's to refuse
        const qint64 bytes = qFromLittleEndian<quint32>(entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
        // Entries that are not PNG, or that start past the end, are not judged here.
        if (offset >= size || !pngAt(device, offset))
            continue;
        // The PNG must fit its own directory entry as well as the device. The 64-bit sum of two
        // 32-bit values cannot wrap.
        if (!pngLengthsFit(device, offset, std::min(size, offset + bytes)))
            return false;
    }
    return true;
}

} // namespace

bool declaredLengthsFit(QIODevice& device) {
    // The checks seek around, so the position is put back for whoever reads the device next.
    const qint64 position = device.pos();
    const qint64 size = device.size();
    const bool fit = pngAt(device, 0) ? pngLengthsFit(device, 0, size) : iconLengthsFit(device, size);
    device.seek(position);
    return fit;
}

// Keeps the aspect ratio and fills the box on both sides: 8000 x 6000 for a 400 x 400 box gives
// 533 x 400. It never enlarges: 1000 x 50 for a 100 x 100 box would become 2000 x 100, so the size
// stays as it was.
QSize coveringSize(QSize size, QSize box) {
    if (!size.isValid() || (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    const QSize covering = size.scaled(box, Qt::KeepAspectRatioByExpanding);
    return covering.width() < size.width() ? covering : size;
}

// error must point to a string; it is written only on failure, together with a null image.
QImage readCovering(GuardedImageReader& guarded, QSize box, QString* error) {
    if (!guarded.usable()) {
        *error = guarded.errorString();
        return {};
    }
    QImageReader& reader = guarded.reader();
    // A phone photo of 48 megapixels is over the allocation limit at full size, not at this one.
    // Smaller pictures are read whole, so that shrinking them gives exactly the usual sizes.
    const QSize declared = reader.size();
    // The product is taken in 64 bits so that large declared sizes do not overflow. An unknown
    // size (-1 x -1) gives 1 and is read whole.
    if (qint64(declared.width()) * declared.height() > SCALED_READ_PIXELS)
        reader.setScaledSize(coveringSize(declared, box));
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

GuardedImageReader::GuardedImageReader(const QByteArray& bytes, int allocationLimitMb) : m_bytes(bytes) {
    // The buffer reads from the member, not from the argument, so m_bytes has to outlive its use.
    auto buffer = std::make_unique<QBuffer>(&m_bytes);
    buffer->open(QIODevice::ReadOnly);
    m_device = std::move(buffer);
    // A static Qt setting: it applies to every QImageReader in the process.
    m_reader.setAllocationLimit(allocationLimitMb);
    check();
}

GuardedImageReader::GuardedImageReader(const QString& path, int allocationLimitMb) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        m_error = file->errorString();
    m_device = std::move(file);
    m_reader.setAllocationLimit(allocationLimitMb);
    // A file that did not open keeps its own error text and is not checked.
    if (m_error.isEmpty())
        check();
}

GuardedImageReader::~GuardedImageReader() = default;

// The reader gets its device only after the lengths have passed, so it never starts on data that
// failed the check.
void GuardedImageReader::check() {
    if (!declaredLengthsFit(*m_device)) {
        m_error = QStringLiteral("Bilddaten unvollständig oder beschädigt");
        return;
    }
    m_reader.setDevice(m_device.get());
}
