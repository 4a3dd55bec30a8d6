// SPDX-License-Identifier: MIT
// Draws the dashboard emblem: a blue rounded square with four white tiles (a header bar, one tall
// and two small tiles). Writes Dashboard_V2.1.png (256 px) and Dashboard_V2.1.ico (16, 32, 48, 256).
// With a second argument it also writes the footer's Aruba box picture (a word mark of our own on
// white, a baseline JPEG of 225 x 139 px) as a C++ source holding it in Base64.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QtEndian>
#include <cstdio>

namespace {

const QColor kBlue(0x25, 0x63, 0xEB);

QImage drawEmblem(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A 16-unit grid: at 16, 32 and 48 px every tile edge falls on a whole pixel, so small icons stay sharp.
    const qreal unit = size / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, size, size), 3.5 * unit, 3.5 * unit);

    const auto tile = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        const QRectF r(x1 * unit, y1 * unit, (x2 - x1) * unit, (y2 - y1) * unit);
        const qreal radius = size >= 48 ? 0.6 * unit : 0.0;
        p.drawRoundedRect(r, radius, radius);
    };
    p.setBrush(Qt::white);
    tile(3, 3, 13, 5); // header bar
    tile(3, 7, 7, 13); // tall tile
    tile(9, 7, 13, 9); // small tiles
    tile(9, 11, 13, 13);
    p.end();
    return image;
}

// Two orange arcs over the word "aruba" in dark grey, on white.
QImage drawArubaMark() {
    QImage image(225, 139, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPen arc(QColor(0xFF, 0x83, 0x00), 9, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(QRectF(62, 14, 100, 80), 30 * 16, 120 * 16);
    arc.setWidth(6);
    p.setPen(arc);
    p.drawArc(QRectF(82, 32, 60, 48), 35 * 16, 110 * 16);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(46);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x3C, 0x3C, 0x3C));
    p.drawText(QRectF(0, 62, 225, 66), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("aruba"));
    p.end();
    return image;
}

QByteArray baselineJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    writer.write(image);
    return bytes;
}

QByteArray arubaSource(const QByteArray& jpeg) {
    const QByteArray base64 = jpeg.toBase64();
    QByteArray out = "// SPDX-License-Identifier: MIT\n"
                     "// Written by tools/make_artwork: the footer's Aruba box picture, a baseline JPEG.\n"
                     "#include \"core/aruba_logo.h\"\n\n"
                     "namespace {\n"
                     "const char* const ARUBA_LOGO_BASE64 =\n";
    for (qsizetype i = 0; i < base64.size(); i += 96)
        out += "    \"" + base64.mid(i, 96) + (i + 96 < base64.size() ? "\"\n" : "\";\n");
    out += "} // namespace\n\n"
           "QByteArray arubaLogoJpeg() {\n"
           "    return QByteArray::fromBase64(QByteArray(ARUBA_LOGO_BASE64));\n"
           "}\n";
    return out;
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void put16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// Classic 32-bit DIB with AND mask: what every Windows version reads for the small sizes.
QByteArray dibBytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32); // BGRA bytes, straight alpha
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h)); // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, quint32(w * h * 4 + maskStride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(qAlpha(c)));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

// Qt's ICO writer stores one image per file, so the container is written here.
QByteArray icoBytes(const QList<int>& sizes) {
    QList<QByteArray> entries;
    for (const int size : sizes) {
        const QImage image = drawEmblem(size);
        entries << (size >= 256 ? pngBytes(image) : dibBytes(image));
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const int size = sizes.at(i);
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        out.append(char(0)).append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(entries.at(i).size()));
        put32(out, offset);
        offset += quint32(entries.at(i).size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text needs the font database
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets"));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QString png = out.filePath(QStringLiteral("Dashboard_V2.1.png"));
    const QString ico = out.filePath(QStringLiteral("Dashboard_V2.1.ico"));
    if (!writeFile(png, pngBytes(drawEmblem(256))) || !writeFile(ico, icoBytes({16, 32, 48, 256}))) {
        std::fprintf(stderr, "cannot write the artwork into %s\n", qPrintable(out.path()));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(png), qPrintable(ico));
    if (argc > 2) {
        const QString source = QString::fromLocal8Bit(argv[2]);
        if (!writeFile(source, arubaSource(baselineJpeg(drawArubaMark())))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        std::printf("%s\n", qPrintable(source));
    }
    return 0;
}
