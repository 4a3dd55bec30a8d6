// SPDX-License-Identifier: MIT
// The live information of the header against a local server: place, weather, Kp index and NOTAM
// count, the refresh, the links and the location dialog.
#include "app/header_bar.h"
#include "app/live_info.h"
#include "core/service_addresses.h"
#include "dialogs/location_dialog.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/dialog_driver.h"
#include "support/fixture_text.h"
#include "support/readable_color.h"
#include "support/test_server.h"
#include "ui/clickable_label.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// The path goes under "live/", so tests give the bare file name. In most tests a local AppFixture
// named fixture hides this function from its declaration on, so files have to be read above that
// line.
std::string fixture(const char* name) {
    return fixtureText(QStringLiteral("live/") + QString::fromLatin1(name));
}

// WindowText is the palette role a QLabel draws its text with, so this gives the colour after any
// adaptation to the header, not the one first asked for.
QColor textColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// The label shows its text as written, tags and all: one line as wide as the whole text.
bool showsLiterally(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QSize hint = label->sizeHint();
    // Both halves count. Taken as rich text, a "<br>" would make the hint at least two lines high,
    // and swallowed tags would leave it narrower than the raw string measured here.
    return hint.height() < 2 * metrics.height() && hint.width() >= metrics.horizontalAdvance(label->text());
}

// Being a constant at namespace scope, it can be used in the server handlers without a capture,
// even in a lambda with empty brackets.
const char* const JSON = "application/json";
// A stored manual place with an empty region: it shows as "📍 Berlin, Deutschland", without a gap
// between the commas. Tests use it when they need a place without asking an IP service.
const char* const BERLIN =
    "{\"settings\": {\"manual_location\": {\"city\": \"Berlin\", \"region\": \"\", \"country\": "
    "\"Deutschland\", \"lat\": 52.52, \"lon\": 13.405}}}";

// Every live service on one local server; each test says what the paths answer.
struct LiveServer {
    TestServer server;
    // Has to run before fixture.start(), because starting the app sets off the first live run,
    // which would otherwise go to the addresses the fixture came with.
    void pointAt(AppFixture& fixture) {
        // With one base for all services, only the path tells them apart. The Kp request to
        // "/json/planetary_k_index_1m.json" is counted apart from the place requests to "/json/".
        for (const Service service :
             {Service::Ipapi, Service::IpApi, Service::OpenMeteoForecast, Service::OpenMeteoGeocoding,
              Service::SwpcData, Service::SwpcProducts, Service::WebSearch, Service::NotamPortal})
            fixture.addresses.setBase(service, QUrl(server.url("")));
    }
};

} // namespace

// Each test slot builds its own AppFixture, so no configuration, key or prompt carries over. Where
// a slot has a partner ending in _data, Qt Test runs it once per row. Answers arrive while the
// event loop runs, so a test first waits with a QTRY macro for a text that marks the run's
// progress and then compares the rest directly.
class LiveInfoTest : public QObject {
    Q_OBJECT
private slots:
    void runShowsPlaceWeatherAndKp() {
        LiveServer live;
        live.server.serve("/json/", fixture("ipapi_ok.json"), JSON);
        live.server.serve("/v1/forecast", fixture("openmeteo_forecast_ok.json"), JSON);
        live.server.serve("/json/planetary_k_index_1m.json", fixture("swpc_kp_trailing_null.json"), JSON);
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        DashboardApp& app = fixture.start();
        LiveInfo& info = app.liveInfo();

        // Only the Kp text is waited for. The place and the weather are compared at once after it,
        // so the test also relies on both being set by the time the Kp value shows.
        QTRY_COMPARE(info.kp_var().get(), QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)"));
        QCOMPARE(info.location_var().get(), QString::fromUtf8("📍 Frankfurt am Main, Hesse, Germany"));
        QCOMPARE(info.weather_var().get(),
                 QString::fromUtf8("🌡 11.4 °C | Bedeckt | 💧 62 % | Wind 14.8 km/h"));
        QCOMPARE(info.current_city(), QStringLiteral("Frankfurt am Main"));
        // An unset coordinate turns into 0 and fails the comparison, instead of an empty optional
        // being dereferenced.
        QCOMPARE(info.current_lat().value_or(0), 50.1155);
        QCOMPARE(info.current_lon().value_or(0), 8.6842);
        // The pale yellow of 4 reads in a darker shade on the light default header.
        QCOMPARE(textColor(app.header().kp_label()), shownOn("#DDE3EA", "#EAB308"));
        // The forecast query: the keys in their order, the place as plain decimals.
        const QString target =
            QUrl::fromPercentEncoding(QByteArray::fromStdString(live.server.target("/v1/forecast")));
        // The target was percent-decoded before, so this holds whether the commas go out plain or
        // as %2C. Order and spelling of the keys are compared exactly.
        QCOMPARE(target,
                 QStringLiteral("/v1/forecast?latitude=50.1155&longitude=8.6842&current=temperature_2m,"
                                "relative_humidity_2m,weather_code,wind_speed_10m&timezone=auto"));
        // Only the presence of an agent text is checked; its wording is left open.
        QVERIFY(!live.server.agent("/json/").empty());

        // A new header colour is the Kp text's new background; the colour of the value stays.
        app.config().setHeaderColor("#1E3A8A");
        // No waiting here: the header has to be recoloured by the time setHeaderColor returns.
        QCOMPARE(app.header().kp_label()->palette().color(QPalette::Window), QColor("#1E3A8A"));
        // On the dark blue the yellow is expected unchanged, so the shade used on the light header
        // must not have replaced the value's own colour.
        QCOMPARE(textColor(app.header().kp_label()), QColor("#EAB308"));
    }

    // Names and values from the services are texts, never markup for the labels.
    void serviceTextsShownAsWritten() {
        LiveServer live;
        // The city holds a "<br>" so that a label reading markup would grow to two lines, which
        // showsLiterally notices by the height.
        live.server.serve("/json/",
                          R"({"city":"<b>Ort</b><br>Zeile","region":"<h1>Land</h1>","country_name":"X",)"
                          R"("latitude":50.1,"longitude":8.6})",
                          JSON);
        // The temperature comes as a JSON text instead of a number, and so does the Kp value
        // below. Both are expected to pass through to the labels unchanged, tags included.
        live.server.serve("/v1/forecast",
                          R"({"current":{"temperature_2m":"<i>11</i><br>","relative_humidity_2m":62,)"
                          R"("weather_code":3,"wind_speed_10m":14.8}})",
                          JSON);
        live.server.serve("/json/planetary_k_index_1m.json",
                          R"([{"time_tag":"2026-05-10T21:05:00","kp_index":"<u>3</u><br>"}])", JSON);
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        DashboardApp& app = fixture.start();
        LiveInfo& info = app.liveInfo();
        QTRY_COMPARE(info.kp_var().get(), QString::fromUtf8("☀ KP-Index: <u>3</u><br> (21:05 UTC)"));
        QCOMPARE(info.location_var().get(), QString::fromUtf8("📍 <b>Ort</b><br>Zeile, <h1>Land</h1>, X"));
        QCOMPARE(info.weather_var().get(),
                 QString::fromUtf8("🌡 <i>11</i><br> °C | Bedeckt | 💧 62 % | Wind 14.8 km/h"));
        // The variables above hold the right strings either way; only the widgets show whether a
        // label reads them as markup. The name passed to QVERIFY2 tells which label failed.
        for (const char* name : {"location_label", "weather_label", "kp_label"}) {
            const auto* label = app.rootWidget()->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label);
            QVERIFY2(showsLiterally(label), name);
        }
    }

    // The last column tells how far the search went: 0 requests with a manual place, 1 when ipapi
    // gave a place, 2 when IP-API had to be asked as well.
    void placeSources_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("ipapiStatus");
        QTest::addColumn<QString>("ipapiBody");
        QTest::addColumn<int>("ipApiStatus");
        QTest::addColumn<QString>("ipApiBody");
        QTest::addColumn<int>("forecastStatus");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("ipServiceHits");
        const QString ipapiOk = QString::fromStdString(fixture("ipapi_ok.json"));
        const QString ipApiOk = QString::fromStdString(fixture("ip-api_ok.json"));
        // The rate-limit body holds no usable coordinates, and that is what leads to the second
        // service. The status alone would not, as the row with 403 and a good body shows.
        QTest::newRow("ipapi rate-limited: IP-API")
            << QByteArray("{}") << 429 << QString::fromStdString(fixture("ipapi_ratelimited.json")) << 200
            << ipApiOk << 200 << QString::fromUtf8("📍 Munich, Bavaria, Germany") << 2;
        // Two different ways to be useless: "<html>" is no JSON, and the second answer is JSON
        // whose status says "fail". Both services are asked, hence 2 hits and no place.
        QTest::newRow("neither answers usefully")
            << QByteArray("{}") << 200 << "<html>" << 200 << "{\"status\": \"fail\"}" << 200
            << QString::fromUtf8("📍 Standort nicht ermittelbar") << 2;
        // The empty bodies are never delivered, since the expected count of IP requests is 0.
        QTest::newRow("manual place: no IP service asked")
            << QByteArray(BERLIN) << 200 << QString() << 200 << QString() << 200
            << QString::fromUtf8("📍 Berlin, Deutschland") << 0;
        // The answers are read whatever their HTTP status.
        QTest::newRow("ipapi place behind an error status")
            << QByteArray("{}") << 403 << ipapiOk << 200 << ipApiOk << 200
            << QString::fromUtf8("📍 Frankfurt am Main, Hesse, Germany") << 1;
        // "{}" arrives with 200 but has no coordinates, so a good status does not make it an
        // answer and the next service is asked.
        QTest::newRow("IP-API place behind an error status")
            << QByteArray("{}") << 200 << "{}" << 503 << ipApiOk << 200
            << QString::fromUtf8("📍 Munich, Bavaria, Germany") << 2;
        // The forecast body is complete in spite of the 500, and the test below expects its values
        // on the label, not the failure text.
        QTest::newRow("weather behind an error status")
            << QByteArray(BERLIN) << 200 << QString() << 200 << QString() << 500
            << QString::fromUtf8("📍 Berlin, Deutschland") << 0;
    }
    void placeSources() {
        QFETCH(QByteArray, config);
        QFETCH(int, ipapiStatus);
        QFETCH(QString, ipapiBody);
        QFETCH(int, ipApiStatus);
        QFETCH(QString, ipApiBody);
        QFETCH(int, forecastStatus);
        QFETCH(QString, location);
        QFETCH(int, ipServiceHits);
        // Both IP services answer on "/json/": the first request goes to ipapi, the second to IP-API.
        LiveServer live;
        // httplib calls handlers on its worker threads, so the counter is atomic. An atomic cannot
        // be copied into the lambda, so the handler holds it through a shared pointer.
        auto asked = std::make_shared<std::atomic<int>>(0);
        const std::string first = ipapiBody.toStdString();
        const std::string second = ipApiBody.toStdString();
        live.server.on("/json/", [=](const httplib::Request&, httplib::Response& response) {
            // The increment returns the old value: the first request sees 0 and gets the ipapi
            // answer, every later one gets the IP-API answer. This depends on the app asking the
            // two one after the other.
            if ((*asked)++ == 0) {
                response.status = ipapiStatus;
                response.set_content(first, JSON);
            } else {
                response.status = ipApiStatus;
                response.set_content(second, JSON);
            }
        });
        const std::string forecast = fixture("openmeteo_forecast_ok.json");
        live.server.on("/v1/forecast", [=](const httplib::Request&, httplib::Response& response) {
            response.status = forecastStatus;
            response.set_content(forecast, JSON);
        });
        // A failing Kp service gives all rows the same final text to wait for, whatever became of
        // place and weather.
        live.server.status("/json/planetary_k_index_1m.json", 503, "");
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        // The configuration has to be on disk before the app starts, or the first run would not
        // know the manual place.
        fixture.writeConfig(config);
        DashboardApp& app = fixture.start();
        LiveInfo& info = app.liveInfo();
        QTRY_COMPARE(info.kp_var().get(), QString::fromUtf8("☀ KP-Index nicht verfügbar"));
        QCOMPARE(info.location_var().get(), location);
        QCOMPARE(live.server.hits("/json/"), ipServiceHits);
        // Without a place the weather keeps its text and is never asked for.
        const bool found = !location.contains(QStringLiteral("nicht ermittelbar"));
        // "Wetter wird geladen ..." is the text from before any answer. It differs from
        // "Wetterdaten nicht verfügbar", which stands for a query that was made and failed.
        QCOMPARE(info.weather_var().get(),
                 found ? QString::fromUtf8("🌡 11.4 °C | Bedeckt | 💧 62 % | Wind 14.8 km/h")
                       : QStringLiteral("Wetter wird geladen ..."));
        QCOMPARE(live.server.hits("/v1/forecast"), found ? 1 : 0);
    }

    void failuresShowNeutralTexts() {
        LiveServer live;
        // The place has to succeed here: without one no forecast would be requested, and the
        // weather would keep its loading text instead of showing the failure.
        live.server.serve("/json/", fixture("ipapi_ok.json"), JSON);
        live.server.serve("/v1/forecast", "kein json", JSON);
        live.server.status("/json/planetary_k_index_1m.json", 500, "");
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        // The capture covers the whole run, because the failure is printed while the event loop
        // turns. A failed check inside the lambda leaves only the lambda; Qt Test records the
        // failure, and the lines after the capture still run.
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            QTRY_COMPARE(app.liveInfo().kp_var().get(), QString::fromUtf8("☀ KP-Index nicht verfügbar"));
            QCOMPARE(app.liveInfo().weather_var().get(), QString::fromUtf8("Wetterdaten nicht verfügbar"));
            // On the light default header the near-black is expected as it is, without a change of
            // shade.
            QCOMPARE(textColor(app.header().kp_label()), QColor("#111827"));
        });
        // The label shows only a neutral text, so the cause has to reach standard output, behind
        // this prefix.
        QVERIFY2(output.contains("KP-Index NOAA: "), output.constData());
    }

    // The failure's near-black would vanish on a dark header; it follows a recolouring both ways.
    void kpFailureReadsOnADarkHeader() {
        LiveServer live;
        live.server.status("/json/planetary_k_index_1m.json", 500, "");
        live.server.start();
        AppFixture fixture;
        // The dark colour is in place from the start, so the first check covers the colour chosen
        // when the failure arrives, not one corrected by a later recolouring.
        fixture.writeConfig("{\"settings\": {\"header_color\": \"#1E3A8A\"}}");
        live.pointAt(fixture);
        DashboardApp& app = fixture.start();
        QTRY_COMPARE(app.liveInfo().kp_var().get(), QString::fromUtf8("☀ KP-Index nicht verfügbar"));
        QCOMPARE(textColor(app.header().kp_label()), shownOn("#1E3A8A", "#111827"));
        // Guards the line above: if shownOn gave the near-black back unchanged, that comparison
        // could still pass, while this one demands a lighter shade.
        QVERIFY(textColor(app.header().kp_label()).lightness() > QColor("#111827").lightness());
        app.config().setHeaderColor("#DDE3EA");
        // Back on a light header exactly #111827 returns. The shade therefore has to be worked out
        // anew from the original colour each time, not from the lightened one shown before.
        QCOMPARE(textColor(app.header().kp_label()), QColor("#111827"));
        app.config().setHeaderColor("#0F172A");
        QCOMPARE(textColor(app.header().kp_label()), shownOn("#0F172A", "#111827"));
    }

    // The rows fix how header name and key become what is sent: "Authorization" in any case gets
    // "Bearer " before a bare key, a key that already names its scheme stays as it is, and another
    // header carries the key alone.
    void notamCountWithKeyHeader_data() {
        QTest::addColumn<QString>("keyHeader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentHeader");
        QTest::addColumn<QString>("sentValue");
        QTest::newRow("authorization in lower case") << "authorization"
                                                     << "geheim"
                                                     << "Authorization"
                                                     << "Bearer geheim";
        QTest::newRow("basic kept") << "Authorization"
                                    << "Basic YWJj"
                                    << "Authorization"
                                    << "Basic YWJj";
        QTest::newRow("own header") << "X-API-Key"
                                    << "geheim"
                                    << "X-API-Key"
                                    << "geheim";
    }
    void notamCountWithKeyHeader() {
        QFETCH(QString, keyHeader);
        QFETCH(QString, key);
        QFETCH(QString, sentHeader);
        QFETCH(QString, sentValue);
        LiveServer live;
        live.server.serve("/v1/forecast", fixture("openmeteo_forecast_ok.json"), JSON);
        live.server.serve("/json/planetary_k_index_1m.json", fixture("swpc_kp_trailing_null.json"), JSON);
        live.server.serve("/notam", fixture("notam_geojson.json"), JSON);
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        Json config = Json::parse(BERLIN);
        // The three placeholders cover a number format and two plain values; the request they must
        // produce is compared below.
        config["settings"]["notam_api_url"] =
            live.server.url("/notam?lat={lat:.4f}&lon={lon}&r={radius_km}").toStdString();
        // The configuration holds only the name of the header. The key itself goes into the
        // credential store, separate from the settings file.
        config["settings"]["notam_api_key_header"] = keyHeader.toStdString();
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        fixture.credentials.write(QStringLiteral("notam_api_key"), key);
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            // The NOTAM text is what to wait for here: once the count shows, the request has been
            // answered, and its target and headers can be read from the server.
            QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: 2 aktiv"));
            QVERIFY(app.header().notam_label()->isVisible());
            QCOMPARE(textColor(app.header().notam_label()), shownOn("#DDE3EA", "#FF6B6B"));
        });
        // {lat:.4f} pads 52.52 to 52.5200, {lon} writes 13.405 without padding, and {radius_km}
        // gives 15.0 with its decimal, although the label says "15 km".
        QCOMPARE(QString::fromStdString(live.server.target("/notam")),
                 QStringLiteral("/notam?lat=52.5200&lon=13.405&r=15.0"));
        const httplib::Headers headers = live.server.headers("/notam");
        // httplib compares header names without regard to case, so this finds the header however
        // it was spelled. The value is compared exactly, including the "Bearer " in front.
        const auto sent = headers.find(sentHeader.toStdString());
        QVERIFY(sent != headers.end());
        QCOMPARE(QString::fromStdString(sent->second), sentValue);
        // The key is never printed.
        QVERIFY(!output.contains(key.toUtf8()));
    }

    // The key goes only where the user pointed the source: a redirect on the same server is
    // followed, one to another server fails before anything is sent there.
    void notamKeyStaysWithItsServer_data() {
        QTest::addColumn<bool>("toOtherServer");
        QTest::addColumn<QString>("text");
        QTest::newRow("redirect on the same server") << false << QStringLiteral("NOTAM 15 km: 2 aktiv");
        QTest::newRow("redirect to another server")
            << true << QStringLiteral("NOTAM 15 km: Verbindungsfehler");
    }
    void notamKeyStaysWithItsServer() {
        QFETCH(bool, toOtherServer);
        QFETCH(QString, text);
        TestServer other;
        // The other server offers the same valid answer. Were the redirect followed there, the
        // label would read "2 aktiv" and a hit would be counted, so both checks below would
        // notice.
        other.serve("/notam", fixture("notam_geojson.json"), JSON);
        other.start();
        LiveServer live;
        live.server.serve("/v1/forecast", fixture("openmeteo_forecast_ok.json"), JSON);
        live.server.serve("/json/planetary_k_index_1m.json", fixture("swpc_kp_trailing_null.json"), JSON);
        live.server.serve("/notam", fixture("notam_geojson.json"), JSON);
        // One row redirects to a full address on the other server, the other to a bare path, which
        // stays on the server that sent it.
        live.server.redirect("/moved", toOtherServer ? other.url("/notam").toStdString() : "/notam");
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        Json config = Json::parse(BERLIN);
        config["settings"]["notam_api_url"] = live.server.url("/moved?lat={lat}").toStdString();
        // With a header other than Authorization the key goes out without a prefix and can be
        // compared as it stands.
        config["settings"]["notam_api_key_header"] = "X-API-Key";
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        fixture.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("geheim-4711"));
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            QTRY_COMPARE(app.liveInfo().notam_var().get(), text);
        });
        // Holds in both rows: not even a request without the key may reach the other server.
        QCOMPARE(other.hits("/notam"), 0);
        // The hit on "/notam" proves that the redirect within the server was really followed and
        // the count did not come from "/moved".
        QCOMPARE(live.server.hits("/notam"), toOtherServer ? 0 : 1);
        if (!toOtherServer) {
            const httplib::Headers headers = live.server.headers("/notam");
            const auto sent = headers.find("X-API-Key");
            QVERIFY(sent != headers.end());
            QCOMPARE(QString::fromStdString(sent->second), QStringLiteral("geheim-4711"));
        } else {
            // The refused redirect is reported on standard output as a failed query, and the last
            // check makes sure that this report does not contain the key.
            QVERIFY2(output.contains("NOTAM-Abfrage Fehler: "), output.constData());
        }
        QVERIFY(!output.contains("geheim-4711"));
    }

    void notamStatesWithoutAQuery_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        // A source is set, but there is neither a manual place nor a service that could give one.
        // The label then names the missing place instead of querying without coordinates.
        QTest::newRow("no place yet")
            << QByteArray("{\"settings\": {\"notam_api_url\": \"http://127.0.0.1:9/n\"}}")
            << QStringLiteral("NOTAM 15 km: Standort fehlt") << true;
        // Here it is the other way round: the place is known but no NOTAM address is set, so the
        // text stays empty and the label hidden.
        QTest::newRow("no source: never shown") << QByteArray(BERLIN) << QString() << false;
    }
    void notamStatesWithoutAQuery() {
        QFETCH(QByteArray, config);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        AppFixture fixture;
        fixture.writeConfig(config);
        DashboardApp& app = fixture.start();
        // The run ends with its NOTAM step; the closed service ports make it quick.
        QTRY_VERIFY(app.liveInfo().kp_var().get() == QString::fromUtf8("☀ KP-Index nicht verfügbar"));
        QTRY_COMPARE(app.liveInfo().notam_var().get(), text);
        QCOMPARE(app.header().notam_label()->isVisible(), shown);
        // Whether the label shows depends on a configured source, not on the status. Even an
        // active count set by hand must not bring up the label in the row without a source.
        app.liveInfo().set_notam_status(QStringLiteral("active"), QStringLiteral("NOTAM 15 km: 3 aktiv"));
        QCOMPARE(app.header().notam_label()->isVisible(), shown);
    }

    void refreshShowsUpdatingTexts() {
        AppFixture fixture;
        fixture.writeConfig("{\"settings\": {\"notam_api_url\": \"http://127.0.0.1:9/n\"}}");
        DashboardApp& app = fixture.start();
        // The first run has to be through before the click; otherwise its last texts could arrive
        // late and overwrite the updating ones.
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: Standort fehlt"));
        // click() runs the connected slots before it returns. The four updating texts are compared
        // without a wait, so the event loop cannot replace them with results in between.
        app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        QCOMPARE(app.liveInfo().location_var().get(), QStringLiteral("Standort wird aktualisiert ..."));
        QCOMPARE(app.liveInfo().weather_var().get(), QStringLiteral("Wetter wird aktualisiert ..."));
        QCOMPARE(app.liveInfo().kp_var().get(), QStringLiteral("KP-Index wird aktualisiert ..."));
        QCOMPARE(app.liveInfo().notam_var().get(), QString::fromUtf8("NOTAM 15 km: wird geprüft ..."));
        // The checking grey would vanish on the light default header: it reads darker there.
        QCOMPARE(textColor(app.header().notam_label()), shownOn("#DDE3EA", "#CBD5E1"));
        QTRY_COMPARE(app.liveInfo().location_var().get(), QString::fromUtf8("📍 Standort nicht ermittelbar"));
    }

    // A click starts a new run whose place wins, even when an older run answers later; the periodic
    // tick leaves a run in flight alone.
    void newerRunWinsOverAnOlderOne() {
        LiveServer live;
        auto asked = std::make_shared<std::atomic<int>>(0);
        const std::string frankfurt = fixture("ipapi_ok.json");
        const std::string munich = fixture("ip-api_ok.json");
        live.server.on("/json/", [=](const httplib::Request&, httplib::Response& response) {
            // Requests are numbered over both runs: 0 is the first run's ipapi, 1 the second run's
            // ipapi and 2 its IP-API. That works because the click comes only after request 0 has
            // arrived.
            const int number = (*asked)++;
            if (number == 0) {
                // The first run's ipapi answer comes late.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                response.set_content(frankfurt, JSON);
            } else {
                // The second run: ipapi has nothing usable, IP-API knows Munich.
                response.set_content(number == 1 ? std::string("{}") : munich, JSON);
            }
        });
        live.server.status("/v1/forecast", 503, "");
        live.server.status("/json/planetary_k_index_1m.json", 503, "");
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        DashboardApp& app = fixture.start();
        LiveInfo& info = app.liveInfo();
        // Waiting for the hit makes sure that the slow answer belongs to the first run. Clicking
        // earlier could give number 0 to the second run and turn the test around.
        QTRY_COMPARE(live.server.hits("/json/"), 1);
        info.auto_refresh_live_data();
        // The text still says "ermittelt", the wording of the first run, and no second request was
        // counted: the tick did not start anything.
        QCOMPARE(info.location_var().get(), QStringLiteral("Standort wird ermittelt ..."));
        QCOMPARE(live.server.hits("/json/"), 1);

        app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"))->click();
        QTRY_COMPARE(info.location_var().get(), QString::fromUtf8("📍 Munich, Bavaria, Germany"));
        // The first run's late answer arrives and is dropped.
        QTest::qWait(1000);
        QCOMPARE(info.location_var().get(), QString::fromUtf8("📍 Munich, Bavaria, Germany"));
        // The stored city is checked besides the label, since a stale answer could change one
        // without the other.
        QCOMPARE(info.current_city(), QStringLiteral("Munich"));
    }

    // The addresses are paths on the local server. The weather search contains the city of the
    // manual place, with its blank sent as %20.
    void linksOpenTheirPages_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("url");
        QTest::newRow("weather") << "weather_label"
                                 << "/search?q=Wetter%20Berlin";
        QTest::newRow("kp") << "kp_label"
                            << "/products/planetary-k-index";
        QTest::newRow("notam") << "notam_label"
                               << "/";
    }
    void linksOpenTheirPages() {
        QFETCH(QString, label);
        QFETCH(QString, url);
        // The server is never started: the links only need its address, and no page is fetched.
        LiveServer live;
        AppFixture fixture;
        live.pointAt(fixture);
        Json config = Json::parse(BERLIN);
        // The NOTAM label needs a configured source to be visible, and so clickable, although
        // nothing has to answer at this address.
        config["settings"]["notam_api_url"] = "http://127.0.0.1:9/n";
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        DashboardApp& app = fixture.start();
        auto* target = app.rootWidget()->findChild<ClickableLabel*>(label);
        QVERIFY(target);
        // There is no wait between start and click, so the city for the weather search has to come
        // from the stored place and not from a finished run.
        QTest::mouseClick(target, Qt::LeftButton);
        // The fixture's platform records the address instead of opening a browser. The list has
        // exactly one entry, so one click opens one page.
        QCOMPARE(fixture.platform.openedUrls, QStringList{live.server.url(url.toStdString())});
        // From here on opening fails. The list of prompts then holds a single title, which also
        // shows that the successful click before raised none.
        fixture.platform.launchSucceeds = false;
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(fixture.prompts.titles(),
                 QStringList{QStringLiteral("Browser konnte nicht geöffnet werden")});
    }

    void locationDialogChoosesAPlace() {
        LiveServer live;
        // Only the exact name "Berlin" gets results. The text typed below has blanks around it, so
        // the search finds something only if they are removed before the request.
        live.server.on("/v1/search", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_param_value("name") == "Berlin"
                                     ? fixture("geocoding_berlin.json")
                                     : fixture("geocoding_empty.json"),
                                 JSON);
        });
        live.server.start();
        AppFixture fixture;
        live.pointAt(fixture);
        DashboardApp& app = fixture.start();

        // Set as the last step of the callback. If the dialog never appeared, or a check in there
        // failed and left the lambda early, it stays false and the test fails.
        bool checked = false;
        // Has to be registered before the dialog is opened: open_location_dialog returns only when
        // the dialog is finished, as the check right after that call requires.
        whenShown<LocationDialog>([&](LocationDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Ort ändern"));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("search_edit"));
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("results_list"));
            auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("apply_button"));
            // Nothing chosen yet.
            apply->click();
            QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("Keine Auswahl"));
            QCOMPARE(fixture.prompts.asked.last().text, QStringLiteral("Bitte einen Ort auswählen."));
            QTest::keyClicks(field, QStringLiteral("Nirgendwo"));
            // Return in the field starts the search here and the button does so further down, so
            // both ways are covered. The interim line has to be there at once, before any answer.
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Suche läuft ..."));
            QTRY_COMPARE(list->item(0)->text(), QStringLiteral("Keine Ergebnisse gefunden"));
            field->clear();
            QTest::keyClicks(field, QStringLiteral("  Berlin "));
            dialog->findChild<QPushButton*>(QStringLiteral("search_button"))->click();
            QTRY_COMPARE(list->count(), 5);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Berlin, Berlin, Deutschland"));
            // This result has no region, and its text shows no empty part between the commas. It
            // is the one chosen, so the stored region is expected to be empty.
            QCOMPARE(list->item(3)->text(), QStringLiteral("Berlin, Vereinigte Staaten"));
            list->setCurrentRow(3);
            apply->click();
            checked = true;
        });
        app.liveInfo().open_location_dialog();
        QVERIFY(checked);
        // Read back from the file, so the choice was really saved and not only kept in memory.
        const Json stored = fixture.configOnDisk()["settings"]["manual_location"];
        QCOMPARE(jtext(stored["city"]), QStringLiteral("Berlin"));
        QCOMPARE(jtext(stored["region"]), QString());
        QCOMPARE(jtext(stored["country"]), QStringLiteral("Vereinigte Staaten"));
        // The coordinates have to be stored as JSON numbers, not as texts.
        QVERIFY(stored["lat"].is_number() && stored["lon"].is_number());
        // Choosing a place starts a refresh with it.
        QTRY_COMPARE(app.liveInfo().location_var().get(), QString::fromUtf8("📍 Berlin, Vereinigte Staaten"));
    }

    void locationDialogAutomaticAndCancel_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("manualKept");
        QTest::newRow("automatic") << "automatic_button" << false;
        QTest::newRow("cancel") << "cancel_button" << true;
    }
    void locationDialogAutomaticAndCancel() {
        QFETCH(QString, button);
        QFETCH(bool, manualKept);
        AppFixture fixture;
        fixture.writeConfig(BERLIN);
        DashboardApp& app = fixture.start();
        // The first run's place has to be shown before the dialog opens, so that the text at the
        // end can tell whether a refresh was started.
        QTRY_COMPARE(app.liveInfo().location_var().get(), QString::fromUtf8("📍 Berlin, Deutschland"));
        // Saves made during start are taken as the base, and only those caused by the dialog
        // count.
        const int saves = app.config().saveCount();
        whenShown<LocationDialog>(
            [&](LocationDialog* dialog) { dialog->findChild<QPushButton*>(button)->click(); });
        app.liveInfo().open_location_dialog();
        // Going back to automatic leaves no record under manual_location, while cancel leaves
        // Berlin there.
        QCOMPARE(fixture.configOnDisk()["settings"]["manual_location"].is_object(), manualKept);
        // Automatic saves exactly once, and cancel does not write the file at all.
        QCOMPARE(app.config().saveCount(), saves + (manualKept ? 0 : 1));
        // Cancel starts no refresh; going back to automatic does.
        QCOMPARE(app.liveInfo().location_var().get(), manualKept
                                                          ? QString::fromUtf8("📍 Berlin, Deutschland")
                                                          : QStringLiteral("Standort wird aktualisiert ..."));
    }
};

// Creates the QApplication that the widgets need. The moc file is included below it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LiveInfoTest)
#include "test_live_info.moc"
