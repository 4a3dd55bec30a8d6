// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <memory>

class QIODevice;

// Pictures from outside (favicons, the NFON logo, a logo file) decoded with a bound on memory.
// The toolkit's allocation limit covers the pixels only: libpng allocates a text chunk at the
// length the file declares before that limit is looked at, so 50 bytes claiming 1.8 GB take
// 1.8 GB. Such files are refused before the decoder sees them.
class GuardedImageReader {
public:
    // Pixel memory one favicon or footer logo may take (2048 x 2048 ARGB is 16 MB).
    static constexpr int ICON_ALLOCATION_LIMIT_MB = 32;

    GuardedImageReader(const QByteArray& bytes, int allocationLimitMb);
    // Reads from the file as it goes; its size bounds every declared length.
    GuardedImageReader(const QString& path, int allocationLimitMb);
    ~GuardedImageReader();
    GuardedImageReader(const GuardedImageReader&) = delete;
    GuardedImageReader& operator=(const GuardedImageReader&) = delete;

    // Whether there is a picture the decoder may be given; errorString() says why not.
    bool usable() const { return m_error.isEmpty(); }
    QString errorString() const { return usable() ? m_reader.errorString() : m_error; }
    // Only to be used while usable().
    QImageReader& reader() { return m_reader; }

private:
    void check();

    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_device;
    QImageReader m_reader;
    QString m_error;
};

// The picture in RGBA; one of more than 4 megapixels read at about the size that still covers box
// (cheap where the format can do it on the way, as JPEG can). Null, with *error set, when it cannot be read.
QImage readCovering(GuardedImageReader& guarded, QSize box, QString* error);

// Whether every chunk length a PNG declares (also a PNG stored in an ICO or CUR) fits into the
// data that holds it. Anything that is neither passes; the position of device is kept.
bool declaredLengthsFit(QIODevice& device);

// The size to read a picture of size at so that it still covers box (keeping its proportions);
// size itself when it is no larger, or unknown.
QSize coveringSize(QSize size, QSize box);
