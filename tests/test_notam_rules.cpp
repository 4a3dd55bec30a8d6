// SPDX-License-Identifier: MIT
#include "core/notam_rules.h"
#include "support/fixture_text.h"

#include <QtTest>

namespace {

// The place of the fixtures.
constexpr double LAT = 52.52;
// Both coordinates print in their shortest form as 52.52 and 13.405, which is how the expected
// addresses below spell them. Most distance rows keep this longitude and change only the latitude,
// so the distance follows from the latitude alone.
constexpr double LON = 13.405;

} // namespace

// Table-driven tests of the NOTAM rules. Qt Test calls the slot ending in _data first and then
// runs the slot of the same name once per row. QFETCH looks columns up by name and type at run
// time, so a renamed or retyped column has to change in both slots; the compiler does not notice a
// mismatch.
class TestNotamRules : public QObject {
    Q_OBJECT

private slots:
    void effectiveSource_data();
    void effectiveSource();
    void keyHeader_data();
    void keyHeader();
    void urlTemplate_data();
    void urlTemplate();
    void haversine_data();
    void haversine();
    void items_data();
    void items();
    void hits_data();
    void hits();
    void status_data();
    void status();
    void precheck_data();
    void precheck();
    void colors_data();
    void colors();
};

void TestNotamRules::effectiveSource_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("header");
    QTest::newRow("setting wins, trimmed") << "  https://notam.example/a  "
                                           << "https://env.example/b"
                                           << "https://notam.example/a"
                                           << "https://notam.example/a";
    // Blanks and tabs alone do not count as a setting, so the environment is used, and its
    // trailing line break is trimmed as well.
    QTest::newRow("blank setting: environment, trimmed") << " \t "
                                                         << " https://env.example/b\n"
                                                         << "https://env.example/b"
                                                         << "https://env.example/b";
    // With nothing set the two functions part: the plain value stays empty, while the header name
    // becomes "Authorization".
    QTest::newRow("both empty: header name falls back") << ""
                                                        << ""
                                                        << ""
                                                        << "Authorization";
    QTest::newRow("header name of blanks falls back") << " "
                                                      << "  "
                                                      << ""
                                                      << "Authorization";
}

// Each row sends the same pair through both functions, which shows that the header name follows
// the same precedence and trimming and differs only in its fallback.
void TestNotamRules::effectiveSource() {
    QFETCH(QString, setting);
    QFETCH(QString, environment);
    QFETCH(QString, value);
    QFETCH(QString, header);
    QCOMPARE(effectiveNotamSetting(setting, environment), value);
    QCOMPARE(effectiveNotamKeyHeader(setting, environment), header);
}

void TestNotamRules::keyHeader_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // empty: no header
    QTest::addColumn<bool>("refused");
    QTest::newRow("Authorization gets Bearer") << "Authorization"
                                               << "abc123" << QByteArray("Bearer abc123") << false;
    // The header name is compared without regard to case when deciding on the Bearer prefix.
    QTest::newRow("authorization in lower case") << "authorization"
                                                 << "abc123" << QByteArray("Bearer abc123") << false;
    // A key that already starts with a scheme word and a blank goes out as it is; a prefix would
    // make it "Bearer Basic ...".
    QTest::newRow("Basic key kept") << "Authorization"
                                    << "Basic dXNlcjpwdw==" << QByteArray("Basic dXNlcjpwdw==") << false;
    QTest::newRow("bearer in any case kept") << "AUTHORIZATION"
                                             << "BEARER xyz" << QByteArray("BEARER xyz") << false;
    // The blank after the scheme word is what counts. "Bearerxyz" has none, so it is taken as a
    // bare key and becomes "Bearer Bearerxyz".
    QTest::newRow("word without blank gets Bearer") << "Authorization"
                                                    << "Bearerxyz" << QByteArray("Bearer Bearerxyz") << false;
    QTest::newRow("other header unchanged") << "X-API-Key"
                                            << "abc123" << QByteArray("abc123") << false;
    // An empty key means that no key is configured: neither a header nor an error comes back.
    QTest::newRow("no key, no header") << "Authorization"
                                       << "" << QByteArray() << false;
    // A line break inside the value would end the header and turn the rest of the key into a
    // header line of its own, so the key is refused rather than shortened.
    QTest::newRow("line break in key refused") << "X-API-Key"
                                               << "abc\r\nX-Admin: 1" << QByteArray() << true;
    // In HTTP the colon ends the header name, so it cannot be part of one.
    QTest::newRow("header name with colon refused") << "X-Key: a"
                                                    << "abc" << QByteArray() << true;
    QTest::newRow("header name with blank refused") << "X Key"
                                                    << "abc" << QByteArray() << true;
}

void TestNotamRules::keyHeader() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);
    const NotamKeyHeaderResult result = notamKeyHeader(name, key);
    QCOMPARE(!result.error.isEmpty(), refused);
    // The error text must not repeat the key. The second half is needed because contains() is true
    // for an empty string, which would fail the row without a key.
    QVERIFY(!result.error.contains(key) || key.isEmpty());
    // An empty value covers two outcomes, a refusal and a missing key; line by line they differ
    // only in the error checked above. Returning here keeps the checks below from reading an empty
    // optional.
    if (value.isEmpty()) {
        QVERIFY(!result.header);
        return;
    }
    QVERIFY(result.header);
    // The name is sent as configured: "authorization" stays in lower case even though it was
    // recognised.
    QCOMPARE(result.header->name, name.toUtf8());
    QCOMPARE(result.header->value, value);
}

void TestNotamRules::urlTemplate_data() {
    QTest::addColumn<QString>("urlTemplate");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("expected"); // empty: refused
    // The radius is a floating-point number of 15 km, so without a format it is written "15.0" and
    // not "15".
    QTest::newRow("plain placeholders")
        << "https://notam.example/api?lat={lat}&lon={lon}&r={radius_km}" << LAT << LON
        << "https://notam.example/api?lat=52.52&lon=13.405&r=15.0";
    // A fixed format with no decimals drops the point too, so the radius becomes "15".
    QTest::newRow("fixed decimals") << "https://n.example/{lat:.4f}/{lon:.4f}/{radius_km:.0f}" << LAT << LON
                                    << "https://n.example/52.5200/13.4050/15";
    // The width counts the sign and the point: 52.52 as +08.3f gives "+052.520", eight characters
    // with the zeros after the sign. With 10.2f the five characters of "52.52" are filled up with
    // five blanks on the left, each encoded as %20.
    QTest::newRow("sign, zero padding, width")
        << "https://n.example/?a={lat:+08.3f}&b={lon:+08.3f}&c={lat:10.2f}" << LAT << -13.405
        << "https://n.example/?a=+052.520&b=-013.405&c=%20%20%20%20%2052.52";
    // The percent type multiplies by 100, so the latitude 0.5 becomes "50.00%", and its sign is
    // encoded as %25. The exponent type defaults to six decimals, and the general type drops the
    // ".0".
    QTest::newRow("exponent, general, percent")
        << "https://n.example/?e={radius_km:e}&g={radius_km:g}&p={lat:.2%}" << 0.5 << LON
        << "https://n.example/?e=1.500000e+01&g=15&p=50.00%25";
    // A precision without a type counts significant digits but still leaves one decimal, hence
    // "15.0". A colon with nothing after it formats like no colon at all.
    QTest::newRow("precision without type keeps a decimal")
        << "https://n.example/?r={radius_km:.3}&l={lat:}" << LAT << LON
        << "https://n.example/?r=15.0&l=52.52";
    // Read from the left, "{{" is a literal brace, {radius_km} is filled in as 15.0, and the last
    // two braces make one literal brace. The literal braces and the quotes are then
    // percent-encoded.
    QTest::newRow("doubled braces are literal") << "https://n.example/q?f={{\"r\":{radius_km}}}" << LAT << LON
                                                << "https://n.example/q?f=%7B%22r%22:15.0%7D";
    QTest::newRow("same placeholder twice")
        << "https://n.example/{lat}-{lat}" << LAT << LON << "https://n.example/52.52-52.52";
    QTest::newRow("no placeholders") << "https://n.example/all" << LAT << LON << "https://n.example/all";
    // From here on each template must be refused as a whole; nothing is filled in partly or left
    // standing in the address.
    QTest::newRow("unknown placeholder") << "https://n.example/?k={key}" << LAT << LON << "";
    QTest::newRow("positional placeholder") << "https://n.example/{0}" << LAT << LON << "";
    QTest::newRow("attribute access") << "https://n.example/{lat.real}" << LAT << LON << "";
    QTest::newRow("conversion") << "https://n.example/{lat!r}" << LAT << LON << "";
    QTest::newRow("unclosed brace") << "https://n.example/{lat" << LAT << LON << "";
    QTest::newRow("lone closing brace") << "https://n.example/lat}" << LAT << LON << "";
    // Python would take the width from the inner placeholder. Here a placeholder inside a format
    // is refused.
    QTest::newRow("nested format") << "https://n.example/{lat:{lon}}" << LAT << LON << "";
    // The name has to match exactly; blanks inside the braces are not trimmed away.
    QTest::newRow("blank in name") << "https://n.example/{ lat}" << LAT << LON << "";
    QTest::newRow("integer format on a float") << "https://n.example/{lat:d}" << LAT << LON << "";
    QTest::newRow("alignment not supported") << "https://n.example/{lat:>12}" << LAT << LON << "";
    // This number does not fit into 32 bits, so reading the width has to cope with an overflow and
    // not only with a large value.
    QTest::newRow("huge width refused") << "https://n.example/{lat:99999999999}" << LAT << LON << "";
    // 500 is a perfectly readable number, so this row needs a limit on the precision itself.
    QTest::newRow("huge precision refused") << "https://n.example/{lat:.500f}" << LAT << LON << "";
    // The placeholder is valid; the scheme is the reason for the refusal.
    QTest::newRow("not an http address") << "file:///etc/passwd?{lat}" << LAT << LON << "";
    // With three slashes the host is empty and the placeholder falls into the path, so a correct
    // scheme alone is not enough.
    QTest::newRow("no host") << "https:///{lat}" << LAT << LON << "";
}

void TestNotamRules::urlTemplate() {
    QFETCH(QString, urlTemplate);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, expected);
    const NotamUrlResult result = fillNotamUrlTemplate(urlTemplate, lat, lon);
    // A refusal must give an error and also an empty address, so a caller cannot go on with a
    // half-filled one. If no error comes, the failure message shows the address that was built.
    if (expected.isEmpty()) {
        QVERIFY2(!result.error.isEmpty(), qPrintable(result.url.toString()));
        QVERIFY(result.url.isEmpty());
        return;
    }
    QCOMPARE(result.error, QString());
    // The encoded form is compared because toString() may show escaped characters decoded, which
    // would hide the escapes these rows are about.
    QCOMPARE(QString::fromLatin1(result.url.toEncoded()), expected);
}

void TestNotamRules::haversine_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("d");
    QTest::addColumn<double>("km"); // negative: no distance
    QTest::newRow("Berlin to Munich") << "52.52"
                                      << "13.405"
                                      << "48.1374"
                                      << "11.5755" << 504.28636523466236;
    QTest::newRow("same point") << "52.52"
                                << "13.405"
                                << "52.52"
                                << "13.405" << 0.0;
    // Half a great circle is pi times the Earth's radius: 20015.1144 km / pi = 6371.0088 km, the
    // mean radius. Another radius constant would fail this row.
    QTest::newRow("half the equator") << "0"
                                      << "0"
                                      << "0"
                                      << "180" << 20015.114442035923;
    // Pole to pole gives the same length as half the equator, since the formula works on a sphere.
    // Opposite points take the haversine term to its upper end of 1.
    QTest::newRow("antipodes") << "90"
                               << "0"
                               << "-90"
                               << "0" << 20015.114442035923;
    // The inner quotes make these cells JSON strings. Numbers given as text are accepted, also
    // with a blank in front.
    QTest::newRow("numeric texts") << R"("52.52")"
                                   << R"(" 13.405")"
                                   << R"("48.1374")"
                                   << "11.5755" << 504.28636523466236;
    // One unreadable coordinate is enough for no distance; it is not replaced by 0.
    QTest::newRow("text that is no number") << R"("nord")"
                                            << "13.405"
                                            << "48.1374"
                                            << "11.5755" << -1.0;
    QTest::newRow("null") << "52.52"
                          << "null"
                          << "48.1374"
                          << "11.5755" << -1.0;
}

void TestNotamRules::haversine() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(QString, d);
    QFETCH(double, km);
    // The cells hold JSON source text, so one string column can carry a number, a quoted text or
    // null.
    const auto json = [](const QString& text) { return Json::parse(text.toStdString()); };
    const std::optional<double> distance = haversine_km(json(a), json(b), json(c), json(d));
    // No real distance is negative, so a negative cell can stand for an empty result.
    if (km < 0) {
        QVERIFY(!distance);
        return;
    }
    QVERIFY(distance);
    // The tolerance of 1e-6 km is one millimetre. The message prints 17 significant digits, enough
    // to tell any two doubles apart.
    QVERIFY2(std::abs(*distance - km) < 1e-6, qPrintable(QString::number(*distance, 'g', 17)));
}

void TestNotamRules::items_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("items");
    QTest::newRow("array is the list") << R"([1,"a"])"
                                       << R"([1,"a"])";
    QTest::newRow("notams") << R"({"notams":[1]})"
                            << "[1]";
    QTest::newRow("rows") << R"({"rows":[2]})"
                          << "[2]";
    QTest::newRow("features") << R"({"type":"FeatureCollection","features":[3]})"
                              << "[3]";
    QTest::newRow("data") << R"({"data":[4]})"
                          << "[4]";
    QTest::newRow("results") << R"({"results":[5]})"
                             << "[5]";
    QTest::newRow("items") << R"({"items":[6]})"
                           << "[6]";
    // The answer names items first, yet the list under notams is returned: the order of the keys
    // in the search decides.
    QTest::newRow("first listed key wins, not the first in the answer")
        << R"({"items":[6],"rows":[2],"notams":[1]})"
        << "[1]";
    // notams holds an object, so the search moves on to data instead of ending with an empty list.
    QTest::newRow("a key that is no array is passed over") << R"({"notams":{"a":1},"data":[4]})"
                                                           << "[4]";
    // The search stays at the top level; the items list inside data is not found.
    QTest::newRow("data an object, nothing else") << R"({"data":{"items":[1]}})"
                                                  << "[]";
    QTest::newRow("object without lists") << R"({"count":3})"
                                          << "[]";
    // A valid answer that is neither list nor object gives an empty list, not an exception.
    QTest::newRow("a number") << "42"
                              << "[]";
    QTest::newRow("null") << "null"
                          << "[]";
}

void TestNotamRules::items() {
    QFETCH(QString, answer);
    QFETCH(QString, items);
    const Json parsed = Json::parse(answer.toStdString());
    // dump() writes compact JSON, so the expected texts must not contain blanks between their
    // elements.
    QCOMPARE(QString::fromStdString(extract_notam_items(parsed).dump()), items);
}

void TestNotamRules::hits_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("hit");
    // Points due north of the place: 0.0899322 degrees of latitude are 10 km.
    QTest::newRow("point 10 km away")
        << R"({"geometry":{"type":"Point","coordinates":[13.405,52.609932]}})" << true;
    // GeoJSON puts the longitude first. The latitude differs by 0.179864 degrees, which is 20 km
    // and beyond the 15 km.
    QTest::newRow("point 20 km away")
        << R"({"geometry":{"type":"Point","coordinates":[13.405,52.699864]}})" << false;
    // This row and the next enclose the limit: 0.134808 degrees are 14.99 km, 0.134988 degrees are
    // 15.01 km.
    QTest::newRow("14.99 km") << R"({"lat":52.654808,"lon":13.405})" << true;
    QTest::newRow("15.01 km") << R"({"lat":52.654988,"lon":13.405})" << false;
    // The item's own radius is added to the 15 km: 20 km lies within 15 + 6 = 21 km. With a radius
    // of 4 the reach is 19 km and the next row misses.
    QTest::newRow("20 km with its own radius_km 6")
        << R"({"geometry":{"type":"Point","coordinates":[13.405,52.699864]},"properties":{"radius_km":6}})"
        << true;
    QTest::newRow("20 km with radius_km 4") << R"({"lat":52.699864,"lon":13.405,"radius_km":4})" << false;
    QTest::newRow("20 km with radius 5.5 as text")
        << R"({"lat":52.699864,"lon":13.405,"radius":"5.5"})" << true;
    // The mere presence of radius_km decides. Its null counts as 0, so the reach stays 15 km; the
    // radius of 10 would have made it 25 km and a hit.
    QTest::newRow("radius_km present but null beats radius")
        << R"({"lat":52.699864,"lon":13.405,"radius_km":null,"radius":10})" << false;
    QTest::newRow("radius not a number counts as 0")
        << R"({"lat":52.699864,"lon":13.405,"radius_km":"weit"})" << false;
    // An item that cannot be placed counts as a hit, so a notice without a position is still
    // reported.
    QTest::newRow("no coordinates") << R"({"id":"A1234/26","text":"RWY CLSD"})" << true;
    // Half a position is no position: latitude 80 is far away, but without a longitude no distance
    // can be worked out.
    QTest::newRow("only latitude") << R"({"lat":80.0})" << true;
    QTest::newRow("plain text item") << R"("A1234/26 RWY 09/27 CLSD")" << true;
    // Read as a position, 52.9 would be about 42 km away and a miss. The hit shows that a bare
    // list is not searched for coordinates.
    QTest::newRow("nested list item") << R"([[52.9,13.4]])" << true;
    QTest::newRow("coordinates as texts, far") << R"({"latitude":"48.1374","longitude":"11.5755"})" << false;
    QTest::newRow("coordinates as texts, near") << R"({"latitude":"52.55","longitude":" 13.41 "})" << true;
    QTest::newRow("coordinates not numbers") << R"({"lat":"N52","lon":"E13"})" << true;
    // Unlike radius_km, a null lat does give way to its longer name. Without that the item would
    // have no position and would count as a hit.
    QTest::newRow("lat null falls back to latitude")
        << R"({"lat":null,"latitude":48.1374,"lon":11.5755})" << false;
    // The top-level values are the place itself and would hit; the point some 504 km away
    // overrides them.
    QTest::newRow("point replaces top-level lat and lon")
        << R"({"lat":52.52,"lon":13.405,"geometry":{"type":"Point","coordinates":[11.5755,48.1374]}})"
        << false;
    // Together with the row above this gives the precedence: properties, then the point, then the
    // top-level values.
    QTest::newRow("properties win over the point")
        << R"({"geometry":{"type":"Point","coordinates":[11.5755,48.1374]},"properties":{"lat":52.52,"lon":13.405}})"
        << true;
    QTest::newRow("properties without coordinates take the point")
        << R"({"geometry":{"type":"Point","coordinates":[11.5755,48.1374]},"properties":{"text":"x"}})"
        << false;
    // The Polygon's coordinates would be a hit if read as a point. The geometry type rules them
    // out, so the distant top-level values decide.
    QTest::newRow("not a point: top-level values")
        << R"({"lat":48.1374,"lon":11.5755,"geometry":{"type":"Polygon","coordinates":[13.405,52.52]}})"
        << false;
    // An incomplete point must not wipe out the top-level position; otherwise the item would have
    // none and count as a hit.
    QTest::newRow("point with one coordinate is ignored")
        << R"({"lat":48.1374,"lon":11.5755,"geometry":{"type":"Point","coordinates":[13.405]}})" << false;
    QTest::newRow("point coordinates as null")
        << R"({"geometry":{"type":"Point","coordinates":[null,null]}})" << true;
}

void TestNotamRules::hits() {
    QFETCH(QString, item);
    QFETCH(bool, hit);
    QCOMPARE(notam_item_hits_radius(Json::parse(item.toStdString()), LAT, LON), hit);
}

void TestNotamRules::status_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("GeoJSON: 10 km hit, 20 km miss, 20 km with radius_km 6 hit")
        << liveFixture("notam_geojson.json") << "active"
        << "NOTAM 15 km: 2 aktiv";
    // Texts carry no position, so by the hit rule each of them counts.
    QTest::newRow("plain texts each count") << QByteArray(R"(["A1/26","A2/26","A3/26"])") << "active"
                                            << "NOTAM 15 km: 3 aktiv";
    QTest::newRow("only far items") << QByteArray(R"({"notams":[{"lat":48.1374,"lon":11.5755}]})") << "clear"
                                    << "NOTAM 15 km: keine";
    QTest::newRow("empty list") << QByteArray(R"({"rows":[]})") << "clear"
                                << "NOTAM 15 km: keine";
    // Valid JSON without a usable list reads as "no NOTAMs", the same as an empty list, and not as
    // an error.
    QTest::newRow("data an object") << QByteArray(R"({"data":{"count":4}})") << "clear"
                                    << "NOTAM 15 km: keine";
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << "error"
                              << "NOTAM 15 km: Verbindungsfehler";
    // An empty body is not valid JSON and so is an error, unlike an empty list, which means all
    // clear.
    QTest::newRow("empty body") << QByteArray() << "error"
                                << "NOTAM 15 km: Verbindungsfehler";
    // Nesting this deep can exhaust the stack of code that recurses once per level. It has to end
    // as an ordinary error status, with the deep value sitting where a latitude is expected.
    QTest::newRow("nested a million levels deep")
        << QByteArray(R"({"notams":[{"lat":)" + deeplyNestedJson(1000000) + R"(,"lon":1,"properties":{}}]})")
        << "error"
        << "NOTAM 15 km: Verbindungsfehler";
}

void TestNotamRules::status() {
    QFETCH(QByteArray, body);
    QFETCH(QString, state);
    QFETCH(QString, text);
    const NotamStatus status = notamStatusFromAnswer(body, LAT, LON);
    QCOMPARE(status.state, state);
    QCOMPARE(status.text, text);
    // The failure text is filled exactly when the state is "error"; "active" and "clear" leave it
    // empty.
    QCOMPARE(status.failure.isEmpty(), state != "error");
}

void TestNotamRules::precheck_data() {
    QTest::addColumn<bool>("hasLat");
    QTest::addColumn<bool>("hasLon");
    QTest::addColumn<bool>("client");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text"); // empty: go ahead
    QTest::newRow("no place yet") << false << false << true << "https://n.example/{lat}"
                                  << "NOTAM 15 km: Standort fehlt";
    QTest::newRow("longitude missing") << true << false << true << "https://n.example/{lat}"
                                       << "NOTAM 15 km: Standort fehlt";
    // Client and source are missing here too, but only the place is reported: the checks run in
    // the order place, client, source.
    QTest::newRow("place before client") << false << true << false << ""
                                         << "NOTAM 15 km: Standort fehlt";
    QTest::newRow("no HTTP client") << true << true << false << "https://n.example/{lat}"
                                    << "NOTAM 15 km: keine Verbindung";
    // An address made of blanks counts as no source.
    QTest::newRow("no source") << true << true << true << "  "
                               << "NOTAM 15 km: Datenquelle fehlt";
    QTest::newRow("ready") << true << true << true << "https://n.example/{lat}"
                           << "";
}

void TestNotamRules::precheck() {
    QFETCH(bool, hasLat);
    QFETCH(bool, hasLon);
    QFETCH(bool, client);
    QFETCH(QString, url);
    QFETCH(QString, text);
    // A missing coordinate is passed as an empty optional and not as 0, because 0 degrees is a
    // valid position.
    const std::optional<NotamStatus> status =
        notamPrecheck(hasLat ? std::optional<double>(LAT) : std::nullopt,
                      hasLon ? std::optional<double>(LON) : std::nullopt, client, url);
    if (text.isEmpty()) {
        QVERIFY(!status);
        return;
    }
    QVERIFY(status);
    QCOMPARE(status->state, "error");
    QCOMPARE(status->text, text);
}

void TestNotamRules::colors_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("color");
    QTest::newRow("active") << "active"
                            << "#FF6B6B";
    QTest::newRow("clear") << "clear"
                           << "#4ADE80";
    QTest::newRow("error") << "error"
                           << "#CBD5E1";
    QTest::newRow("checking") << "checking"
                              << "#CBD5E1";
    // State names are matched with their case, so "Active" gets the same neutral colour as "error"
    // and "checking".
    QTest::newRow("other") << "Active"
                           << "#CBD5E1";
}

void TestNotamRules::colors() {
    QFETCH(QString, state);
    QFETCH(QString, color);
    QCOMPARE(notamStateColor(state), color);
}

// No application object is created, so these tests must not come to depend on an event loop. The
// include below brings in the meta-object code that a Q_OBJECT class in a .cpp file needs.
QTEST_APPLESS_MAIN(TestNotamRules)
#include "test_notam_rules.moc"
