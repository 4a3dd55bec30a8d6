// SPDX-License-Identifier: MIT
#include "core/location_search_rules.h"
#include "support/fixture_text.h"

#include <QtTest>

// Checks the free functions behind the place search: one builds the request URL, one turns a reply
// body into places, one joins a single result into a line of text. Qt Test runs each slot once per
// row added by its _data function, and QFETCH takes the columns by name, so names and types must
// match on both sides. Results are compared for exact equality.
class TestLocationSearchRules : public QObject {
    Q_OBJECT

private slots:
    void searchUrl_data();
    void searchUrl();
    void places_data();
    void places();
    void line_data();
    void line();
};

void TestLocationSearchRules::searchUrl_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain name")
        << "https://geocoding-api.example"
        << "Berlin"
        << QByteArray("https://geocoding-api.example/v1/search?name=Berlin&count=10&language=de"
                      "&format=json");
    // This base ends in a slash and the one above does not, yet both give a single slash before
    // v1. The ö becomes its two UTF-8 bytes C3 B6, the blank %20.
    QTest::newRow("umlaut and blank as UTF-8")
        << "http://127.0.0.1:8080/" << QString::fromUtf8("Bad Tölz")
        << QByteArray(
               "http://127.0.0.1:8080/v1/search?name=Bad%20T%C3%B6lz&count=10&language=de&format=json");
    // Left unescaped, the & would start a second count parameter, the # would cut off the rest as
    // a fragment and the + may be read back as a blank. The base's own path, /mirror, has to
    // survive.
    QTest::newRow("query characters stay part of the name")
        << "http://127.0.0.1:8080/mirror"
        << "A&count=99+#x=y"
        << QByteArray(
               "http://127.0.0.1:8080/mirror/v1/search?name=A%26count%3D99%2B%23x%3Dy&count=10&language=de"
               "&format=json");
}

void TestLocationSearchRules::searchUrl() {
    QFETCH(QString, base);
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    const QUrl url = geocodingSearchUrl(base, name);
    QCOMPARE(url.toEncoded(), expected);
    // What a server reads back.
    QCOMPARE(QUrlQuery(url).queryItemValue("name", QUrl::FullyDecoded), name);
}

void TestLocationSearchRules::places_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("records"); // the records as compact JSON, one per line, joined by " "
    // The missing admin1 leaves no gap in the line but stays as an empty region in the record. The
    // key order is part of the expected text and is not alphabetical, so a Json type that sorts
    // its keys would fail.
    QTest::newRow("real answer, the 4th without admin1")
        << liveFixture("geocoding_berlin.json")
        << QStringList{"Berlin, Berlin, Deutschland", "Berlin, Schleswig-Holstein, Deutschland",
                       "Berlin, New Hampshire, Vereinigte Staaten", "Berlin, Vereinigte Staaten",
                       QString::fromUtf8("Berlín, Usulután, El Salvador")}
        << QString::fromUtf8(
               R"({"city":"Berlin","region":"Berlin","country":"Deutschland","lat":52.52437,"lon":13.41053} )"
               R"({"city":"Berlin","region":"Schleswig-Holstein","country":"Deutschland","lat":54.03333,"lon":10.45} )"
               R"({"city":"Berlin","region":"New Hampshire","country":"Vereinigte Staaten","lat":44.46867,)"
               R"("lon":-71.18508} )"
               R"({"city":"Berlin","region":"","country":"Vereinigte Staaten","lat":32.76101,"lon":-83.79163} )"
               R"({"city":"Berlín","region":"Usulután","country":"El Salvador","lat":13.5,"lon":-88.53333})");
    // The << chain works on the row from left to right, so the "" after the empty list fills the
    // records column and is not appended to the list.
    QTest::newRow("no results key") << liveFixture("geocoding_empty.json") << QStringList{} << "";
    QTest::newRow("results null") << QByteArray(R"({"results":null})") << QStringList{} << "";
    QTest::newRow("results an object")
        << QByteArray(R"({"results":{"name":"Berlin"}})") << QStringList{} << "";
    QTest::newRow("error object")
        << QByteArray(R"({"error":true,"reason":"Parameter count must be between 1 and 100."})")
        << QStringList{} << "";
    QTest::newRow("not JSON") << QByteArray("<html>rate limited</html>") << QStringList{} << "";
    // The entry has coordinates, so the nested name alone must rule it out. Recursion once per
    // level would risk exhausting the stack.
    QTest::newRow("nested a million levels deep")
        << QByteArray(R"({"results":[{"name":)" + deeplyNestedJson(1000000) +
                      R"(,"latitude":1,"longitude":2}]})")
        << QStringList{} << "";
    QTest::newRow("answer an array") << QByteArray(R"([{"name":"A","latitude":1,"longitude":2}])")
                                     << QStringList{} << "";
    // The integers 1 and 2 come back as 1.0 and 2.0, because the record holds coordinates as
    // floating-point numbers.
    QTest::newRow("only the name, trailing commas kept")
        << QByteArray(R"({"results":[{"name":"Nowhere","latitude":1,"longitude":2}]})")
        << QStringList{"Nowhere, "} << R"({"city":"Nowhere","region":"","country":"","lat":1.0,"lon":2.0})";
    // Only C remains of the five entries: a string, a null, a missing pair and the latitude "x"
    // are dropped, while C's coordinates given as text become the numbers 47.5 and 9.1.
    QTest::newRow("entries without coordinates or of another kind are not offered")
        << QByteArray(R"({"results":["Berlin",null,{"name":"A"},{"name":"B","latitude":"x","longitude":1},)"
                      R"({"name":"C","latitude":"47.5","longitude":"9.1","country":"Schweiz"}]})")
        << QStringList{"C, Schweiz"}
        << R"({"city":"C","region":"","country":"Schweiz","lat":47.5,"lon":9.1})";
}

void TestLocationSearchRules::places() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    QFETCH(QString, records);
    QStringList gotLines;
    QStringList gotRecords;
    for (const GeocodingPlace& place : geocodingPlaces(body)) {
        gotLines << place.line;
        gotRecords << QString::fromStdString(place.record.dump());
    }
    QCOMPARE(gotLines, lines);
    QCOMPARE(gotRecords.join(' '), records);
}

void TestLocationSearchRules::line_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all three") << R"({"name":"Köln","admin1":"Nordrhein-Westfalen","country":"Deutschland"})"
                               << QString::fromUtf8("Köln, Nordrhein-Westfalen, Deutschland");
    // A missing admin1 takes its separator with it, but the comma before the country is written
    // regardless, so {} gives just ", ".
    QTest::newRow("no country: trailing comma kept") << R"({"name":"Ort","admin1":"Land"})"
                                                     << "Ort, Land, ";
    QTest::newRow("nothing: one comma and blank left") << R"({})"
                                                       << ", ";
    QTest::newRow("numbers as their text") << R"({"name":12,"admin1":null,"country":"X"})"
                                           << "12, X";
}

void TestLocationSearchRules::line() {
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(geocodingResultLine(Json::parse(result.toStdString())), expected);
}

// This macro creates no application object, so the functions under test must do without one.
QTEST_APPLESS_MAIN(TestLocationSearchRules)
#include "test_location_search_rules.moc"
