// SPDX-License-Identifier: MIT
#include "core/entry_icons.h"

#include "core/platform/platform.h"
#include "core/unicode_text.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

namespace {

// Expected pixels are full ARGB values, so a comparison also checks the alpha. CLEAR is
// transparent with all colour channels zero, and the other constants are fully opaque.
constexpr QRgb CLEAR = 0x00000000;
constexpr QRgb WHITE = 0xFFFFFFFF;
constexpr QRgb PAGE = 0xFFF8FAFC;    // 248, 250, 252
constexpr QRgb OUTLINE = 0xFF78828C; // 120, 130, 140
constexpr QRgb FOLD = 0xFFE1E6EB;    // 225, 230, 235
constexpr QRgb PHOTO = 0xFFF5F7FA;   // 245, 247, 250

QRgb rgb(int r, int g, int b) {
    return qRgba(r, g, b, 255);
}

// Prints all eight hex digits including alpha, so a failed comparison shows readable colours: PAGE
// becomes "#fff8fafc" and CLEAR becomes "#00000000".
QString hex(QRgb value) {
    return QStringLiteral("#%1").arg(value, 8, 16, QLatin1Char('0'));
}

// A picture with a distinct top-left quadrant, so a decoded image can be told from any other.
QImage sample(int width, int height) {
    // A new QImage has undefined contents, so the fill has to cover every pixel before the
    // quadrant is painted over it.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    QPainter painter(&image);
    // Integer halves set the border of the quadrant: a 16 x 16 sample is blue for x and y from 0
    // to 7 and red elsewhere.
    painter.fillRect(0, 0, width / 2, height / 2, QColor(20, 40, 220));
    return image;
}

// Encodes in memory. The format has to be named because a buffer has no file suffix to derive it
// from. A failed write only logs a warning, so the caller then gets whatever was written so far,
// possibly nothing.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qWarning("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// One ICO file holding several sizes, merged from single-image files of Qt's own writer:
// 6 bytes header, 16 bytes per directory entry, then the image data the entries point to.
QByteArray multiSizeIco(const QList<int>& sides) {
    // Entries and payloads stay parallel: index i in both belongs to sides[i]. The offsets
    // computed below rely on that order.
    QList<QByteArray> entries;
    QList<QByteArray> payloads;
    for (int side : sides) {
        const QByteArray single = encoded(sample(side, side), "ico");
        // A single-image file has its one directory entry at bytes 6 to 21 and the image data from
        // byte 22 on. The entry is reused for its description of the picture; its size and offset
        // are rewritten below.
        entries << single.mid(6, 16);
        payloads << single.mid(6 + 16);
    }
    // The first two bytes stay zero. The type 1 (icon) and the number of images follow, each as a
    // 16-bit little-endian value.
    QByteArray file(6, '\0');
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(quint16(sides.size()), file.data() + 4);
    // The first payload starts right after the whole directory: for three sizes at 6 + 16 * 3 =
    // 54, no longer at 22 as in the single file.
    quint32 offset = quint32(6 + 16 * sides.size());
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray entry = entries[i];
        qToLittleEndian<quint32>(quint32(payloads[i].size()), entry.data() + 8);
        // Bytes 8 to 11 of an entry hold the payload's length, bytes 12 to 15 its position from
        // the start of the file. Left unchanged, every entry would still point at byte 22, which
        // is inside the directory once there are two or more images.
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        offset += quint32(payloads[i].size());
        file += entry;
    }
    // Payloads must follow in the same order in which the offsets were added up, without padding
    // between them.
    for (const QByteArray& payload : payloads)
        file += payload;
    return file;
}

// A platform whose shell hands out one solid icon, or none.
class ShellPlatform final : public Platform {
public:
    // A test switches these two fields between calls to choose the platform and what its shell
    // answers. A default-constructed QIcon is null and stands for a shell without an icon.
    bool windows = true;
    QIcon icon;
    // Mutable because shellFileIcon() is const yet has to record each request. The list only
    // grows, so a check sees all requests made since the object was created, in call order.
    mutable QStringList askedPaths;

    bool isWindows() const override { return windows; }
    // The overrides that the icon code has no use for here return empty or negative answers and
    // have no side effects.
    std::optional<QString> environment(const QString&) const override { return std::nullopt; }
    QString homeFolder() const override { return {}; }
    bool openUrl(const QString&) override { return false; }
    void openPath(const QString&, bool, QObject*, std::function<void()>) override {}
    bool openMail(const QString&) override { return false; }
    // The requested size is ignored, so the icon handed out may be larger or smaller than asked
    // for, and the caller has to scale it.
    QIcon shellFileIcon(const QString& path, int) const override {
        askedPaths << path;
        return icon;
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills a table, and the slot without the suffix runs once per row, reading its columns with
// QFETCH. Column names and types must therefore match in both. The tests cover the path of an
// entry's icon: choosing a kind, drawing it or asking the shell, finding a favicon address in a
// page, and decoding the downloaded bytes.
class TestEntryIcons : public QObject {
    Q_OBJECT

private slots:
    void iconKind_data();
    void iconKind();

    void drawnPixels_data();
    void drawnPixels();
    void drawnImageShape();
    void documentLabels();

    void defaultIcon();

    void faviconLink_data();
    void faviconLink();
    void faviconLinkOnlyInSearchedText();
    void faviconLinkAgreesWithPatterns();
    void fallbackUrl_data();
    void fallbackUrl();
    void candidates();

    void decoding_data();
    void decoding();
    void decodedPixelsKeepTheirColours();
};

void TestEntryIcons::iconKind_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");

    // The type is compared without surrounding blanks or letter case and outranks the path: this
    // entry is "web" in spite of its .pdf path, and the next is a program in spite of .txt.
    QTest::newRow("website") << R"({"type":" Website ","path":"bericht.pdf"})"
                             << "web";
    QTest::newRow("program type") << R"({"type":"PROGRAM","path":"notes.txt"})"
                                  << "program";
    QTest::newRow("pdf") << R"({"type":"file","path":"/daten/Bericht.PDF"})"
                         << "pdf";
    // The doubled backslashes are JSON escapes inside a raw string, so the path parsed is
    // C:\Daten\v1.2\plan.docx. The dot in the folder name must not be taken for the extension.
    QTest::newRow("windows path") << R"({"type":"file","path":"C:\\Daten\\v1.2\\plan.docx"})"
                                  << "word";
    QTest::newRow("text md") << R"({"type":"file","path":"readme.md"})"
                             << "text";
    QTest::newRow("text cfg") << R"({"type":"file","path":"app.cfg"})"
                              << "text";
    QTest::newRow("rtf") << R"({"type":"file","path":"brief.rtf"})"
                         << "word";
    QTest::newRow("csv") << R"({"type":"file","path":"zahlen.csv"})"
                         << "excel";
    QTest::newRow("ods") << R"({"type":"file","path":"zahlen.ods"})"
                         << "excel";
    QTest::newRow("odp") << R"({"type":"file","path":"vortrag.odp"})"
                         << "powerpoint";
    QTest::newRow("svg") << R"({"type":"file","path":"logo.svg"})"
                         << "image";
    QTest::newRow("tiff") << R"({"type":"file","path":"scan.TIFF"})"
                          << "image";
    // Only the part after the last dot counts, here "gz".
    QTest::newRow("tar.gz") << R"({"type":"file","path":"archiv.tar.gz"})"
                            << "archive";
    QTest::newRow("7z") << R"({"type":"file","path":"daten.7z"})"
                        << "archive";
    QTest::newRow("setup.EXE") << R"({"type":"file","path":"setup.EXE"})"
                               << "program";
    QTest::newRow("command") << R"({"type":"file","path":"/Users/a/start.command"})"
                             << "program";
    QTest::newRow("no extension") << R"({"type":"file","path":"/daten/Makefile"})"
                                  << "file";
    // The last dot lies before the last slash, so the file name itself has no extension.
    QTest::newRow("dot in folder only") << R"({"type":"file","path":"/daten/v1.2/Makefile"})"
                                        << "file";
    QTest::newRow("unknown extension") << R"({"type":"file","path":"film.mkv"})"
                                       << "file";
    // After the last dot nothing is left. The result is "file"; the search does not go back to the
    // earlier ".pdf".
    QTest::newRow("trailing dot") << R"({"type":"file","path":"bericht.pdf."})"
                                  << "file";
    QTest::newRow("padded path") << R"({"type":"file","path":"  bericht.pdf  "})"
                                 << "pdf";
    QTest::newRow("no path") << R"({"type":"file"})"
                             << "file";
    // Valid JSON, but a string instead of an object. The lookup must cope with that and give the
    // general kind, even though the text looks like a PDF name.
    QTest::newRow("not a record") << R"("bericht.pdf")"
                                  << "file";
}

void TestEntryIcons::iconKind() {
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    QCOMPARE(get_entry_icon_kind(Json::parse(entry.toStdString())), kind);
}

void TestEntryIcons::drawnPixels_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QRgb>("expected");

    const QRgb pdf = rgb(196, 48, 43);
    const QRgb program = rgb(70, 80, 95);
    const QRgb web = rgb(35, 125, 185);
    const QRgb image = rgb(130, 85, 170);

    // Coordinates near the right and bottom are written relative to s and those near the left and
    // top as constants, so the same rows describe the drawing at each size. With s = 24 the right
    // edge s - 4 is x = 20.
    for (int s : {24, 32, 52}) {
        const int h = s / 2;
        // Size and coordinates go into the row name, which keeps the names distinct across the
        // three sizes and shows the failing pixel directly.
        auto row = [s](const char* kind, const char* what, int x, int y, QRgb expected) {
            QTest::addRow("%s %d %s (%d,%d)", kind, s, what, x, y) << kind << s << x << y << expected;
        };
        // Page, folded corner and band of a document.
        row("pdf", "rounded corner", 4, 2, CLEAR);
        // Edges are pinned from both sides: the last outline pixel and its transparent neighbour.
        // The page thus spans x from 4 to s - 4 and y from 2 to s - 2, and a shift by one pixel
        // fails a row.
        row("pdf", "left edge", 4, h, OUTLINE);
        row("pdf", "right edge", s - 4, h, OUTLINE);
        row("pdf", "right of page", s - 3, h, CLEAR);
        row("pdf", "left of page", 3, h, CLEAR);
        row("pdf", "top edge", 6, 2, OUTLINE);
        row("pdf", "above page", 6, 1, CLEAR);
        row("pdf", "bottom edge", 6, s - 2, OUTLINE);
        row("pdf", "below page", 6, s - 1, CLEAR);
        row("pdf", "page", 8, 6, PAGE);
        row("pdf", "fold", s - 9, 6, FOLD);
        row("pdf", "fold edge", s - 10, 5, OUTLINE);
        row("pdf", "fold base", s - 8, 8, OUTLINE);
        // The band covers the rows s - 10 to s - 4, which is 22 to 28 at size 32. Page colour is
        // expected directly above and below it, and the outline at x = 4 is not painted over.
        row("pdf", "band top", 5, s - 10, pdf);
        row("pdf", "band bottom", 5, s - 4, pdf);
        row("pdf", "above band", 5, s - 11, PAGE);
        row("pdf", "below band", 6, s - 3, PAGE);
        row("pdf", "page edge beside band", 4, s - 6, OUTLINE);

        // Program: rounded square with a white triangle pointing right.
        row("program", "rounded corner", 3, 3, CLEAR);
        row("program", "left edge", 3, h, program);
        row("program", "right edge", s - 3, h, program);
        row("program", "right of square", s - 2, h, CLEAR);
        row("program", "bottom edge", h, s - 3, program);
        row("program", "below square", h, s - 2, CLEAR);
        row("program", "left of triangle", 8, h, program);
        // The triangle's base stands at x = 9 from y = 7 to s - 7. Its tip lies between s - 8,
        // still white, and s - 6, already the square's colour: between 16 and 18 at size 24.
        row("program", "triangle base", 9, h, WHITE);
        row("program", "triangle top", 9, 7, WHITE);
        row("program", "above triangle", 9, 6, program);
        row("program", "triangle bottom", 9, s - 7, WHITE);
        row("program", "triangle inside", 11, h, WHITE);
        row("program", "near tip", s - 8, h, WHITE);
        row("program", "beyond tip", s - 6, h, program);

        // Web: a filled circle with a white meridian ellipse, equator and axis.
        row("web", "outside circle", 3, 3, CLEAR);
        row("web", "centre", h, h, WHITE);
        row("web", "axis top", h, 3, WHITE);
        row("web", "above circle", h, 2, CLEAR);
        row("web", "below circle", h, s - 2, CLEAR);
        row("web", "equator left", 3, h, WHITE);
        row("web", "equator right", s - 3, h, WHITE);
        row("web", "left of circle", 2, h, CLEAR);
        row("web", "right of circle", s - 2, h, CLEAR);
        row("web", "outside meridian", 5, h - 2, web);
        // Sampled one row above the centre because the equator is white along row h and would hide
        // whether the meridian is there.
        row("web", "meridian left", 7, h - 1, WHITE);
        row("web", "inside meridian", h - 3, h - 3, web);

        // Image: a light frame 2 px wide, the sun and the fixed-size mountains.
        row("image", "rounded corner", 3, 4, CLEAR);
        row("image", "left of frame", 2, h, CLEAR);
        row("image", "frame left outer", 3, h, image);
        row("image", "frame left inner", 4, h, image);
        row("image", "inside left", 5, h, PHOTO);
        row("image", "frame right outer", s - 3, h, image);
        row("image", "frame right inner", s - 4, h, image);
        row("image", "inside right", s - 5, h, PHOTO);
        row("image", "right of frame", s - 2, h, CLEAR);
        row("image", "above frame", h, 3, CLEAR);
        row("image", "frame top", h, 4, image);
        row("image", "frame top inner", h, 5, image);
        row("image", "below frame top", h, 6, PHOTO);
        row("image", "frame bottom", h, s - 4, image);
        row("image", "below frame", h, s - 3, CLEAR);
        row("image", "sun", 8, 9, image);
        // These positions are the same at all three sizes, while the base in the rows below
        // follows the bottom edge at s - 7.
        row("image", "mountain", 10, 16, image);
        row("image", "between sun and mountain", 10, 12, PHOTO);
        row("image", "mountain base", 6, s - 7, image);
        row("image", "below mountains", 6, s - 6, PHOTO);
    }

    // The band colour of every document kind; unknown kinds take the colour of "file".
    const struct {
        const char* kind;
        QRgb colour;
    } bands[] = {
        {"pdf", rgb(196, 48, 43)},    {"text", rgb(90, 105, 120)},        {"word", rgb(45, 100, 180)},
        {"excel", rgb(35, 130, 85)},  {"powerpoint", rgb(205, 95, 40)},   {"archive", rgb(155, 120, 45)},
        {"file", rgb(105, 115, 125)}, {"unheard-of", rgb(105, 115, 125)},
    };
    // At size 32 the point (5, 27) lies inside the band and left of x = 7, where the label begins,
    // so no letter can cover the sampled colour.
    for (const auto& band : bands)
        QTest::addRow("%s band colour", band.kind) << band.kind << 32 << 5 << 32 - 5 << band.colour;
}

void TestEntryIcons::drawnPixels() {
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QRgb, expected);

    const QImage image = create_file_icon_image(kind, size);
    // Size and format come first, so that a wrong image is reported as such and the pixel is read
    // only from one of the expected dimensions.
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(hex(image.pixel(x, y)), hex(expected));
}

void TestEntryIcons::drawnImageShape() {
    // The mountains keep their inner points at every size: only the base widens.
    const QImage small = create_file_icon_image("image", 24);
    // The point (17, 10) is mountain at both sizes, and the point directly above it is background
    // in the large picture. The peak therefore stays at y = 10 instead of moving with the size.
    const QImage large = create_file_icon_image("image", 52);
    QCOMPARE(hex(small.pixel(17, 10)), hex(rgb(130, 85, 170)));
    QCOMPARE(hex(large.pixel(17, 10)), hex(rgb(130, 85, 170)));
    QCOMPARE(hex(large.pixel(17, 9)), hex(PHOTO));
    // A size of zero gives a null image.
    QVERIFY(create_file_icon_image("pdf", 0).isNull());
}

void TestEntryIcons::documentLabels() {
    // The label is white text on the band from x = 7; kinds without a label leave the band plain.
    const QStringList labelled = {"pdf", "text", "word", "excel", "powerpoint", "archive", "file"};
    // The unknown kind is the counter-check: it shares the band colour of "file" but has no label,
    // so any light pixel counted there would come from something other than text.
    for (const QString& kind : labelled + QStringList{"unheard-of"}) {
        for (int size : {32, 52}) {
            const QImage image = create_file_icon_image(kind, size);
            // The reference is taken left of the label. For "pdf" the band colour 196, 48, 43 has
            // the grey value 98, so only pixels above 158 count as text.
            const int bandGray = qGray(image.pixel(5, size - 5));
            int light = 0;
            // Counting clearly lighter pixels avoids comparing letter shapes, which depend on the
            // installed font and its smoothing. Three of them are enough to prove that something
            // was written.
            for (int y = size - 10; y <= size - 4; ++y)
                for (int x = 7; x <= size - 5; ++x)
                    light += qGray(image.pixel(x, y)) > bandGray + 60;
            // The band's left end stays free of the label.
            for (int y = size - 10; y <= size - 4; ++y)
                QCOMPARE(hex(image.pixel(5, y)), hex(image.pixel(5, size - 5)));
            if (labelled.contains(kind))
                QVERIFY2(light >= 3,
                         qPrintable(QStringLiteral("%1 at %2: %3").arg(kind).arg(size).arg(light)));
            else
                QCOMPARE(light, 0);
        }
    }
}

void TestEntryIcons::defaultIcon() {
    const Json website = Json::parse(R"({"type":"website","name":"Wetter","path":"wetter.example"})");
    // The blanks around the path are deliberate: the request recorded further down must contain
    // the trimmed path.
    const Json file = Json::parse(R"({"type":"file","name":"Plan","path":" /daten/plan.xlsx "})");

    ShellPlatform shell;
    QPixmap solid(64, 64);
    solid.fill(QColor(0, 200, 0));
    shell.icon = QIcon(solid);

    // Elsewhere than on Windows the drawn icons apply and the shell is not asked.
    shell.windows = false;
    // Whole images are compared, so the result off Windows must equal the plain drawing for the
    // same kind and size, pixel by pixel.
    QCOMPARE(get_default_entry_icon(website, 32, shell), create_file_icon_image("web", 32));
    QCOMPARE(get_default_entry_icon(file, 24, shell), create_file_icon_image("excel", 24));
    // This has to be checked before the platform is switched to Windows, because the recorded list
    // is never cleared.
    QVERIFY(shell.askedPaths.isEmpty());

    // On Windows the shell's icon wins, for websites too, at least 16 px on a side.
    shell.windows = true;
    // Asking for 12 px gives 16 x 16, since the side is raised to the minimum.
    const QImage fromShell = get_default_entry_icon(file, 12, shell);
    QCOMPARE(fromShell.size(), QSize(16, 16));
    QCOMPARE(hex(fromShell.pixel(8, 8)), hex(rgb(0, 200, 0)));
    QCOMPARE(get_default_entry_icon(website, 52, shell).size(), QSize(52, 52));
    // One request per call and in call order: the spreadsheet first, then the website with its
    // path passed on as it stands.
    QCOMPARE(shell.askedPaths, QStringList({"/daten/plan.xlsx", "wetter.example"}));

    // A shell icon smaller than asked for is scaled up to fill the side, like a large one down.
    QPixmap small(16, 16);
    small.fill(QColor(0, 0, 200));
    shell.icon = QIcon(small);
    for (const int size : {24, 32, 52}) {
        const QImage scaled = get_default_entry_icon(file, size, shell);
        QCOMPARE(scaled.size(), QSize(size, size));
        // The bottom right corner shows the scaling. A 16 px icon placed unscaled at the top left
        // or centred would leave this pixel uncovered at all three sizes.
        QCOMPARE(hex(scaled.pixel(size - 1, size - 1)), hex(rgb(0, 0, 200)));
    }

    // A shell without an icon falls back to the drawing.
    shell.icon = QIcon();
    QCOMPARE(get_default_entry_icon(file, 24, shell), create_file_icon_image("excel", 24));
}

void TestEntryIcons::faviconLink_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<QString>("expected"); // empty: no link

    // The page lies in /docs/, so a relative href resolves against that folder, a leading slash
    // starts at the host, and "../" leads back to the root.
    const QString base = "https://example.org/docs/start.html";
    QTest::newRow("rel before href, relative") << R"(<head><link rel="icon" href="img/fav.png"></head>)"
                                               << base << "https://example.org/docs/img/fav.png";
    QTest::newRow("href before rel, root-relative") << R"(<link href="/static/fav.ico" rel="shortcut icon">)"
                                                    << base << "https://example.org/static/fav.ico";
    // The order of attributes outranks the position on the page: the whole text is searched for
    // rel before href first, and the opposite order is considered only if that finds nothing.
    QTest::newRow("both orders: rel before href wins although later")
        << R"(<link href="/first.ico" rel="icon"><link rel="icon" href="/second.ico">)" << base
        << "https://example.org/second.ico";
    QTest::newRow("first of two rel-before-href links")
        << R"(<link rel="icon" href="/a.png"><link rel="icon" href="/b.png">)" << base
        << "https://example.org/a.png";
    QTest::newRow("absolute href") << R"(<link rel="icon" href="https://cdn.example.net/i.png">)" << base
                                   << "https://cdn.example.net/i.png";
    QTest::newRow("protocol-relative href")
        << R"(<link rel="icon" href="//cdn.example.net/i.png">)" << base << "https://cdn.example.net/i.png";
    QTest::newRow("parent path") << R"(<link rel="icon" href="../fav.png">)" << base
                                 << "https://example.org/fav.png";
    QTest::newRow("single quotes") << R"(<link rel='icon' href='fav.gif'>)" << base
                                   << "https://example.org/docs/fav.gif";
    QTest::newRow("mixed quotes") << R"(<link rel='icon' href="fav.gif">)" << base
                                  << "https://example.org/docs/fav.gif";
    QTest::newRow("upper case, more attributes")
        << R"(<LINK TYPE="image/png" REL="Shortcut Icon" SIZES="32x32" HREF="/F.png" />)" << base
        << "https://example.org/F.png";
    // It is enough that the rel value contains "icon" somewhere.
    QTest::newRow("apple-touch-icon counts")
        << R"(<link rel="apple-touch-icon" href="/touch.png">)" << base << "https://example.org/touch.png";
    QTest::newRow("line breaks inside the element")
        << "<link\n  rel=\"icon\"\n  href=\"/nl.png\"\n>" << base << "https://example.org/nl.png";
    QTest::newRow("port kept") << R"(<link rel="icon" href="/f.ico">)"
                               << "http://127.0.0.1:8080/x/"
                               << "http://127.0.0.1:8080/f.ico";
    // An href value needs an opening and a closing quote to be recognised.
    QTest::newRow("unquoted href") << R"(<link rel="icon" href=fav.png>)" << base << "";
    QTest::newRow("stylesheet only") << R"(<link rel="stylesheet" href="/s.css">)" << base << "";
    QTest::newRow("icon outside a link") << R"(<a rel="icon" href="/x.png">x</a>)" << base << "";
    QTest::newRow("no link") << "<html><body>Hallo</body></html>" << base << "";
    QTest::newRow("empty page") << "" << base << "";
    // Inside a quoted rel or href value a '>' is ordinary text; between the attributes it ends the
    // element, as the row with the <x> element shows. In the resolved address the character
    // appears as %3E.
    QTest::newRow("'>' inside the rel value")
        << R"(<link rel="icon>" href="/gt.png">)" << base << "https://example.org/gt.png";
    QTest::newRow("'>' inside the href value")
        << R"(<link rel="icon" href="/a>b.png">)" << base << "https://example.org/a%3Eb.png";
    QTest::newRow("'>' between rel and href ends the element")
        << R"(<link rel="icon" ><x href="/not.png">)" << base << "";
    // Within one element the search takes the last rel that still has an href after it, and then
    // the last such href, as the greedy patterns in byPatterns() do.
    QTest::newRow("last rel and last href of one element")
        << R"(<link rel="icon" href="/1.png" rel='icon' href='/2.png'>)" << base
        << "https://example.org/2.png";
    QTest::newRow("lone surrogate before the link")
        << QChar(0xD800) + QStringLiteral(R"(<link rel="icon" href="/s.png">)") << base
        << "https://example.org/s.png";
    // A surrogate without its partner is not valid text. It is replaced by U+FFFD, which then
    // stays in the address, and the link is still found.
    QTest::newRow("lone surrogate inside the href")
        << QStringLiteral(R"(<link rel="icon" href="/s)") + QChar(0xDFFF) + QStringLiteral(R"(.png">)")
        << base << QStringLiteral("https://example.org/s") + QChar(0xFFFD) + QStringLiteral(".png");

    // Pages on which a backtracking engine took seconds, or gave up and missed the link.
    QString unfinished;
    // No tag is ever closed by '>', so from each of the many starts the whole remaining page could
    // belong to the element. Searching anew from every start would make the time grow with the
    // square of the length.
    while (unfinished.size() < FAVICON_PAGE_SEARCH_CHARS)
        unfinished += QStringLiteral("<link rel='icon' ");
    // The last 17-character piece may overshoot, so the text is cut to exactly the length that is
    // searched.
    unfinished.truncate(FAVICON_PAGE_SEARCH_CHARS);
    QTest::newRow("250,000 characters of unfinished link tags") << unfinished << base << "";
    QString nearMisses;
    while (nearMisses.size() < 98000)
        nearMisses += QStringLiteral(R"(<link rel="icon" hre )");
    // The leading '>' ends the run of unfinished elements, so the link behind it is an element of
    // its own.
    QTest::newRow("real link after 98 KB of near misses")
        << nearMisses + QStringLiteral(R"(><link rel="icon" href="/real.png">)") << base
        << "https://example.org/real.png";
}

void TestEntryIcons::faviconLink() {
    QFETCH(QString, page);
    QFETCH(QString, pageUrl);
    QFETCH(QString, expected);

    const std::optional<QUrl> link = findFaviconLink(page, QUrl(pageUrl));
    // A missing link is compared as an empty string, which is why the table writes "" for it.
    QCOMPARE(link ? link->toString() : QString(), expected);
}

void TestEntryIcons::faviconLinkOnlyInSearchedText() {
    const QUrl base("https://example.org/");
    const QString link = R"(<link rel="icon" href="/late.png">)";
    // The padding makes the link end exactly on the last character that is searched.
    const QString inside = QString(FAVICON_PAGE_SEARCH_CHARS - link.size(), QLatin1Char(' ')) + link;
    // Two characters later the closing quote of the href falls outside the searched text.
    const QString beyond = QString(FAVICON_PAGE_SEARCH_CHARS - link.size() + 2, QLatin1Char(' ')) + link;
    QCOMPARE(findFaviconLink(inside, base), std::optional<QUrl>(QUrl("https://example.org/late.png")));
    QCOMPARE(findFaviconLink(beyond, base), std::nullopt);
}

namespace {

// The two patterns the link search must agree with, applied to the same (repaired) text.
std::optional<QString> byPatterns(const QString& page) {
    // Static, so that each pattern is compiled once and not for each of the many generated pages.
    // Either quote character may close a value, whichever opened it. [^>]+ keeps both attributes
    // in one element, while [^"']* lets a '>' pass inside the rel value.
    static const QRegularExpression relFirst(
        QStringLiteral("<link[^>]+rel=[\"'][^\"']*(?:shortcut\\s+icon|icon)[^\"']*[\"'][^>]+"
                       "href=[\"']([^\"']+)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hrefFirst(
        QStringLiteral("<link[^>]+href=[\"']([^\"']+)[\"'][^>]+"
                       "rel=[\"'][^\"']*(?:shortcut\\s+icon|icon)[^\"']*[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    // The first pattern is tried on the whole page before the second gets its turn, which gives
    // rel before href its precedence. In both patterns the first group is the href value, and it
    // cannot be empty.
    for (const QRegularExpression* pattern : {&relFirst, &hrefFirst}) {
        const QRegularExpressionMatch match = pattern->match(page);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace

void TestEntryIcons::faviconLinkAgreesWithPatterns() {
    // Small pages from pieces that make up near and real icon links: both quote kinds, '>' inside
    // and outside values, letter case, the Kelvin sign that folds to k, lone and paired surrogates.
    const QStringList pieces = {
        "<link",
        "<LINK",
        QStringLiteral("<lin") + QChar(0x212A),
        "<",
        "link",
        " ",
        " ",
        "\n",
        "rel=",
        "REL=",
        "href=",
        "HREF=",
        "hre",
        "\"",
        "\"",
        "'",
        "'",
        ">",
        ">",
        "icon",
        "ICON",
        "shortcut icon",
        "stylesheet",
        "/a.png",
        "b",
        "=",
        QString(QChar(0xD800)),
        QString(QChar(0xDC00)),
        QString::fromUtf8("\xF0\x9F\x93\xB7"),
        "ico",
        "con",
        // Whole attributes, so that elements with several of them are common.
        " rel='icon'",
        " rel=\"shortcut icon\"",
        " REL=\"Icon\"",
        " rel='ico'",
        " rel=\"a>icon\"",
        " href='/k.png'",
        " href=\"/m>n.png\"",
        " HREF=\"/u.png\"",
        " href=''",
        " href=\"/q.png'",
    };
    // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
    // reproduced.
    QRandomGenerator random(20240611);
    constexpr int pages = 100000;
    int found = 0;
    for (int i = 0; i < pages; ++i) {
        QString page;
        // Each page gets 4 to 17 pieces, since bounded(14) yields 0 to 13.
        const int count = 4 + int(random.bounded(14));
        for (int k = 0; k < count; ++k)
            page += pieces.at(int(random.bounded(pieces.size())));
        // Seed the page with a complete link now and then, so matches are common.
        if (random.bounded(3) == 0)
            page.insert(int(random.bounded(page.size() + 1)),
                        random.bounded(2) ? QStringLiteral("<link rel='x icon' href=\"/i.png\"")
                                          : QStringLiteral("<link href='/j.png' rel=\"icon\""));
        // The patterns receive repaired text because QRegularExpression does not match invalid
        // UTF-16. findFaviconHref() gets the raw page and has to do the repair itself.
        const std::optional<QString> expected = byPatterns(withoutLoneSurrogates(page));
        const std::optional<QString> actual = findFaviconHref(page);
        // The optionals are compared as they are, so an empty href would differ from no match.
        // Percent-encoding the reported page makes line breaks and unusual characters visible, and
        // the characters that form the tags stay readable.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("page %1: expected %2, got %3")
                                 .arg(QString::fromLatin1(page.toUtf8().toPercentEncoding(" <>=/'\"")),
                                      expected.value_or(QStringLiteral("(none)")),
                                      actual.value_or(QStringLiteral("(none)")))));
        found += expected.has_value();
    }
    // Both outcomes must be common, or the comparison proves little.
    QVERIFY2(found > pages / 5 && found < pages * 4 / 5, QByteArray::number(found));
}

void TestEntryIcons::fallbackUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("path and query dropped") << "https://www.example.org/a/b.html?x=1#top"
                                            << "https://www.example.org/favicon.ico";
    QTest::newRow("port kept") << "http://127.0.0.1:8080/seite"
                               << "http://127.0.0.1:8080/favicon.ico";
    // Only scheme, host and port are carried over, so a user name in the entry's address does not
    // go into the icon request.
    QTest::newRow("user dropped") << "https://user@example.org/"
                                  << "https://example.org/favicon.ico";
    // Without a scheme there is no address to build on, so no fallback is given.
    QTest::newRow("no scheme") << "example.org"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestEntryIcons::fallbackUrl() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const std::optional<QUrl> fallback = faviconFallbackUrl(QUrl(url));
    QCOMPARE(fallback ? fallback->toString() : QString(), expected);
}

void TestEntryIcons::candidates() {
    const QUrl page("https://example.org/start");
    const QUrl fallback("https://example.org/favicon.ico");
    // The link named by the page comes before the fallback, and the order of the list is part of
    // the check.
    QCOMPARE(faviconCandidates(page, QString(R"(<link rel="icon" href="/i.png">)")),
             QList<QUrl>({QUrl("https://example.org/i.png"), fallback}));
    // If the page names the fallback address itself, it appears once, so the same address is not
    // tried twice.
    QCOMPARE(faviconCandidates(page, QString(R"(<link rel="icon" href="/favicon.ico">)")),
             QList<QUrl>({fallback}));
    QCOMPARE(faviconCandidates(page, QString("<p>kein Icon</p>")), QList<QUrl>({fallback}));
    // std::nullopt stands for a page whose text is not available; the fallback remains as the only
    // candidate.
    QCOMPARE(faviconCandidates(page, std::nullopt), QList<QUrl>({fallback}));
}

void TestEntryIcons::decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("expected"); // invalid: null image

    const QByteArray png16 = encoded(sample(16, 16), "png");
    const QByteArray png64 = encoded(sample(64, 64), "png");
    // The box is an upper limit: smaller pictures keep their size, larger ones shrink until both
    // sides fit. A 10 x 40 picture in a box of 32 is scaled by 0.8 to 8 x 32.
    QTest::newRow("16 px png kept in 52 box") << png16 << 52 << QSize(16, 16);
    QTest::newRow("64 px png shrunk to 52") << png64 << 52 << QSize(52, 52);
    QTest::newRow("64 px png shrunk to 24") << png64 << 24 << QSize(24, 24);
    QTest::newRow("wide png keeps proportions") << encoded(sample(64, 32), "png") << 52 << QSize(52, 26);
    QTest::newRow("tall png keeps proportions") << encoded(sample(10, 40), "png") << 32 << QSize(8, 32);
    // Qt writes no GIF; a 1 x 1 one by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                         "D\x01\x00;",
                         35);
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // string would end. The literal is split before the D because \x02D would be read as one
    // longer hex escape.
    QTest::newRow("gif") << gif << 32 << QSize(1, 1);
    QTest::newRow("jpeg") << encoded(sample(20, 20), "jpeg") << 24 << QSize(20, 20);
    QTest::newRow("bmp") << encoded(sample(30, 30), "bmp") << 24 << QSize(24, 24);
    QTest::newRow("ico 32") << encoded(sample(32, 32), "ico") << 24 << QSize(24, 24);
    const QByteArray ico = multiSizeIco({16, 32, 64});
    QTest::newRow("ico of three sizes, box 16") << ico << 16 << QSize(16, 16);
    // Here the 64 px image is shrunk to 52 instead of the 32 px one being returned as it is. In a
    // box of 96 the largest image is used at its own size.
    QTest::newRow("ico of three sizes, box 52") << ico << 52 << QSize(52, 52);
    QTest::newRow("ico of three sizes, box 96") << ico << 96 << QSize(64, 64);

    // Half a file has a valid header and some pixel data. The result must be null, not a partly
    // filled picture.
    QTest::newRow("truncated png") << png64.left(png64.size() / 2) << 52 << QSize();
    QTest::newRow("png header only") << png64.left(40) << 52 << QSize();
    const QByteArray icoBytes = encoded(sample(32, 32), "ico");
    QTest::newRow("truncated ico") << icoBytes.left(icoBytes.size() / 2) << 24 << QSize();
    QTest::newRow("html instead of an image")
        << QByteArray("<!DOCTYPE html><html><head><title>404</title></head><body>Not found</body></html>")
        << 24 << QSize();
    QTest::newRow("empty body") << QByteArray() << 24 << QSize();

    // An uncompressed BMP just under and just over the body limit: only the size decides.
    const QByteArray bmpUnder = encoded(sample(590, 590), "bmp");
    const QByteArray bmpOver = encoded(sample(600, 600), "bmp");
    // Guards the samples themselves: if the limit changes so that both files fall on the same
    // side, this fails here and the two rows cannot lose their meaning unnoticed.
    QVERIFY(bmpUnder.size() <= MAX_ICON_BYTES && bmpOver.size() > MAX_ICON_BYTES);
    QTest::newRow("body under the limit") << bmpUnder << 52 << QSize(52, 52);
    QTest::newRow("body over the limit") << bmpOver << 52 << QSize();

    // Few bytes that declare huge dimensions are refused before decoding.
    QImage wide(MAX_ICON_SIDE + 1, 4, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    const QByteArray widePng = encoded(wide, "png");
    // The plain white picture compresses well, so the row below is decided by the declared width
    // and not by the number of bytes.
    QVERIFY(widePng.size() < 10000);
    QTest::newRow("declared width over the limit") << widePng << 52 << QSize();
    QImage edge(MAX_ICON_SIDE, 4, QImage::Format_ARGB32);
    edge.fill(Qt::white);
    // The limit itself is still allowed. The four rows shrink by the same factor as the width, and
    // one row must remain, since a height of zero would be an empty image.
    QTest::newRow("declared width at the limit") << encoded(edge, "png") << 52 << QSize(52, 1);
}

void TestEntryIcons::decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, box);
    QFETCH(QSize, expected);

    const QImage image = decodeIcon(bytes, box);
    // A default-constructed QSize is invalid and marks the rows that expect a null image. They end
    // here, as a null image has no size or format to check.
    if (!expected.isValid()) {
        QVERIFY2(image.isNull(),
                 qPrintable(QStringLiteral("got %1x%2").arg(image.width()).arg(image.height())));
        return;
    }
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
}

void TestEntryIcons::decodedPixelsKeepTheirColours() {
    // The decoded picture is the one sent, in its colours: blue top-left, red elsewhere.
    const QImage kept = decodeIcon(encoded(sample(16, 16), "png"), 52);
    QCOMPARE(hex(kept.pixel(2, 2)), hex(rgb(20, 40, 220)));
    QCOMPARE(hex(kept.pixel(13, 13)), hex(rgb(200, 30, 40)));

    // The 64 px image shrunk to 52 has its colour border at 26. The points at 5 and 45 are far
    // enough from it that smoothing does not mix the two colours.
    const QImage shrunk = decodeIcon(multiSizeIco({16, 64}), 52);
    QCOMPARE(shrunk.size(), QSize(52, 52));
    QCOMPARE(hex(shrunk.pixel(5, 5)), hex(rgb(20, 40, 220)));
    QCOMPARE(hex(shrunk.pixel(45, 45)), hex(rgb(200, 30, 40)));
}

// Supplies main() and creates the application object before the tests run, which QPixmap and
// drawing text need. The .moc file is included at the end because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestEntryIcons)
#include "test_entry_icons.moc"
