// SPDX-License-Identifier: MIT
#include "core/weather_rules.h"
#include "support/files.h"

#include <QtTest>

namespace {

// The macro must expand to a string literal, because it is joined with "/live/" at compile time.
// The name is appended as Latin-1, so fixture names should stay plain ASCII.
QByteArray fixture(const char* name) {
    return readFile(QStringLiteral(TEST_FIXTURES_DIR "/live/") + QLatin1String(name));
}

// Valid JSON nested far deeper than any service answers; copying such a value would overflow the
// stack.
QByteArray deeplyNested(int depth) {
    // Returns 2 * depth bytes: a depth of 3 gives [[[]]].
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Each test slot has a partner ending in _data. Qt Test runs the partner once to fill a table,
// then calls the test once per row, where QFETCH reads the columns. The name and type in QFETCH
// must match those in addColumn, and the functions must stay private slots to be found and run.
class TestWeatherRules : public QObject {
    Q_OBJECT

private slots:
    void description_data();
    void description();
    void forecast_data();
    void forecast();
    void text_data();
    void text();
    void searchUrl_data();
    void searchUrl();
};

// The codes are wrapped in qint64 because a streamed value must have exactly the type of its
// column; a bare int literal would not match.
void TestWeatherRules::description_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << "Klar";
    QTest::newRow("1") << qint64(1) << QString::fromUtf8("Überwiegend klar");
    QTest::newRow("2") << qint64(2) << QString::fromUtf8("Teilweise bewölkt");
    QTest::newRow("3") << qint64(3) << "Bedeckt";
    QTest::newRow("45") << qint64(45) << "Nebel";
    QTest::newRow("48") << qint64(48) << "Nebel mit Reif";
    QTest::newRow("51") << qint64(51) << "Leichter Nieselregen";
    QTest::newRow("53") << qint64(53) << "Nieselregen";
    QTest::newRow("55") << qint64(55) << "Starker Nieselregen";
    QTest::newRow("61") << qint64(61) << "Leichter Regen";
    QTest::newRow("63") << qint64(63) << "Regen";
    QTest::newRow("65") << qint64(65) << "Starker Regen";
    QTest::newRow("71") << qint64(71) << "Leichter Schneefall";
    QTest::newRow("73") << qint64(73) << "Schneefall";
    QTest::newRow("75") << qint64(75) << "Starker Schneefall";
    QTest::newRow("80") << qint64(80) << "Regenschauer";
    QTest::newRow("81") << qint64(81) << QString::fromUtf8("Kräftige Regenschauer");
    QTest::newRow("82") << qint64(82) << "Starke Regenschauer";
    QTest::newRow("95") << qint64(95) << "Gewitter";
    QTest::newRow("96") << qint64(96) << "Gewitter mit Hagel";
    QTest::newRow("99") << qint64(99) << "Starkes Gewitter mit Hagel";
    // A code without an entry must give the fallback text, even when it lies between known codes,
    // as 85 does between 82 and 95.
    QTest::newRow("85 is not in the table") << qint64(85) << "Unbekannt";
    QTest::newRow("missing code") << qint64(-1) << "Unbekannt";
}

void TestWeatherRules::description() {
    QFETCH(qint64, code);
    QFETCH(QString, expected);
    QCOMPARE(weather_description(code), expected);
}

void TestWeatherRules::forecast_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("expected"); // the query, commas decoded
    QTest::addColumn<QString>("path");
    // Shared tail of every expected query. In the rows below, + binds tighter than <<, so the tail
    // is joined to the coordinates before the value is streamed.
    const QString current =
        "&current=temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m&timezone=auto";
    QTest::newRow("place of the ipapi answer")
        << "https://api.open-meteo.example" << 50.1155 << 8.6842
        << "latitude=50.1155&longitude=8.6842" + current << "/v1/forecast";
    // A whole number keeps one decimal, so -33.0 is sent as -33.0 and not as -33. The slash that
    // ends the base must not be doubled in the path.
    QTest::newRow("negative and whole numbers")
        << "http://127.0.0.1:9/" << -33.0 << -70.65 << "latitude=-33.0&longitude=-70.65" + current
        << "/v1/forecast";
    // Default formatting would turn 0.00001 into 1e-05, so this row demands plain decimals. It
    // also checks that a path in the base stays in front of /v1/forecast.
    QTest::newRow("small value without exponent")
        << "http://127.0.0.1:9/prefix" << 0.00001 << 13.405 << "latitude=0.00001&longitude=13.405" + current
        << "/prefix/v1/forecast";
}

void TestWeatherRules::forecast() {
    QFETCH(QString, base);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, expected);
    QFETCH(QString, path);
    const QUrl url = forecastUrl(base, lat, lon);
    QCOMPARE(url.path(), path);
    // Commas may arrive raw or as %2C, and both pass; the rest of the encoded query must match
    // exactly, including the order of the parameters.
    QCOMPARE(QString::fromLatin1(url.query(QUrl::FullyEncoded).toLatin1()).replace("%2C", ","), expected);
    const QUrlQuery query(url);
    // Checks that the field list is one parameter value, whichever way its commas were encoded.
    QCOMPARE(query.queryItemValue("current", QUrl::FullyDecoded),
             "temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m");
}

void TestWeatherRules::text_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // empty: "Wetterdaten nicht verfügbar"
    QTest::newRow("real answer") << fixture("openmeteo_forecast_ok.json")
                                 << QString::fromUtf8("🌡 11.4 °C | Bedeckt | 💧 62 % | Wind 14.8 km/h");
    // The trailing zeros in 18.0 and 5.50 must survive, which they would not if the numbers were
    // read as doubles and formatted again.
    QTest::newRow("numbers kept as sent")
        << QByteArray(R"({"current":{"temperature_2m":18.0,"relative_humidity_2m":70,"weather_code":0,)"
                      R"("wind_speed_10m":5.50}})")
        << QString::fromUtf8("🌡 18.0 °C | Klar | 💧 70 % | Wind 5.50 km/h");
    QTest::newRow("negative, exponent and integer forms")
        << QByteArray(R"({"current":{"temperature_2m":-0.5,"relative_humidity_2m":1e2,"weather_code":95,)"
                      R"("wind_speed_10m":0}})")
        << QString::fromUtf8("🌡 -0.5 °C | Gewitter | 💧 1e2 % | Wind 0 km/h");
    // An answer without readings still gives a text, with a question mark for each number; the
    // error object further down gives none, though it lacks "current" too.
    QTest::newRow("no current") << QByteArray(R"({"latitude":52.52,"longitude":13.42})")
                                << QString::fromUtf8("🌡 ? °C | Unbekannt | 💧 ? % | Wind ? km/h");
    QTest::newRow("current null") << QByteArray(R"({"current":null})")
                                  << QString::fromUtf8("🌡 ? °C | Unbekannt | 💧 ? % | Wind ? km/h");
    // Null, an array and an absent key all count as no reading. The wind speed is the absent one
    // here.
    QTest::newRow("code not in the table, null values")
        << QByteArray(R"({"current":{"temperature_2m":null,"relative_humidity_2m":[1],"weather_code":85}})")
        << QString::fromUtf8("🌡 ? °C | Unbekannt | 💧 ? % | Wind ? km/h");
    // 61.0 is looked up as code 61, and a reading sent as the string "7" is shown without its
    // quotes.
    QTest::newRow("code written as 61.0")
        << QByteArray(R"({"current":{"weather_code":61.0,"temperature_2m":"7"}})")
        << QString::fromUtf8("🌡 7 °C | Leichter Regen | 💧 ? % | Wind ? km/h");
    // Strings are accepted for readings but not for the code: "3" must not become "Bedeckt".
    QTest::newRow("code as text is no code")
        << QByteArray(R"({"current":{"weather_code":"3"}})")
        << QString::fromUtf8("🌡 ? °C | Unbekannt | 💧 ? % | Wind ? km/h");
    // The number texts and the code have to come from the same object. Showing 1.50 together with
    // "Bedeckt" would mix the two.
    QTest::newRow("duplicate current: the last wins, with its own texts")
        << QByteArray(
               R"({"current":{"temperature_2m":1.50},"current":{"temperature_2m":2.0,"weather_code":3}})")
        << QString::fromUtf8("🌡 2.0 °C | Bedeckt | 💧 ? % | Wind ? km/h");
    // The number has to be looked up inside "current"; a search of the whole body for the key
    // would meet 9.90 first.
    QTest::newRow("same keys elsewhere do not leak in")
        << QByteArray(R"({"hourly":{"temperature_2m":[9.90]},"current":{"temperature_2m":10}})")
        << QString::fromUtf8("🌡 10 °C | Unbekannt | 💧 ? % | Wind ? km/h");
    QTest::newRow("error object")
        << QByteArray(R"({"error":true,"reason":"Latitude must be in range of -90 to 90°."})") << "";
    // Null counts as no readings, but any other non-object such as this array rejects the whole
    // answer.
    QTest::newRow("current not an object") << QByteArray(R"({"current":[11.4,62]})") << "";
    QTest::newRow("answer an array") << QByteArray(R"([{"current":{}}])") << "";
    QTest::newRow("html") << QByteArray("<!DOCTYPE html><html><body>Too Many Requests</body></html>") << "";
    QTest::newRow("empty body") << QByteArray() << "";
    // The code beside the nested value is valid, yet the whole body is refused rather than shown
    // with a question mark for the temperature.
    QTest::newRow("nested a million levels deep")
        << QByteArray(R"({"current":{"temperature_2m":)" + deeplyNested(1000000) + R"(,"weather_code":3}})")
        << "";
    QTest::newRow("truncated") << QByteArray(R"({"current":{"temperature_2m":11.)") << "";
}

void TestWeatherRules::text() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const std::optional<QString> text = weatherText(body);
    if (expected.isEmpty()) {
        // An empty expectation means no value at all, so a returned empty string would fail too.
        // On failure the message shows the unexpected text.
        QVERIFY2(!text, qPrintable(text.value_or(QString())));
        return;
    }
    // Has to come before the dereference: QVERIFY leaves the function on failure, so an empty
    // optional is never read.
    QVERIFY(text);
    QCOMPARE(*text, expected);
}

void TestWeatherRules::searchUrl_data() {
    QTest::addColumn<QString>("currentCity");
    QTest::addColumn<QString>("manualCity");
    QTest::addColumn<QString>("expected");
    // The current city wins over the manual one, and its ü is encoded as the two UTF-8 bytes C3
    // BC.
    QTest::newRow("current city") << QString::fromUtf8("München") << "Berlin"
                                  << "https://search.example/search?q=Wetter%20M%C3%BCnchen";
    QTest::newRow("manual city when no current one")
        << ""
        << "Bad Homburg"
        << "https://search.example/search?q=Wetter%20Bad%20Homburg";
    // A city of blanks counts as none. With no city left the place itself becomes "Wetter", which
    // is why the word appears twice.
    QTest::newRow("neither") << " "
                             << ""
                             << "https://search.example/search?q=Wetter%20Wetter";
    // Left raw, & would start a new parameter and # a fragment, cutting the search short after the
    // A.
    QTest::newRow("query characters encoded") << "A&B#C"
                                              << ""
                                              << "https://search.example/search?q=Wetter%20A%26B%23C";
}

void TestWeatherRules::searchUrl() {
    QFETCH(QString, currentCity);
    QFETCH(QString, manualCity);
    QFETCH(QString, expected);
    // Chains the choice of place and the building of the address, so each row covers both.
    QCOMPARE(weatherSearchUrl("https://search.example", weatherSearchPlace(currentCity, manualCity)),
             expected);
}

// Runs the tests without creating an application object, so the functions under test must not
// depend on one.
QTEST_APPLESS_MAIN(TestWeatherRules)
#include "test_weather_rules.moc"
