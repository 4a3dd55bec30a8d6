// SPDX-License-Identifier: MIT
// What the settings dialog shows of the configuration and what it stores for its fields.
#include "core/settings_rules.h"

#include <QTest>

namespace {
// Each data row hands its JSON over as raw bytes, so a row has to hold a complete JSON document of
// its own.
Json settingsFrom(const char* text) {
    return Json::parse(text);
}
} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. QFETCH
// finds a column by its name and type, so a renamed or retyped column has to change in both slots.
class SettingsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void locationText_data() {
        // The values of a row must follow the order of these columns. The settings are wrapped in
        // QByteArray because Qt Test stores a bare string literal as a QString.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("currentCity");
        QTest::addColumn<QString>("text");
        QTest::newRow("manual place, all parts")
            << QByteArray(
                   R"({"manual_location": {"city": "Berlin", "region": "Berlin", "country": "Deutschland"}})")
            << "Hamburg"
            << "Manuell: Berlin, Berlin, Deutschland";
        // Parts are trimmed before joining, and a part that is then empty takes its comma with it:
        // " Celle ", "  " and "Deutschland" give "Celle, Deutschland".
        QTest::newRow("manual place, blank region left out")
            << QByteArray(
                   R"({"manual_location": {"city": " Celle ", "region": "  ", "country": "Deutschland"}})")
            << ""
            << "Manuell: Celle, Deutschland";
        // Coordinates never reach the text, even when the country is the only name.
        QTest::newRow("manual place with only a country")
            << QByteArray(R"({"manual_location": {"country": "Österreich", "lat": 47.5, "lon": 14.5}})") << ""
            << "Manuell: Österreich";
        QTest::newRow("a nested value names no place")
            << QByteArray(R"({"manual_location": {"city": {"name": "Berlin"}, "country": "Deutschland"}})")
            << ""
            << "Manuell: Deutschland";
        // Coordinates alone do not make a manual place: the blank city leaves no name, so the
        // current city is shown.
        QTest::newRow("manual record without names: the current city")
            << QByteArray(R"({"manual_location": {"city": " ", "lat": 1, "lon": 2}})") << "Kassel"
            << "Aktuell: Kassel";
        QTest::newRow("automatic with a known city")
            << QByteArray(R"({"manual_location": null})") << "Frankfurt am Main"
            << "Aktuell: Frankfurt am Main";
        QTest::newRow("manual place that is no record")
            << QByteArray(R"({"manual_location": "Berlin"})") << ""
            << "Automatische Standortermittlung";
        // A current city of spaces counts as unknown.
        QTest::newRow("automatic, nothing known yet") << QByteArray("{}") << "  "
                                                      << "Automatische Standortermittlung";
    }
    void locationText() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, currentCity);
        QFETCH(QString, text);
        QCOMPARE(locationSettingsText(settingsFrom(settings.constData()), currentCity), text);
    }

    void startTab_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("webcams");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("mode");
        QTest::newRow("missing: Start")
            << QByteArray("{}") << true << QStringList{"Start", "Projekte", "📷 Webcams"} << "Start"
            << "last";
        QTest::newRow("fixed on a tab")
            << QByteArray(R"({"startup_tab": "Projekte", "startup_tab_mode": "fixed"})") << true
            << QStringList{"Start", "Projekte", "📷 Webcams"} << "Projekte"
            << "fixed";
        QTest::newRow("the webcam tab") << QByteArray(R"({"startup_tab": "📷 Webcams"})") << true
                                        << QStringList{"Start", "Projekte", "📷 Webcams"} << "📷 Webcams"
                                        << "last";
        // The mode is read regardless of case and surrounding spaces, so " FIXED " gives "fixed".
        // It stays so even though the tab falls back to the first one.
        QTest::newRow("webcam tab without its page: the first")
            << QByteArray(R"({"startup_tab": "📷 Webcams", "startup_tab_mode": " FIXED "})") << false
            << QStringList{"Start", "Projekte"} << "Start"
            << "fixed";
        // An unknown mode is shown as "last".
        QTest::newRow("a deleted tab: the first")
            << QByteArray(R"({"startup_tab": "Archiv", "startup_tab_mode": "sometimes"})") << true
            << QStringList{"Start", "Projekte", "📷 Webcams"} << "Start"
            << "last";
    }
    void startTab() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, webcams);
        QFETCH(QStringList, available);
        QFETCH(QString, shown);
        QFETCH(QString, mode);
        // The expected lists keep the order of the tabs here, where sorting by name would put
        // Projekte first. The webcam tab is no entry of the configuration; it is appended when
        // webcams is true.
        Json config = Json::parse(R"({"tabs": {"Start": [], "Projekte": []}})");
        config["settings"] = settingsFrom(settings.constData());
        QCOMPARE(availableStartTabs(config, webcams), available);
        // A failed QCOMPARE leaves the slot, so available equals the computed list from here on.
        QCOMPARE(startTabShown(config["settings"], available), shown);
        QCOMPARE(startModeShown(config["settings"]), mode);
    }

    void storedTexts() {
        QCOMPARE(startModeToStore(" fixed "), QStringLiteral("fixed"));
        QCOMPARE(startModeToStore("last"), QStringLiteral("last"));
        // Storing trims but is strict about case, unlike reading: "Fixed" becomes "last".
        QCOMPARE(startModeToStore("Fixed"), QStringLiteral("last"));
        QCOMPARE(startModeToStore(""), QStringLiteral("last"));
        QCOMPARE(dashboardNameToStore("  Leitstelle Nord "), QStringLiteral("Leitstelle Nord"));
        QCOMPARE(dashboardNameToStore(" \t "), QStringLiteral("Orvantis"));
        QCOMPARE(dashboardNameShown(Json::object()), QStringLiteral("Orvantis"));
        // Only a missing name gets the default; one stored as empty is shown empty.
        QCOMPARE(dashboardNameShown(Json::parse(R"({"dashboard_name": ""})")), QString());
        QCOMPARE(notamHeaderToStore(" X-API-Key "), QStringLiteral("X-API-Key"));
        QCOMPARE(notamHeaderToStore("   "), QStringLiteral("Authorization"));
    }
};

QTEST_MAIN(SettingsRulesTest)
#include "test_settings_rules.moc"
