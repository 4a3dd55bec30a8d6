// SPDX-License-Identifier: MIT
// Pictures from outside: declared lengths checked before the decoder sees them, large photos read
// at the size they are needed at.
#include "core/guarded_image_reader.h"
#include "support/hostile_images.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Encodes through a QBuffer into the returned byte array, so a row can cut, extend or wrap the
// picture without a file.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt::darkGreen is red 0, green 128, blue 0. readsLargePicturesScaled() checks the middle pixel
// against these values.
QImage filled(int width, int height, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(Qt::darkGreen);
    return image;
}

// A PNG with one more chunk before its pixel data; its declared length may lie.
QByteArray withChunk(const QByteArray& png, const QByteArray& type, quint32 declared,
                     const QByteArray& data) {
    // The first four bytes are a placeholder that the declared length overwrites in big-endian
    // order, as PNG stores it. The four zeros at the end take the place of the checksum.
    QByteArray chunk(4, '\0');
    qToBigEndian(declared, chunk.data());
    chunk += type + data + QByteArray(4, '\0');
    // 33 is 8 bytes of signature plus 25 of IHDR: 4 length, 4 type, 13 data, 4 checksum.
    return png.left(33) + chunk + png.mid(33); // after signature and IHDR
}

// An ICO of one picture whose data is the given bytes.
QByteArray icoHolding(const QByteArray& data) {
    QByteArray ico;
    // ICO stores numbers low byte first: put16(22) appends 22, then 0.
    const auto put16 = [&](quint16 value) { ico.append(char(value & 0xFF)).append(char(value >> 8)); };
    const auto put32 = [&](quint32 value) {
        put16(quint16(value & 0xFFFF));
        put16(quint16(value >> 16));
    };
    put16(0);
    put16(1);
    put16(1);
    ico.append(char(16)).append(char(16)).append(char(0)).append(char(0));
    put16(1);
    put16(32);
    put32(quint32(data.size()));
    // The picture data starts at byte 22, after 6 bytes of file header and one directory entry of
    // 16.
    put32(22);
    return ico + data;
}

} // namespace

class GuardedImageReaderTest : public QObject {
    Q_OBJECT
private slots:
    void declaredLengths_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("usable");
        const QByteArray png = encoded(filled(16, 16), "png");
        QTest::newRow("PNG") << png << true;
        // The explicit size of 5 keeps the text behind the zero byte, which ends the keyword in a
        // tEXt chunk.
        QTest::newRow("PNG with a text chunk") << withChunk(png, "tEXt", 5, QByteArray("a\0bcd", 5)) << true;
        QTest::newRow("50 bytes claiming 1.8 GB of text") << pngClaimingHugeText() << false;
        QTest::newRow("text chunk one byte longer than the file")
            << withChunk(png, "tEXt", quint32(png.size() - 33 + 1), "x") << false;
        // 0xFFFFFFF0 would be -16 as a signed 32-bit number, so a signed comparison with the file
        // size would let it pass.
        QTest::newRow("length above 2^31") << withChunk(png, "zTXt", 0xFFFFFFF0u, "x") << false;
        // IEND takes 12 bytes; without the last 6, its length and half of its type remain.
        QTest::newRow("PNG cut off before IEND") << png.left(png.size() - 6) << false;
        QTest::newRow("ICO holding a PNG") << icoHolding(png) << true;
        QTest::newRow("ICO holding the 1.8 GB PNG") << icoHolding(pngClaimingHugeText()) << false;
        QTest::newRow("ICO of BMP data") << encoded(filled(16, 16), "ico") << true;
        QTest::newRow("JPEG") << encoded(filled(16, 16, QImage::Format_RGB32), "jpeg") << true;
        // Bytes of no known picture format still count as usable here: this check is about
        // declared lengths, not about whether a decoder succeeds.
        QTest::newRow("no picture at all") << QByteArray("<html></html>") << true;
    }
    void declaredLengths() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, usable);
        GuardedImageReader guarded(bytes, GuardedImageReader::ICON_ALLOCATION_LIMIT_MB);
        QCOMPARE(guarded.usable(), usable);
        if (!usable)
            QCOMPARE(guarded.errorString(), QStringLiteral("Bilddaten unvollständig oder beschädigt"));

        // The same from a file, which is read as it goes.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("bild")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // The reader takes a path here instead of bytes and must reach the same verdict. The file
        // is closed first so that all bytes are written out.
        QCOMPARE(GuardedImageReader(file.fileName(), 16).usable(), usable);
    }

    // Pictures over the toolkit's own limit of 128 MB at full size are read at the size that
    // covers the box; smaller ones whole, shrunk by the caller.
    void readsLargePicturesScaled_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("read");
        // 8000 x 6000 at 4 bytes a pixel is 192,000,000 bytes, above 128 MB. The shorter side sets
        // the scale: 96 / 6000 = 0.016, and 8000 * 0.016 = 128.
        QTest::newRow("8000 x 6000 JPEG") << filled(8000, 6000, QImage::Format_RGB32) << QByteArray("jpeg")
                                          << QSize(96, 96) << QSize(128, 96);
        // Twice the bytes per pixel bring this one to 192,000,000 as well; 96 / 4000 = 0.024 gives
        // a width of 144.
        QTest::newRow("6000 x 4000 PNG, 16 bits a channel")
            << filled(6000, 4000, QImage::Format_RGBA64) << QByteArray("png") << QSize(96, 96)
            << QSize(144, 96);
        QTest::newRow("300 x 100 PNG read whole")
            << filled(300, 100) << QByteArray("png") << QSize(96, 96) << QSize(300, 100);
    }
    void readsLargePicturesScaled() {
        QFETCH(QImage, picture);
        QFETCH(QByteArray, format);
        QFETCH(QSize, box);
        QFETCH(QSize, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("foto.") + QString::fromLatin1(format));
        QVERIFY(picture.save(path, format.constData()));
        GuardedImageReader guarded(path, 256);
        QString error;
        const QImage image = readCovering(guarded, box, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), read);
        QCOMPARE(image.format(), QImage::Format_RGBA8888);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // JPEG does not keep colours exactly, so green may differ from 128 by up to 7.
        QVERIFY2(qAbs(centre.green() - 128) < 8 && centre.red() < 8, qPrintable(centre.name()));
    }

    void unreadableFileSaysWhy() {
        // The path does not exist: the reader is unusable from construction, and readCovering()
        // has to return a null image and also fill in the error.
        GuardedImageReader missing(QStringLiteral("/nicht/da.png"), 16);
        QVERIFY(!missing.usable());
        QString error;
        QVERIFY(readCovering(missing, QSize(96, 96), &error).isNull());
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(GuardedImageReaderTest)
#include "test_guarded_image_reader.moc"
