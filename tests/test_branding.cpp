// SPDX-License-Identifier: MIT
// Dashboard title, header colour rules, the logo fit and the maker's mail address.
#include "core/aruba_logo.h"
#include "core/branding.h"

#include <QTest>

// Runs the branding functions against fixed inputs with Qt Test. A slot ending in _data fills a
// table, and the slot of the same name then runs once per row, fetching its columns by name. The
// title and colour tests parse a small configuration text and compare what is derived from it; the
// logo test paints its own picture, so no image file is needed. The tests share no state, so their
// order does not matter.
class BrandingTest : public QObject {
    Q_OBJECT
private slots:
    // The name is trimmed and put behind the fixed word, so " Büro " gives "Dashboard Büro". A
    // name of blanks alone counts as no name, while a number is turned into text.
    void titleFromName_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("title");
        QTest::newRow("no settings") << "{}"
                                     << "Dashboard";
        QTest::newRow("no name") << R"({"settings": {}})"
                                 << "Dashboard";
        QTest::newRow("blanks only") << R"({"settings": {"dashboard_name": "   "}})"
                                     << "Dashboard";
        QTest::newRow("name") << R"({"settings": {"dashboard_name": " Büro "}})"
                              << "Dashboard Büro";
        QTest::newRow("number") << R"({"settings": {"dashboard_name": 7}})"
                                << "Dashboard 7";
        // A list where an object belongs must end in the plain title, not in an exception from
        // looking up a key.
        QTest::newRow("settings not an object") << R"({"settings": [1]})"
                                                << "Dashboard";
    }
    void titleFromName() {
        QFETCH(QString, config);
        QFETCH(QString, title);
        // toStdString yields UTF-8, which the JSON parser needs for the "ü" in one of the rows.
        QCOMPARE(get_dashboard_title(Json::parse(config.toStdString())), title);
    }

    // A missing colour or one that is not a string falls back to the default background. The text
    // is dark on that default and white on the other colour tested.
    void headerColour_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "{}"
                                 << "#DDE3EA"
                                 << "#334155";
        QTest::newRow("number") << R"({"settings": {"header_color": 5}})"
                                << "#DDE3EA"
                                << "#334155";
        QTest::newRow("list") << R"({"settings": {"header_color": ["#112233"]}})"
                              << "#DDE3EA"
                              << "#334155";
        // The colour is handed back as written, yet it still counts as the default when the text
        // colour is chosen, so that comparison must ignore case.
        QTest::newRow("default in lower case") << R"({"settings": {"header_color": "#dde3ea"}})"
                                               << "#dde3ea"
                                               << "#334155";
        QTest::newRow("other colour") << R"({"settings": {"header_color": "#1E3A8A"}})"
                                      << "#1E3A8A"
                                      << "#FFFFFF";
    }
    void headerColour() {
        QFETCH(QString, config);
        QFETCH(QString, color);
        QFETCH(QString, text);
        const Json document = Json::parse(config.toStdString());
        QCOMPARE(get_header_color(document), color);
        QCOMPARE(headerTextColor(get_header_color(document)), text);
    }

    // The picture is cut to its centred square, then shrunk to 96 at most. 300x100 leaves a square
    // of 100 starting at x = 100, shown at 96; 50x40 leaves 40 starting at x = 5 and keeps that
    // size.
    void logoIsCroppedAndShrunk_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QRgb>("centre");
        QTest::newRow("wide, larger than the box") << QSize(300, 100) << QSize(96, 96) << qRgb(0, 0, 255);
        QTest::newRow("small, not enlarged") << QSize(50, 40) << QSize(40, 40) << qRgb(0, 0, 255);
        QTest::newRow("tall") << QSize(80, 200) << QSize(80, 80) << qRgb(0, 0, 255);
    }
    void logoIsCroppedAndShrunk() {
        QFETCH(QSize, source);
        QFETCH(QSize, shown);
        QFETCH(QRgb, centre);
        // Red edges outside the centred square, blue inside it: only blue may remain.
        QImage image(source, QImage::Format_RGB32);
        image.fill(Qt::red);
        const int side = std::min(source.width(), source.height());
        const int left = (source.width() - side) / 2;
        const int top = (source.height() - side) / 2;
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        const QImage logo = fitHeaderLogo(image);
        QCOMPARE(logo.size(), shown);
        // The source format has no alpha channel, so the one found here must come from the
        // fitting.
        QCOMPARE(logo.hasAlphaChannel(), true);
        // Opposite corners are where red would first show if the square were cut off-centre. The
        // mask leaves alpha out of the comparison.
        for (const QPoint corner : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1)})
            QCOMPARE(QColor(logo.pixel(corner)).rgb() & 0xFFFFFF, centre & 0xFFFFFF);
    }

    void arubaPictureIsABaselineJpegOfItsSize() {
        const QByteArray jpeg = arubaLogoJpeg();
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        // Start of frame 0 (baseline), never 2 (progressive).
        QVERIFY(jpeg.contains("\xFF\xC0"));
        // Coded JPEG picture data puts a zero byte after 0xFF, so this byte pair cannot turn up
        // there by chance.
        QVERIFY(!jpeg.contains("\xFF\xC2"));
        QImage image;
        // Decoding shows that the data is a whole picture and not just the right markers.
        QVERIFY(image.loadFromData(jpeg, "JPEG"));
        QCOMPARE(image.size(), QSize(225, 139));
    }

    void mailAddressCarriesTheEncodedSubject() {
        QCOMPARE(dashboardMailAddress(QStringLiteral("info@example.org")),
                 QStringLiteral("mailto:info@example.org?subject=Dashboard%202.1"));
    }
};

// QImage works without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(BrandingTest)
#include "test_branding.moc"
