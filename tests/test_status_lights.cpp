// SPDX-License-Identifier: MIT
// The two service status boxes of the footer against a local server: states, colours, failures,
// the logos and when the check runs.
#include "app/footer_bar.h"
#include "app/status_lights.h"
#include "core/http_client.h"
#include "core/service_addresses.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/fixture_text.h"
#include "support/hostile_images.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the footer's two status boxes, and the StatusLights helper behind them, against local
// servers. A test points the service addresses to a TestServer with setBase() before it starts the
// app or the helper, then lets the QTRY_ macros run the event loop until labels or signals show
// the result. Hit counters on the servers tell how often a page was asked for. Stored pages come
// from the live/ fixtures through this function. Table tests get their rows from the _data
// function of the same name, and one test runs StatusLights without any window.
std::string fixture(const char* name) {
    return fixtureText(QStringLiteral("live/") + QString::fromLatin1(name));
}

// Makes a plain picture in memory so that its size is known exactly. The conversion takes the
// length along, so zero bytes inside the PNG do not cut it short.
std::string pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// WindowText is the palette role a QLabel draws its text with, so the colour is read without
// looking at pixels.
QColor textColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

} // namespace

class StatusLightsTest : public QObject {
    Q_OBJECT
private slots:
    void statesAndColours_data() {
        QTest::addColumn<int>("nfonCode");
        QTest::addColumn<QString>("nfonPage");
        QTest::addColumn<int>("arubaCode");
        QTest::addColumn<QString>("arubaPage");
        QTest::addColumn<QString>("nfonText");
        QTest::addColumn<QString>("nfonColor");
        QTest::addColumn<QString>("arubaText");
        QTest::addColumn<QString>("arubaColor");
        // Beginnings of the lines expected on the console. An empty list checks nothing, so it
        // does not demand silence.
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("both operational")
            << 200 << QString::fromStdString(fixture("nfon_status_operational.html")) << 200
            << QString::fromStdString(fixture("aruba_status_eu2_operational.html")) << "Operational"
            << "#16A34A"
            << "EU2 Operational"
            << "#16A34A" << QStringList();
        QTest::newRow("NFON partial, Aruba degraded")
            << 200 << QString::fromStdString(fixture("nfon_status_partial.html")) << 200
            << "<p>EU-Central2</p><span>Degraded Performance</span>" << QString::fromUtf8("Eingeschränkt")
            << "#D97706" << QString::fromUtf8("EU2 eingeschränkt") << "#D97706" << QStringList();
        // An error status gives the grey failure text whatever its number, and each box prints its
        // own line.
        QTest::newRow("error statuses") << 500 << "" << 404 << ""
                                        << "Verbindungsfehler"
                                        << "#64748B"
                                        << "EU2: Verbindungsfehler"
                                        << "#64748B" << QStringList{"NFON Status: ", "Aruba EU2 Status: "};
        // A page that arrives without a known state is amber, not grey like a failed request. The
        // Aruba page names the region but gives no state for it.
        QTest::newRow("pages without a known word")
            << 200 << "<html>Wartung</html>" << 200 << "<p>EU-Central2</p>"
            << QString::fromUtf8("Status prüfen") << "#D97706" << QString::fromUtf8("EU2: Status prüfen")
            << "#D97706" << QStringList();
    }
    void statesAndColours() {
        QFETCH(int, nfonCode);
        QFETCH(QString, nfonPage);
        QFETCH(int, arubaCode);
        QFETCH(QString, arubaPage);
        QFETCH(QString, nfonText);
        QFETCH(QString, nfonColor);
        QFETCH(QString, arubaText);
        QFETCH(QString, arubaColor);
        QFETCH(QStringList, printed);
        // The servers are declared before the fixture, so they are destroyed after it and outlive
        // the app that asks them.
        TestServer nfon;
        nfon.status("/", nfonCode, nfonPage.toStdString());
        nfon.start();
        TestServer aruba;
        aruba.status("/", arubaCode, arubaPage.toStdString());
        aruba.start();
        AppFixture fixture;
        // The addresses have to be set before start(), as the app begins its check on its own some
        // time after that.
        fixture.addresses.setBase(Service::NfonStatus, QUrl(nfon.url("")));
        fixture.addresses.setBase(Service::ArubaStatus, QUrl(aruba.url("")));
        // A failing check in here leaves only the lambda, so the lines after the capture still
        // run.
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            FooterBar& footer = app.footer();
            // Looked at right after start(), before any answer can be shown, so the waiting text
            // has to be there.
            QCOMPARE(footer.nfon_status_label()->text(), QString::fromUtf8("wird geprüft ..."));
            // Waiting for Aruba covers both boxes, because its result comes after NFON's;
            // aloneTellsWhatToShow checks that order. The NFON label can then be compared at once.
            QTRY_COMPARE(footer.aruba_status_label()->text(), arubaText);
            QCOMPARE(footer.nfon_status_label()->text(), nfonText);
            QCOMPARE(textColor(footer.nfon_status_label()), QColor(nfonColor));
            QCOMPARE(textColor(footer.aruba_status_label()), QColor(arubaColor));
        });
        for (const QString& line : printed)
            QVERIFY2(output.contains(line.toUtf8()), output.constData());
        // Exactly one request each, in the rows with an error status too: a failure is not tried
        // again at once.
        QCOMPARE(nfon.hits("/"), 1);
        QCOMPARE(aruba.hits("/"), 1);
    }

    // A status text is drawn in the largest size up to the box's own 8 points bold that fits the
    // box's width; the box keeps its size. With DejaVu Sans, the font the package depends on, the
    // NFON failure text needs less than 8 points.
    void statusTextsFitTheirBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // Tells whether the text has to be drawn below 8 points. The same failure word needs it in
        // the NFON box of 110 px but not in the Aruba box of 150 px, even with "EU2: " in front.
        QTest::addColumn<bool>("smaller");
        QTest::newRow("NFON connection failure") << "nfon"
                                                 << "Verbindungsfehler" << true;
        QTest::newRow("NFON operational") << "nfon"
                                          << "Operational" << false;
        QTest::newRow("NFON checking") << "nfon" << QString::fromUtf8("wird geprüft ...") << false;
        QTest::newRow("Aruba connection failure") << "aruba"
                                                  << "EU2: Verbindungsfehler" << false;
        QTest::newRow("Aruba, longer than the box") << "aruba"
                                                    << "EU2: Verbindungsfehler (HTTP 503)" << true;
    }
    void statusTextsFitTheirBox() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        const bool nfon = box == QLatin1String("nfon");
        // Sets the text directly, so no server is needed and any length can be tried.
        app.statusLights().set_service_status(box, text, QStringLiteral("unknown"));
        QLabel* label = nfon ? app.footer().nfon_status_label() : app.footer().aruba_status_label();
        QFrame* frame = nfon ? app.footer().nfon_status_frame() : app.footer().aruba_status_frame();
        // Lets pending layout and resize events run before sizes are read.
        QApplication::processEvents();
        QCOMPARE(label->text(), text);
        QCOMPARE(frame->size(), QSize(nfon ? 110 : 150, 46));
        QCOMPARE(label->width(), frame->width());
        QVERIFY(label->font().bold());
        const qreal drawn = QFontMetricsF(label->font()).horizontalAdvance(text);
        QVERIFY2(drawn <= label->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(drawn).arg(label->width())));
        // Compares both ways: a text that fits at 8 points but was shrunk anyway fails as well.
        QCOMPARE(label->font().pointSizeF() < 8.0, smaller);
        if (smaller) {
            // The largest that fits: half a point more would not.
            QFont larger = label->font();
            larger.setPointSizeF(larger.pointSizeF() + 0.5);
            QVERIFY(QFontMetricsF(larger).horizontalAdvance(text) > label->width());
        }
        // A shorter text afterwards is drawn at full size again.
        app.statusLights().set_service_status(box, QStringLiteral("Operational"), QStringLiteral("ok"));
        // Shows that the size is worked out anew for each text and not carried over from the
        // shrunk one.
        QCOMPARE(label->font().pointSizeF(), 8.0);
    }

    void checkRunsAfterStartNotOnRefresh() {
        TestServer pages;
        pages.serve("/", fixture("nfon_status_operational.html"), "text/html");
        pages.start();
        // From here on the variable hides the function fixture(), so the page has to be loaded
        // above.
        AppFixture fixture;
        fixture.addresses.setBase(Service::NfonStatus, QUrl(pages.url("")));
        DashboardApp& app = fixture.start();
        // 400 ms stay well below the delay of 700 ms, so a request by now would mean the check
        // started too early.
        QTest::qWait(400);
        QCOMPARE(pages.hits("/"), 0); // not before 700 ms
        QTRY_COMPARE(app.statusLights().nfon_status_var().get(), QStringLiteral("Operational"));
        QCOMPARE(pages.hits("/"), 1);
        app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        // Time for a request wrongly started by the button to reach the server; the count has to
        // stay at 1.
        QTest::qWait(300);
        QCOMPARE(pages.hits("/"), 1);
        // An unknown box changes nothing.
        app.statusLights().set_service_status(QStringLiteral("other"), QStringLiteral("x"),
                                              QStringLiteral("ok"));
        QCOMPARE(app.statusLights().nfon_status_var().get(), QStringLiteral("Operational"));
    }

    // Without a window the helper tells what to show: the texts in its own, the colours and logos
    // by signal, nothing for an unknown box.
    void aloneTellsWhatToShow() {
        // One server plays both the NFON status page and the NFON website, which have separate
        // addresses: the page comes from the first, the favicon from the second.
        TestServer nfon;
        nfon.serve("/", fixture("nfon_status_operational.html"), "text/html");
        nfon.serve("/favicon.ico", pngOfSize(16, 16), "image/png");
        nfon.start();
        TestServer aruba;
        aruba.on("/", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
        aruba.start();
        ServiceAddresses addresses;
        addresses.setBase(Service::NfonStatus, QUrl(nfon.url("")));
        addresses.setBase(Service::NfonWebsite, QUrl(nfon.url("")));
        addresses.setBase(Service::ArubaStatus, QUrl(aruba.url("")));
        HttpClient http;
        FakeClock clock;
        StatusLights lights(http, addresses, clock);
        // The spies have to exist before the loading starts, or early signals would be lost.
        QSignalSpy colours(&lights, &StatusLights::statusColorChanged);
        QSignalSpy logos(&lights, &StatusLights::logoChanged);
        const QByteArray printed = captureStdout([&] {
            lights.load_service_statuses();
            QTRY_COMPARE(colours.count(), 2);
        });
        QVERIFY2(printed.contains("Aruba EU2 Status: "), printed.constData());
        // Checked again outside the lambda, because a time-out in there does not end the test and
        // at() below must not run past the end.
        QCOMPARE(colours.count(), 2);
        // Each signal carries the name of the box first and its colour second. NFON reports before
        // Aruba.
        QCOMPARE(colours.at(0).at(0).toString(), QStringLiteral("nfon"));
        QCOMPARE(colours.at(0).at(1).value<QColor>(), QColor("#16A34A"));
        QCOMPARE(colours.at(1).at(0).toString(), QStringLiteral("aruba"));
        QCOMPARE(colours.at(1).at(1).value<QColor>(), QColor("#64748B"));
        QCOMPARE(lights.nfon_status_var().get(), QStringLiteral("Operational"));
        QCOMPARE(lights.aruba_status_var().get(), QStringLiteral("EU2: Verbindungsfehler"));

        lights.set_service_status(QStringLiteral("other"), QStringLiteral("x"), QStringLiteral("ok"));
        // Still 2: the unknown box sent no colour.
        QCOMPARE(colours.count(), 2);

        lights.load_service_status_logos();
        QTRY_COMPARE(logos.count(), 2);
        QCOMPARE(logos.at(0).at(0).toString(), QStringLiteral("nfon"));
        QCOMPARE(logos.at(0).at(1).value<QImage>().size(), QSize(16, 16));
        QCOMPARE(logos.at(1).at(0).toString(), QStringLiteral("aruba"));
        // No address is set for an Aruba logo; the picture is the helper's own. The null check
        // that follows keeps two empty pictures from passing as equal.
        QCOMPARE(logos.at(1).at(1).value<QImage>(), lights.aruba_logo_image());
        QVERIFY(!lights.aruba_logo_image().isNull());
    }

    void logosFitTheirBoxes_data() {
        QTest::addColumn<QByteArray>("favicon");
        QTest::addColumn<int>("faviconStatus");
        QTest::addColumn<QSize>("nfonShown");
        QTest::addColumn<QString>("nfonText");
        QTest::addColumn<QByteArray>("console");
        const QByteArray small = QByteArray::fromStdString(pngOfSize(16, 16));
        // The NFON logo may take 18 x 18 px: 64 x 64 is shrunk to that, while 16 x 16 in the next
        // row is not enlarged.
        QTest::newRow("large favicon shrunk") << QByteArray::fromStdString(pngOfSize(64, 64)) << 200
                                              << QSize(18, 18) << QString() << QByteArray();
        QTest::newRow("small favicon kept") << small << 200 << QSize(16, 16) << QString() << QByteArray();
        // The body is a valid PNG, so it is the status 404 alone that keeps the logo out. An empty
        // pixmap has the size 0 x 0.
        QTest::newRow("no favicon: the letter stays") << small << 404 << QSize(0, 0) << "N" << QByteArray();
        // Refused before the decoder would take 1.8 GB for it.
        QTest::newRow("favicon declaring 1.8 GB of text: the letter stays")
            << pngClaimingHugeText() << 200 << QSize(0, 0) << "N"
            << QByteArray("NFON Logo: Bilddaten unvollständig oder beschädigt\n");
    }
    // For the Aruba logo the height decides: at the full width of 62 it would be 38 high, too much
    // for 24, and at 24 high the width is 225 * 24 / 139 = 38.8, cut to 38.
    void logosFitTheirBoxes() {
        QFETCH(QByteArray, favicon);
        QFETCH(int, faviconStatus);
        QFETCH(QSize, nfonShown);
        QFETCH(QString, nfonText);
        QFETCH(QByteArray, console);
        TestServer website;
        const std::string png = favicon.toStdString();
        // Captured by copy, so the handler does not depend on the local variables here.
        website.on("/favicon.ico", [=](const httplib::Request&, httplib::Response& response) {
            response.status = faviconStatus;
            response.set_content(png, "image/png");
        });
        website.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::NfonWebsite, QUrl(website.url("")));
        DashboardApp& app = fixture.start();
        FooterBar& footer = app.footer();
        // The built-in Aruba picture of 225 x 139 fits 62 x 24 at 38 x 24 (sizes round down).
        const QByteArray printed =
            captureStdout([&] { QTRY_COMPARE(footer.aruba_logo_label()->pixmap().size(), QSize(38, 24)); });
        if (!console.isEmpty())
            QVERIFY2(printed.contains(console), printed.constData());
        // The wait was for the Aruba logo, which comes after NFON's, so the NFON box already has
        // its final content here.
        QCOMPARE(website.hits("/favicon.ico"), 1);
        QCOMPARE(footer.nfon_logo_label()->pixmap().size(), nfonShown);
        QCOMPARE(footer.nfon_logo_label()->text(), nfonText);
        // The frames keep their size whether a logo, a smaller one or only the letter is shown.
        QCOMPARE(footer.nfon_status_frame()->size(), QSize(110, 46));
        QCOMPARE(footer.aruba_status_frame()->size(), QSize(150, 46));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(StatusLightsTest)
#include "test_status_lights.moc"
