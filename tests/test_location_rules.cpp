// SPDX-License-Identifier: MIT
#include "core/location_rules.h"
#include "support/fixture_text.h"

#include <QtTest>

namespace {

// Compares records as compact JSON text, so the order of the keys and the form of the numbers
// count too: 52.0 is not 52. No record gives an empty string, which cannot be confused with a
// dumped one.
QString dumped(const std::optional<Json>& record) {
    return record ? QString::fromStdString(record->dump()) : QString();
}

} // namespace

// Works through tables: each slot takes the rows of its _data partner and compares a single call
// with the expected text. Answers are given as bytes, so no server is needed.
class TestLocationRules : public QObject {
    Q_OBJECT

private slots:
    void ipapi_data();
    void ipapi();
    void ipApi_data();
    void ipApi();
    void manualLocation_data();
    void manualLocation();
    void place_data();
    void place();
    void text_data();
    void text();
    void commaRuns_data();
    void commaRuns();
};

// The rows separate two kinds of gap. Missing or unusable coordinates reject the whole answer,
// while missing names are filled in: the city with "Unbekannter Ort", region and country with
// empty texts.
void TestLocationRules::ipapi_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // the record as compact JSON; empty: ask the next service
    QTest::newRow("real answer") << liveFixture("ipapi_ok.json")
                                 << R"({"city":"Frankfurt am Main","region":"Hesse","country":"Germany",)"
                                    R"("lat":50.1155,"lon":8.6842})";
    QTest::newRow("rate limited, no coordinates") << liveFixture("ipapi_ratelimited.json") << "";
    QTest::newRow("free tier texts instead of coordinates")
        << QByteArray(R"({"city":"Berlin","latitude":"Sign up to access","longitude":"Sign up to access"})")
        << "";
    // Numbers written as text are accepted, blanks around them included: " 54.32 " is stored as
    // the number 54.32.
    QTest::newRow("coordinates as numeric texts")
        << QByteArray(R"({"city":"Kiel","latitude":" 54.32 ","longitude":"10.13"})")
        << R"({"city":"Kiel","region":"","country":"","lat":54.32,"lon":10.13})";
    // Whole numbers are stored as floating point, so 52 is dumped as 52.0.
    QTest::newRow("whole-number coordinates")
        << QByteArray(R"({"latitude":52,"longitude":13})")
        << R"({"city":"Unbekannter Ort","region":"","country":"","lat":52.0,"lon":13.0})";
    QTest::newRow("null latitude") << QByteArray(R"({"city":"X","latitude":null,"longitude":8.6})") << "";
    QTest::newRow("longitude missing") << QByteArray(R"({"city":"X","latitude":50.1})") << "";
    // Null, an array and an object stand in for the three names. None is turned into text; each
    // field takes its default, and the good coordinates still make it a record.
    QTest::newRow("null and container fields take their defaults")
        << QByteArray(
               R"({"city":null,"region":[[1]],"country_name":{"a":1},"latitude":1.5,"longitude":-2.25})")
        << R"({"city":"Unbekannter Ort","region":"","country":"","lat":1.5,"lon":-2.25})";
    QTest::newRow("empty city")
        << QByteArray(R"({"city":"  ","latitude":1.5,"longitude":2.5})")
        << R"({"city":"Unbekannter Ort","region":"","country":"","lat":1.5,"lon":2.5})";
    QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << "";
    QTest::newRow("empty body") << QByteArray() << "";
    // City nesting aside, the coordinates are valid, so it is the depth that leads to the
    // rejection. The parser has to give up in an orderly way instead of exhausting the stack.
    QTest::newRow("nested a million levels deep")
        << QByteArray(R"({"city":)" + deeplyNestedJson(1000000) + R"(,"latitude":1.5,"longitude":2.5})")
        << "";
    QTest::newRow("array") << QByteArray(R"([{"latitude":1,"longitude":2}])") << "";
    QTest::newRow("truncated JSON") << QByteArray(R"({"latitude":50.1,"longitude":8.)") << "";
    // "inf" can be read as a floating-point number but is no place on earth, so a successful
    // conversion alone is not enough.
    QTest::newRow("infinite coordinate text") << QByteArray(R"({"latitude":"inf","longitude":8})") << "";
    // A boolean must not be taken for the number 1.
    QTest::newRow("boolean coordinate") << QByteArray(R"({"latitude":true,"longitude":8})") << "";
}

void TestLocationRules::ipapi() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(dumped(locationFromIpapi(body)), expected);
}

// Unlike ipapi, this service states its success in the answer, and coordinates without that word
// do not count.
void TestLocationRules::ipApi_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("real answer") << liveFixture("ip-api_ok.json")
                                 << R"({"city":"Munich","region":"Bavaria","country":"Germany",)"
                                    R"("lat":48.1374,"lon":11.5755})";
    QTest::newRow("status fail") << QByteArray(
                                        R"({"status":"fail","message":"private range","query":"10.0.0.1"})")
                                 << "";
    // The coordinates are good here and in the next row. Only the status differs from "success",
    // and its comparison is case-sensitive.
    QTest::newRow("no status") << QByteArray(R"({"lat":48.1,"lon":11.5})") << "";
    QTest::newRow("status in capitals") << QByteArray(R"({"status":"SUCCESS","lat":48.1,"lon":11.5})") << "";
    QTest::newRow("success without city or region")
        << QByteArray(R"({"status":"success","country":"Austria","lat":48.2,"lon":16.37})")
        << R"({"city":"Unbekannter Ort","region":"","country":"Austria","lat":48.2,"lon":16.37})";
    QTest::newRow("success without coordinates") << QByteArray(R"({"status":"success","city":"Wien"})") << "";
    // The length is given because the bytes begin with a zero, where a plain C string would end:
    // two bytes, a blank and seven letters make 10.
    QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10) << "";
}

void TestLocationRules::ipApi() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(dumped(locationFromIpApi(body)), expected);
}

// Only a record with content counts as a manual place. Null, an empty record and a text all mean
// that the place is to be found automatically.
void TestLocationRules::manualLocation_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("manual");
    QTest::newRow("record") << R"({"city":"Berlin","lat":52.52,"lon":13.405})" << true;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("empty record") << "{}" << false;
    QTest::newRow("text auto") << R"("auto")" << false;
}

void TestLocationRules::manualLocation() {
    QFETCH(QString, setting);
    QFETCH(bool, manual);
    QCOMPARE(isManualLocation(Json::parse(setting.toStdString())), manual);
}

void TestLocationRules::place_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("expected"); // "city|region|country|lat|lon"; empty: no place
    QTest::newRow("full record")
        << R"({"city":"Berlin","region":"Berlin","country":"Deutschland","lat":52.52,)"
           R"("lon":13.405})"
        << "Berlin|Berlin|Deutschland|52.52|13.405";
    // Texts may be missing and become empty, but both coordinates are required, as the rows with
    // null and "ost" show.
    QTest::newRow("texts missing") << R"({"lat":1,"lon":2})"
                                   << "|||1|2";
    QTest::newRow("coordinates as texts") << R"({"city":"A","lat":"48.5","lon":"-9.25"})"
                                          << "A|||48.5|-9.25";
    QTest::newRow("latitude null") << R"({"city":"A","lat":null,"lon":2})"
                                   << "";
    QTest::newRow("longitude no number") << R"({"city":"A","lat":1,"lon":"ost"})"
                                         << "";
    QTest::newRow("no record") << R"(["Berlin"])"
                               << "";
}

void TestLocationRules::place() {
    QFETCH(QString, record);
    QFETCH(QString, expected);
    const std::optional<Place> place = placeFromLocationRecord(Json::parse(record.toStdString()));
    // QString::number writes up to six significant digits and no trailing zeros, so 1.0 appears as
    // "1" and 13.405 in full. Expected values have to stay within that precision.
    const QString got = place ? QStringList{place->city, place->region, place->country,
                                            QString::number(place->lat), QString::number(place->lon)}
                                    .join('|')
                              : QString();
    QCOMPARE(got, expected);
}

void TestLocationRules::text_data() {
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all three") << "Frankfurt am Main"
                               << "Hesse"
                               << "Germany" << QString::fromUtf8("📍 Frankfurt am Main, Hesse, Germany");
    QTest::newRow("empty region") << "Berlin"
                                  << ""
                                  << "Deutschland" << QString::fromUtf8("📍 Berlin, Deutschland");
    QTest::newRow("empty region and country") << "Berlin"
                                              << ""
                                              << "" << QString::fromUtf8("📍 Berlin");
    // An empty city keeps its comma at the front, whereas an empty region vanishes together with
    // its comma and an empty end is cut off.
    QTest::newRow("empty city") << ""
                                << "Bayern"
                                << "Deutschland" << QString::fromUtf8("📍 , Bayern, Deutschland");
    // Nothing is left but the pin, without the blank that otherwise follows it.
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << QString::fromUtf8("📍");
    // Commas and blanks at the end go even when they come from the country's own text: "Staat, "
    // ends as "Staat".
    QTest::newRow("country ending in a comma and blank")
        << "Ort"
        << "Land"
        << "Staat, " << QString::fromUtf8("📍 Ort, Land, Staat");
}

void TestLocationRules::text() {
    QFETCH(QString, city);
    QFETCH(QString, region);
    QFETCH(QString, country);
    QFETCH(QString, expected);
    QCOMPARE(locationText(city, region, country), expected);
}

// Commas with nothing but white space between them shrink to one, and what follows the last of
// them stays. In "Berlin, , Deutschland" the blank before "Deutschland" survives, while "a, ,\t,
// ,b" has none there and becomes "a,b".
void TestLocationRules::commaRuns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one empty part") << "Berlin, , Deutschland"
                                    << "Berlin, Deutschland";
    QTest::newRow("a long run in one") << "a, ,\t, ,b"
                                       << "a,b";
    QTest::newRow("commas without blanks") << "a,,,b"
                                           << "a,b";
    // Runs at the ends are shortened but not removed: the ", , " after the "a" becomes ", ", and
    // the single comma in front stays.
    QTest::newRow("ends kept") << ", a, , "
                               << ", a, ";
    QTest::newRow("separate commas untouched") << "a, b, c"
                                               << "a, b, c";
    // Tabs and line breaks count as white space just like blanks.
    QTest::newRow("line break between commas") << "a,\n,b"
                                               << "a,b";
}

void TestLocationRules::commaRuns() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(collapseCommaRuns(text), expected);
}

// No application object is created, since the functions under test work on values alone and need
// neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestLocationRules)
#include "test_location_rules.moc"
