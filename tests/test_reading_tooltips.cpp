// SPDX-License-Identifier: MIT
// The tooltips of the header texts and the footer's status boxes against a local server: the time
// of the last good reading, why the attempt after it failed, since when a refresh runs; the shown
// texts and the console lines stay as they were.
#include "app/footer_bar.h"
#include "app/header_bar.h"
#include "app/live_info.h"
#include "app/status_lights.h"
#include "core/location_rules.h"
#include "core/service_addresses.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/fixture_text.h"
#include "support/test_server.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace {

using namespace std::chrono_literals;

// Sent with the body "kein json", so the header promises JSON while the body holds none.
const char* const JSON = "application/json";

// Fixed day, so that hour and minute alone tell one attempt from the next. The time needs two
// digits on both sides of the colon, as in "11:50"; a string that does not match the format gives
// an invalid QDateTime.
QDateTime at(const char* time) {
    return QDateTime::fromString(QStringLiteral("2026-12-21 ") + QLatin1String(time),
                                 QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What a pointer resting on the widget shows.
QString hoverText(QWidget* widget) {
    // The help event is what Qt sends for a resting pointer; sending it directly spares the test a
    // real pointer and the wait for the hover delay. sendEvent returns after the widget has
    // handled it, so the tooltip can be read in the next statement. A widget that shows none
    // yields an empty string.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// The row, its column, the header and the window take the new texts' widths.
void settleLayout() {
    // Handling one layout request can post another for the enclosing layout; the four rounds match
    // the four levels named above. Other kinds of posted events stay in the queue.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString lines(const QStringList& parts) {
    return parts.join(QLatin1Char('\n'));
}

// Second line of a tooltip after a failure: "11:50" and "Antwort unlesbar" give "Letzter Versuch
// 11:50 fehlgeschlagen: Antwort unlesbar". The cause is appended after arg(), so a percent sign in
// it could not be taken for a place marker.
QString failedAt(const char* time, const QString& cause) {
    return QStringLiteral("Letzter Versuch %1 fehlgeschlagen: ").arg(QLatin1String(time)) + cause;
}

// First tooltip line as long as no reading has succeeded; a good one replaces it with "Stand: "
// and its time.
const QString NOTHING_YET = QStringLiteral("Stand: noch keine Daten");
// Cause given for the weather and the NOTAM count while no place is known, whatever the server
// would have answered.
const QString NO_PLACE = QStringLiteral("ohne Standort nicht abrufbar");

// Points every live service and both status pages at base, the NOTAM source included.
void pointAt(AppFixture& fixture, const QUrl& base) {
    // One base serves these services, so the test server tells them apart by the request path.
    for (const Service service :
         {Service::Ipapi, Service::IpApi, Service::OpenMeteoForecast, Service::SwpcData, Service::NfonStatus})
        fixture.addresses.setBase(service, base);
    // The NFON page is served at "/" of the same base; a path of its own keeps the Aruba page
    // distinct, which then arrives as "/aruba/".
    fixture.addresses.setBase(Service::ArubaStatus, QUrl(base.toString() + QStringLiteral("/aruba")));
    Json config = Json::object();
    // The NOTAM source is set in the configuration, not in the service addresses. This writes the
    // config file, so call it before the app starts and before adding further settings to that
    // file.
    config["settings"]["notam_api_url"] =
        (base.toString() + QStringLiteral("/notam?lat={lat}")).toStdString();
    config["settings"]["notam_api_key_header"] = "X-API-Key";
    fixture.writeConfig(QByteArray::fromStdString(config.dump()));
    fixture.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("geheim"));
}

} // namespace

// Both tests run the app against a local server and a clock set by hand, so the times in the
// tooltips can be compared exactly. failureKinds goes through two rounds per row, first without a
// place, then with a chosen one. lastGoodReadingFailureAndRefresh takes one running app through
// good, failing and slow answers and back to a good reading.
class ReadingTooltipsTest : public QObject {
    Q_OBJECT
private slots:
    // Every service fails the same way: each text and box names the cause in its tooltip and
    // shows what it showed before; the console says what it said before.
    void failureKinds_data() {
        QTest::addColumn<QString>("mode");
        // 0 in the rows where no HTTP answer reaches the app.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");      // of the place, weather, Kp and the status boxes
        QTest::addColumn<QString>("notamCause"); // of the NOTAM count
        QTest::addColumn<QString>("boxCause");   // of the status boxes
        QTest::addColumn<QString>("printed");    // after "KP-Index NOAA: " and the others; empty: none
        // Tooltip and console use different words for the same failure: "abgelehnt" here,
        // "verweigert" in the printed column.
        const QString refused = QStringLiteral("Verbindung abgelehnt");
        QTest::newRow("nobody listening")
            << "refused" << 0 << refused << refused << refused << QStringLiteral("Verbindung verweigert");
        // The 0,3 s and the 300 ms both come from the cap of 300 that failureKinds sets for this
        // mode.
        const QString silent = QString::fromUtf8("Zeitüberschreitung (keine Antwort nach 0,3 s)");
        QTest::newRow("server never answers") << "silent" << 0 << silent << silent << silent
                                              << QString::fromUtf8("Zeitüberschreitung nach 300 ms");
        // For 503 the tooltip reads "HTTP 503: Dienst nicht verfügbar", while the console prints
        // just "HTTP-Status 503".
        for (const auto& [status, meaning] :
             {std::pair{404, "Seite nicht gefunden"}, std::pair{500, "Interner Serverfehler"},
              std::pair{503, "Dienst nicht verfügbar"}}) {
            const QString cause = QStringLiteral("HTTP %1: ").arg(status) + QString::fromUtf8(meaning);
            QTest::newRow(qPrintable(QStringLiteral("HTTP %1").arg(status)))
                << "status" << status << cause << cause << cause
                << QStringLiteral("HTTP-Status %1").arg(status);
        }
        // The one row where the NOTAM count has a cause of its own: its source is configured with
        // a key, so a 401 is put down to that key.
        QTest::newRow("key refused") << "status" << 401 << "HTTP 401: Anmeldung erforderlich"
                                     << QString::fromUtf8("HTTP 401: API-Schlüssel abgelehnt")
                                     << "HTTP 401: Anmeldung erforderlich"
                                     << "HTTP-Status 401";
        // The answer succeeds with 200 but its content is of no use. The status boxes search a
        // page for words instead of parsing JSON, hence their different cause. The empty last
        // column skips the console check.
        QTest::newRow("unreadable answers") << "unreadable" << 200 << "Antwort unlesbar"
                                            << "Antwort unlesbar"
                                            << "Seite nennt keinen bekannten Status" << QString();
        // The limit of 4194304 bytes is 4 MiB; the server sends 5 MiB, or 5242880 bytes.
        const QString large = QString::fromUtf8("Antwort zu groß");
        QTest::newRow("answers too large") << "oversized" << 200 << large << large << large
                                           << QString::fromUtf8("Antwort größer als 4194304 Bytes");
        // The top-level domain "invalid" is reserved and does not resolve, so the lookup fails
        // without depending on a real host.
        const QString unknown = QString::fromUtf8("Servername „name.invalid“ nicht gefunden");
        QTest::newRow("name not found")
            << "unknown host" << 0 << unknown << unknown << unknown
            << QString::fromUtf8("Host name.invalid konnte nicht gefunden werden");
    }
    void failureKinds() {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QString, cause);
        QFETCH(QString, notamCause);
        QFETCH(QString, boxCause);
        QFETCH(QString, printed);
        TestServer server;
        const std::string large(5 * 1024 * 1024, ' ');
        // One handler for every path, so that the services fail alike within a row.
        server.on(R"(/.*)", [mode, status, &large](const httplib::Request&, httplib::Response& response) {
            if (mode == QLatin1String("silent")) {
                // Well beyond the cap of 300 ms, so the app has given up before this handler
                // returns.
                std::this_thread::sleep_for(1000ms);
                return;
            }
            // Reached with a real status code: the silent mode has returned above, and the two
            // other rows with status 0 do not address this server.
            response.status = status;
            // Sent as it is: the test server would compress a text answer.
            if (mode == QLatin1String("oversized"))
                response.set_content(large, "application/octet-stream");
            else
                response.set_content("kein json", JSON);
        });
        server.start();
        AppFixture fixture;
        fixture.clock.fixedNow = at("11:50");
        if (mode == QLatin1String("silent"))
            fixture.http.capTimeouts(300);
        // For the refused and the unknown host rows the server runs but is left aside. The
        // addresses must be in place before start(), which sets off the first attempts.
        pointAt(fixture, mode == QLatin1String("refused")        ? closedLocalAddress()
                         : mode == QLatin1String("unknown host") ? QUrl(QStringLiteral("http://name.invalid"))
                                                                 : QUrl(server.url("")));
        const QString unreadable = QStringLiteral("unreadable");
        // The console text is complete once the lambda has returned, so it is checked after it. A
        // failed comparison inside leaves the lambda, not the test function, and the console check
        // still runs.
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            HeaderBar& header = app.header();
            FooterBar& footer = app.footer();
            LiveInfo& live = app.liveInfo();
            // Without a place the weather and the NOTAM count are not asked for.
            QTRY_COMPARE_WITH_TIMEOUT(hoverText(header.notam_label()),
                                      lines({NOTHING_YET, failedAt("11:50", NO_PLACE)}), 10000);
            // A text cut to fit its label has the whole text ahead of the reading in its tooltip,
            // so the widths must have settled before tooltips are compared exactly.
            settleLayout();
            // The place itself was looked up and failed for the row's cause, as did Kp, which
            // needs no place. The weather was held back for want of one.
            QCOMPARE(hoverText(header.location_label()), lines({NOTHING_YET, failedAt("11:50", cause)}));
            QCOMPARE(hoverText(header.weather_label()), lines({NOTHING_YET, failedAt("11:50", NO_PLACE)}));
            QCOMPARE(hoverText(header.kp_label()), lines({NOTHING_YET, failedAt("11:50", cause)}));
            QCOMPARE(live.location_var().get(), LOCATION_NOT_FOUND_TEXT);
            QCOMPARE(live.kp_var().get(), QString::fromUtf8("☀ KP-Index nicht verfügbar"));
            // A pointer on the box's text shows the box's tooltip.
            QTRY_COMPARE(hoverText(footer.aruba_status_label()),
                         lines({NOTHING_YET, failedAt("11:50", boxCause)}));
            // The NFON box is asked through its logo, the Aruba box through its text.
            QCOMPARE(hoverText(footer.nfon_logo_label()), lines({NOTHING_YET, failedAt("11:50", boxCause)}));
            // A page that arrived but names no status asks the user to check; the other rows count
            // as a failed connection, HTTP errors included.
            QCOMPARE(footer.nfon_status_label()->text(), mode == unreadable
                                                             ? QString::fromUtf8("Status prüfen")
                                                             : QStringLiteral("Verbindungsfehler"));
            QCOMPARE(footer.aruba_status_label()->text(), mode == unreadable
                                                              ? QString::fromUtf8("EU2: Status prüfen")
                                                              : QStringLiteral("EU2: Verbindungsfehler"));

            // With a place chosen, the weather and the NOTAM count fail for their own cause.
            fixture.clock.fixedNow = at("11:55");
            // Choosing a place sets off new attempts. The clock has moved on first, so 11:55 in a
            // tooltip proves that it stems from this round and not from 11:50.
            app.config().setManualLocation(locationRecord(QStringLiteral("Berlin"), QString(),
                                                          QStringLiteral("Deutschland"), 52.52, 13.405));
            QTRY_COMPARE_WITH_TIMEOUT(hoverText(header.notam_label()),
                                      lines({NOTHING_YET, failedAt("11:55", notamCause)}), 10000);
            settleLayout();
            // A chosen place is a good reading even while the server fails, so both the "noch
            // keine Daten" line and the failure line are gone.
            QCOMPARE(hoverText(header.location_label()), QStringLiteral("Stand: 11:55"));
            QCOMPARE(hoverText(header.weather_label()), lines({NOTHING_YET, failedAt("11:55", cause)}));
            QCOMPARE(hoverText(header.kp_label()), lines({NOTHING_YET, failedAt("11:55", cause)}));
            // The shown text is the same for every row; the cause appears in the tooltip alone.
            QCOMPARE(live.notam_var().get(), QStringLiteral("NOTAM 15 km: Verbindungsfehler"));
            QCOMPARE(live.weather_var().get(), QString::fromUtf8("Wetterdaten nicht verfügbar"));
        });
        // The console keeps its own words.
        if (!printed.isEmpty()) {
            // The closing line break makes sure that nothing follows the cause, as in "NFON
            // Status: HTTP-Status 503". In the 401 row the NOTAM line too has the plain status,
            // without a word about the key.
            for (const char* prefix :
                 {"KP-Index NOAA: ", "NFON Status: ", "Aruba EU2 Status: ", "NOTAM-Abfrage Fehler: "})
                QVERIFY2(output.contains(QByteArray(prefix) + printed.toUtf8() + '\n'), output.constData());
        }
    }

    // The time of the last good reading stays through a failure after it and a refresh that runs;
    // the next good reading takes the failure away.
    void lastGoodReadingFailureAndRefresh() {
        enum Mode { Good, Failing, Slow };
        // Written by the test and read on the server's thread, hence atomic. The handler holds its
        // own share, so the value lives as long as the handler does.
        auto mode = std::make_shared<std::atomic<int>>(Good);
        TestServer server;
        // Keyed by request path. Filled before the local AppFixture is declared, because that
        // variable is also called fixture and hides the member function used here.
        const std::map<std::string, std::string> pages = {
            {"/v1/forecast", fixture("openmeteo_forecast_ok.json")},
            {"/json/planetary_k_index_1m.json", fixture("swpc_kp_trailing_null.json")},
            {"/notam", fixture("notam_geojson.json")},
            {"/", fixture("nfon_status_operational.html")},
            {"/aruba/", fixture("aruba_status_eu2_operational.html")}};
        server.on(R"(/.*)", [mode, pages](const httplib::Request& request, httplib::Response& response) {
            if (*mode == Failing) {
                response.status = 503;
                return;
            }
            // Slow answers are good ones, held back long enough for the tooltips to be read while
            // the refresh runs.
            if (*mode == Slow)
                std::this_thread::sleep_for(1500ms);
            // request.path comes without the query, so the coordinates in the weather and NOTAM
            // requests do not matter for the lookup.
            const auto page = pages.find(request.path);
            if (page == pages.end())
                response.status = 404;
            else
                response.set_content(page->second, "text/html");
        });
        server.start();
        AppFixture fixture;
        fixture.clock.fixedNow = at("11:40");
        pointAt(fixture, QUrl(server.url("")));
        // A place too long for the row: its tooltip is the whole text, then the reading.
        Json config = fixture.configOnDisk();
        // 6 + 40 + 5 = 51 characters without a space.
        const QString city =
            QStringLiteral("Berlin") + QString(40, QLatin1Char('-')) + QStringLiteral("Mitte");
        // Added to the configuration read back from disk, so the NOTAM settings written by pointAt
        // stay.
        config["settings"]["manual_location"] =
            locationRecord(city, QString(), QStringLiteral("Deutschland"), 52.52, 13.405);
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        DashboardApp& app = fixture.start();
        // A fixed size, so that whether the place fits does not depend on the screen. The check of
        // shownText below confirms that it really was cut.
        app.rootWidget()->resize(1250, 850);
        HeaderBar& header = app.header();
        FooterBar& footer = app.footer();
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: 2 aktiv"));
        QTRY_COMPARE(footer.aruba_status_label()->text(), QStringLiteral("EU2 Operational"));
        settleLayout();
        const QString place = app.liveInfo().location_var().get();
        QVERIFY(header.location_label()->shownText() != place);
        QCOMPARE(hoverText(header.location_label()), place + QStringLiteral("\nStand: 11:40"));
        // The place is left out and checked on its own: its tooltip begins with the whole text,
        // and it does not fail along with the server.
        const QList<QWidget*> others = {header.weather_label(), header.kp_label(), header.notam_label(),
                                        footer.nfon_status_label(), footer.aruba_status_label()};
        for (QWidget* widget : others)
            QCOMPARE(hoverText(widget), QStringLiteral("Stand: 11:40"));

        *mode = Failing;
        fixture.clock.fixedNow = at("11:50");
        // The reading keeps its 11:40 although the attempt was made at 11:50; the two times stand
        // on separate lines.
        const QString failed = QStringLiteral("Stand: 11:40\n") +
                               failedAt("11:50", QString::fromUtf8("HTTP 503: Dienst nicht verfügbar"));
        // Two triggers: the button for the header's readings, the direct call for the status
        // boxes.
        app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        app.statusLights().load_service_statuses();
        QTRY_COMPARE(hoverText(footer.aruba_status_label()), failed);
        QTRY_COMPARE(hoverText(header.notam_label()), failed);
        settleLayout();
        for (QWidget* widget : others)
            QCOMPARE(hoverText(widget), failed);
        // The chosen place needs no request.
        QCOMPARE(hoverText(header.location_label()), place + QStringLiteral("\nStand: 11:50"));

        *mode = Slow;
        fixture.clock.fixedNow = at("11:52");
        app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        app.statusLights().load_service_statuses();
        settleLayout();
        // Compared at once, without QTRY: waiting would let the slow answers in and take the
        // refresh line away. The failure of 11:50 is still shown, as nothing newer has come in.
        for (QWidget* widget : others)
            QCOMPARE(hoverText(widget), failed + QStringLiteral("\nWird aktualisiert seit 11:52"));

        // Moved on while the requests are under way. The expected "Stand: 11:53" shows that a
        // reading carries the time it came in, not 11:52, when it was asked for.
        fixture.clock.fixedNow = at("11:53");
        QTRY_COMPARE_WITH_TIMEOUT(hoverText(header.notam_label()), QStringLiteral("Stand: 11:53"), 15000);
        QTRY_COMPARE(hoverText(footer.aruba_status_label()), QStringLiteral("Stand: 11:53"));
        settleLayout();
        for (QWidget* widget : others)
            QCOMPARE(hoverText(widget), QStringLiteral("Stand: 11:53"));
        // The time in the text is that of the measurement, in UTC, and not the clock's 11:53.
        QCOMPARE(app.liveInfo().kp_var().get(), QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)"));
    }

private:
    static std::string fixture(const char* name) {
        return fixtureText(QStringLiteral("live/") + QLatin1String(name));
    }
};

// The test shows widgets and tooltips, so it needs the main function that creates a QApplication.
QTEST_MAIN(ReadingTooltipsTest)
#include "test_reading_tooltips.moc"
