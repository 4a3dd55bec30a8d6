// SPDX-License-Identifier: MIT
#include "core/webcam_rules.h"

#include <QtTest>

namespace {

// Comparing the dumped text makes the check strict about key order and spacing, so the expected
// strings have to be compact, with name before url.
QString dumped(const Json& value) {
    return QString::fromStdString(value.dump());
}

Json parsed(const char* text) {
    return Json::parse(text);
}

} // namespace

// The table slots feed the test slots of the same name, one call per row. JSON results are
// compared as dumped text, which lets the tables hold plain strings and gives readable differences
// on failure. An empty expected string means "no value" in newRecord and without, whereas fromDrop
// always expects a list, if need be "[]".
class TestWebcamRules : public QObject {
    Q_OBJECT

private slots:
    void newRecord_data();
    void newRecord();
    void fromDrop_data();
    void fromDrop();
    void without_data();
    void without();
    void searchUrl_data();
    void searchUrl();
    void cardTexts_data();
    void cardTexts();
};

void TestWebcamRules::newRecord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected"); // the record as compact JSON; empty: refused
    QTest::newRow("address without scheme gets https")
        << "Zugspitze"
        << "www.foto-webcam.eu/webcam/zugspitze/"
        << R"({"name":"Zugspitze","url":"https://www.foto-webcam.eu/webcam/zugspitze/"})";
    // Blanks and tabs go from both ends of both fields. An explicit http is kept and not raised to
    // https.
    QTest::newRow("both trimmed, http kept") << "  Hafen \t"
                                             << "  http://hafen.example/cam  "
                                             << R"({"name":"Hafen","url":"http://hafen.example/cam"})";
    QTest::newRow("scheme in capitals kept as typed") << "Cam"
                                                      << "HTTPS://Cam.Example/Live"
                                                      << R"({"name":"Cam","url":"HTTPS://Cam.Example/Live"})";
    // U+00A0 is not an ASCII blank, so trimming has to know Unicode spaces.
    QTest::newRow("no-break spaces trimmed") << QString::fromUtf8("\u00A0Bergblick\u00A0") << "berg.example"
                                             << R"({"name":"Bergblick","url":"https://berg.example"})";
    // Emptiness is judged after trimming, so this name is refused although its address is usable.
    QTest::newRow("name of blanks only") << "   "
                                         << "cam.example"
                                         << "";
    QTest::newRow("empty name") << ""
                                << "cam.example"
                                << "";
    QTest::newRow("address of blanks only") << "Cam"
                                            << "  \t "
                                            << "";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
}

void TestWebcamRules::newRecord() {
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const std::optional<Json> record = newWebcamRecord(name, url);
    // Refusal is an optional without a value, not an empty record.
    if (expected.isEmpty()) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    QCOMPARE(dumped(*record), expected);
}

void TestWebcamRules::fromDrop_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expected"); // the added records as compact JSON
    QTest::newRow("two addresses, each named after its domain")
        << QStringList{"https://www.foto-webcam.eu/webcam/zugspitze/", "hafen.example/live"}
        << R"([{"name":"foto-webcam.eu","url":"https://www.foto-webcam.eu/webcam/zugspitze/"},)"
           R"({"name":"hafen.example","url":"https://hafen.example/live"}])";
    // A blank inside the item rules it out as an address, even though it ends like a domain.
    QTest::newRow("only item has a blank") << QStringList{"meine webcam.de"} << "[]";
    // The outer blanks of the last item are trimmed rather than held against it. The port stays in
    // the address but not in the name.
    QTest::newRow("words and a Windows path skipped, address kept")
        << QStringList{"Notiz", "C:\\Bilder\\cam.jpg", " cam.example:8080/bild "}
        << R"([{"name":"cam.example","url":"https://cam.example:8080/bild"}])";
    // b.example stays ahead of a.example, so the result is not sorted. Only the name loses
    // "gast@"; the address keeps it.
    QTest::newRow("order kept, user part dropped from the name")
        << QStringList{"http://gast@b.example/", "a.example"}
        << R"([{"name":"b.example","url":"http://gast@b.example/"},{"name":"a.example","url":"https://a.example"}])";
    // Every record must survive the next start's clean-up, which drops records without a name.
    QTest::newRow("local path has no host") << QStringList{"/home/anna/Bilder/cam.jpg"} << "[]";
    QTest::newRow("scheme without host") << QStringList{"http://"} << "[]";
    // Three slashes leave the host empty, so "pfad" is part of the path and not a host. A skipped
    // item does not stop the ones after it.
    QTest::newRow("hostless items skipped, address kept")
        << QStringList{"https:///pfad/bild", "http://", "cam.example/live"}
        << R"([{"name":"cam.example","url":"https://cam.example/live"}])";
    // A local file is no camera, whatever shape its name arrives in.
    QTest::newRow("file URI as text") << QStringList{"file:///home/anna/Bilder/cam.jpg"} << "[]";
    // This one does have a host, "server", so a check for an empty host alone would let it
    // through. The scheme itself must be rejected, in any case.
    QTest::newRow("file URI in capitals, with a host")
        << QStringList{"FILE://server/freigabe/cam.jpg"} << "[]";
    // The drive letter and colon look like a one-letter scheme, so the path has to be told apart
    // from a real address.
    QTest::newRow("Windows path with forward slashes") << QStringList{"C:/Users/anna/Bilder/cam.jpg"} << "[]";
    QTest::newRow("local files skipped, address kept")
        << QStringList{"file:///C:/Users/anna/cam.url", "d:/kamera.jpg", "cam.example/live"}
        << R"([{"name":"cam.example","url":"https://cam.example/live"}])";
    // Counterpart to the rows above: "file" and "c" are only the start of a host name here.
    // Rejecting items by their first letters, without looking for the colon right after them,
    // would lose both.
    QTest::newRow("host named like a scheme is an address")
        << QStringList{"file.example/cam", "c.example:8080/x"}
        << R"([{"name":"file.example","url":"https://file.example/cam"},{"name":"c.example","url":"https://c.example:8080/x"}])";
    // No usable item gives an empty array, not null.
    QTest::newRow("nothing dropped") << QStringList{} << "[]";
    QTest::newRow("blank items only") << QStringList{"", "   "} << "[]";
}

void TestWebcamRules::fromDrop() {
    QFETCH(QStringList, items);
    QFETCH(QString, expected);
    QCOMPARE(dumped(webcamsFromDrop(items)), expected);
}

void TestWebcamRules::without_data() {
    // Valid indexes for this list are 0 to 2, and the rows below try both ends and one step beyond
    // each.
    const char* three = R"([{"name":"A","url":"https://a.example"},{"name":"B","url":"https://b.example"},)"
                        R"({"name":"C","url":"https://c.example"}])";
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected"); // empty: nothing to delete
    QTest::newRow("first of three, the others move up")
        << three << 0 << R"([{"name":"B","url":"https://b.example"},{"name":"C","url":"https://c.example"}])";
    QTest::newRow("middle")
        << three << 1 << R"([{"name":"A","url":"https://a.example"},{"name":"C","url":"https://c.example"}])";
    QTest::newRow("last")
        << three << 2 << R"([{"name":"A","url":"https://a.example"},{"name":"B","url":"https://b.example"}])";
    // Deleting the only entry succeeds with an empty list, which differs from the missing value
    // that means nothing was deleted.
    QTest::newRow("only one") << R"([{"name":"A","url":"https://a.example"}])" << 0 << "[]";
    QTest::newRow("past the end") << three << 3 << "";
    QTest::newRow("negative") << three << -1 << "";
    QTest::newRow("empty list") << "[]" << 0 << "";
    // Index 0 would suit a list with one entry, so the type of the value has to be checked as well
    // as the index.
    QTest::newRow("not a list") << R"({"name":"A"})" << 0 << "";
}

void TestWebcamRules::without() {
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, expected);
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // while the text is parsed.
    const Json before = parsed(list.toUtf8().constData());
    const std::optional<Json> after = webcamsWithout(before, index);
    if (expected.isEmpty()) {
        QVERIFY(!after);
        return;
    }
    QVERIFY(after);
    QCOMPARE(dumped(*after), expected);
}

void TestWebcamRules::searchUrl_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");
    // Without a city, the place falls back to "meine Umgebung"; the next row shows that blanks
    // alone count as no city.
    QTest::newRow("no known place") << "https://www.google.com"
                                    << ""
                                    << "meine Umgebung"
                                    << "https://www.google.com/search?q=Webcams%20meine%20Umgebung";
    QTest::newRow("blank place") << "https://www.google.com"
                                 << "  "
                                 << "meine Umgebung"
                                 << "https://www.google.com/search?q=Webcams%20meine%20Umgebung";
    QTest::newRow("umlaut as UTF-8") << "https://www.google.com" << QString::fromUtf8("München")
                                     << QString::fromUtf8("München")
                                     << "https://www.google.com/search?q=Webcams%20M%C3%BCnchen";
    // Inside the query the slash becomes %2F and the ampersand %26, so neither can be taken for
    // part of the address structure; ö becomes C3 B6.
    QTest::newRow("trimmed, reserved characters escaped")
        << "http://127.0.0.1:8099" << QString::fromUtf8(" Bad Tölz/Wolfratshausen & Co ")
        << QString::fromUtf8("Bad Tölz/Wolfratshausen & Co")
        << "http://127.0.0.1:8099/search?q=Webcams%20Bad%20T%C3%B6lz%2FWolfratshausen%20%26%20Co";
}

void TestWebcamRules::searchUrl() {
    QFETCH(QString, base);
    QFETCH(QString, city);
    QFETCH(QString, place);
    QFETCH(QString, expected);
    QCOMPARE(nearbySearchPlace(city), place);
    // Gets the raw city, not the place checked above, so the address function has to trim and fall
    // back by itself.
    QCOMPARE(nearbyWebcamSearchUrl(base, city), expected);
}

void TestWebcamRules::cardTexts_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::newRow("name and address") << R"({"name":"Zugspitze","url":"https://cam.example/z"})"
                                      << QString::fromUtf8("📷 Zugspitze") << "https://cam.example/z";
    // The title falls back to "Webcam" while the address falls back to an empty string.
    QTest::newRow("both missing") << "{}" << QString::fromUtf8("📷 Webcam") << "";
    QTest::newRow("blank name, null address")
        << R"({"name":"  ","url":null})" << QString::fromUtf8("📷 Webcam") << "";
    // A bare JSON string has no keys to look up. It gives the same fallbacks as an empty record,
    // and its text is not used as the address.
    QTest::newRow("not a record") << R"("https://cam.example")" << QString::fromUtf8("📷 Webcam") << "";
}

void TestWebcamRules::cardTexts() {
    QFETCH(QString, record);
    QFETCH(QString, title);
    QFETCH(QString, address);
    const Json webcam = parsed(record.toUtf8().constData());
    QCOMPARE(webcamCardTitle(webcam), title);
    QCOMPARE(webcamCardAddress(webcam), address);
}

// No application object exists while these tests run, so the rules must work without one.
QTEST_APPLESS_MAIN(TestWebcamRules)
#include "test_webcam_rules.moc"
