// SPDX-License-Identifier: MIT
#include "core/version_rules.h"

#include <QFile>
#include <QtTest>

// Runs version parsing, version ordering and the update listing lookup through tables of cases. Qt
// Test calls a slot with the suffix _data first, then the slot of the same name once per row,
// which fetches its values by column name, so the names in both must agree. No state passes
// between slots or rows. The listing cases chain the rules: a body yields the latest version, and
// that version is then compared with the running 2.1. The last slot repeats this chain with a body
// read from a fixture file.
class TestVersionRules : public QObject {
    Q_OBJECT

private slots:
    void parseTuple_data();
    void parseTuple();
    void compare_data();
    void compare();
    void listing_data();
    void listing();
    void listingFixture();
};

// One bad part empties the whole tuple instead of keeping the good ones before it: "2.1b" gives
// "()", not "(2)". Blanks around a part are dropped, but a part made only of blanks counts as bad.
void TestVersionRules::parseTuple_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tuple");
    QTest::newRow("three numbers") << "2.10.1"
                                   << "(2, 10, 1)";
    QTest::newRow("two numbers") << "2.1"
                                 << "(2, 1)";
    QTest::newRow("one number") << "7"
                                << "(7)";
    QTest::newRow("surrounding blanks") << "  2.1 \t"
                                        << "(2, 1)";
    QTest::newRow("blanks around parts") << "2 . 1"
                                         << "(2, 1)";
    QTest::newRow("leading zeros") << "2.01"
                                   << "(2, 1)";
    QTest::newRow("zero") << "0.0"
                          << "(0, 0)";
    // The first part has 30 digits while 64 bits end near 20, so a part must keep its value
    // without overflowing or being cut.
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890.1"
                                    << "(123456789012345678901234567890, 1)";
    QTest::newRow("empty") << ""
                           << "()";
    QTest::newRow("blank") << "   "
                           << "()";
    QTest::newRow("empty part") << "2..1"
                                << "()";
    QTest::newRow("trailing dot") << "2.1."
                                  << "()";
    QTest::newRow("letters") << "2.1b"
                             << "()";
    QTest::newRow("v prefix") << "v2.1"
                              << "()";
    QTest::newRow("negative") << "2.-1"
                              << "()";
    QTest::newRow("blank part") << "2. .1"
                                << "()";
}

void TestVersionRules::parseTuple() {
    QFETCH(QString, text);
    QFETCH(QString, tuple);
    // The text form shows the parsed value, not the input: "2.01" must come out as "(2, 1)".
    QCOMPARE(parse_version_tuple(text).toString(), tuple);
}

void TestVersionRules::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // -1: a < b, 0: equal, 1: a > b
    // A missing part is not read as zero. (2, 1) and (2, 1, 0) agree as far as the shorter one
    // goes, and then the shorter one is smaller.
    QTest::newRow("leading part is smaller") << "2.1"
                                             << "2.1.0" << -1;
    QTest::newRow("numeric, not text order") << "2.10"
                                             << "2.9" << 1;
    QTest::newRow("equal with leading zero") << "2.01"
                                             << "2.1" << 0;
    QTest::newRow("first element decides") << "3.0"
                                           << "2.99.99" << 1;
    // "abc" parses to the empty tuple, which sorts below (0), so an unreadable version does not
    // count as newer than a readable one.
    QTest::newRow("empty is smallest") << "abc"
                                       << "0" << -1;
    QTest::newRow("two empties are equal") << ""
                                           << "x" << 0;
    // The longer number starts with 1 and the shorter with 9, so comparing them as text would turn
    // the order round.
    QTest::newRow("long numbers") << "10000000000000000000001"
                                  << "9999999999999999999999" << 1;
}

void TestVersionRules::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto result = parse_version_tuple(a) <=> parse_version_tuple(b);
    // An ordering result can only be compared with a literal 0, so it is mapped to -1, 0 or 1 to
    // match the column.
    const int actual = result < 0 ? -1 : result > 0 ? 1 : 0;
    QCOMPARE(actual, order);
    // Newer means strictly greater: for "2.01" against "2.1" the order is 0 and the answer must be
    // false.
    QCOMPARE(isNewerVersion(a, b), order > 0);
}

void TestVersionRules::listing_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("latest"); // empty: no package found
    QTest::addColumn<bool>("newer");     // than the running 2.1
    QTest::newRow("only the running version") << R"({"files":[{"name":"Dashboard-v2.1.zip"}]})"
                                              << "2.1" << false;
    QTest::newRow("2.1.0 beats 2.1") << "Dashboard-v2.1.zip Dashboard-v2.1.0.zip"
                                     << "2.1.0" << true;
    QTest::newRow("2.10 beats 2.9") << "<a>Dashboard-v2.9.zip</a><a>Dashboard-v2.10.zip</a>"
                                    << "2.10" << true;
    // Only the number is taken from the body. The address checked in listing() still ends in
    // "Dashboard-v3.0.zip", not in the capitals found.
    QTest::newRow("capitals match, version as written") << "DASHBOARD-V3.0.ZIP"
                                                        << "3.0" << true;
    QTest::newRow("older only") << "Dashboard-v1.9.zip, Dashboard-v2.0.5.zip"
                                << "2.0.5" << false;
    QTest::newRow("one number is no package") << "Dashboard-v3.zip"
                                              << "" << false;
    // The number must not be shortened to 3.0.0 to make it fit.
    QTest::newRow("four numbers are no package") << "Dashboard-v3.0.0.1.zip"
                                                 << "" << false;
    QTest::newRow("four numbers beside a real one") << "Dashboard-v9.0.0.1.zip Dashboard-v2.2.zip"
                                                    << "2.2" << true;
    QTest::newRow("no names") << R"({"files":[]})"
                              << "" << false;
    QTest::newRow("empty body") << ""
                                << "" << false;
    QTest::newRow("other suffix") << "Dashboard-v2.5.tar.gz"
                                  << "" << false;
    // The name is found inside other text; neither "Old" before it nor "ped" after it prevents the
    // match.
    QTest::newRow("name inside a longer word") << "OldDashboard-v2.2.zipped"
                                               << "2.2" << true;
}

void TestVersionRules::listing() {
    QFETCH(QString, body);
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    const QString endpoint =
        QStringLiteral("https://updates.example/2018/wp-json/orvantis/v1/dashboard-update");
    const UpdateListingResult result = latestVersionFromListing(body, endpoint);
    // Without a package there is an error and no listing, so the case ends here, before the lines
    // below dereference the listing.
    if (latest.isEmpty()) {
        QVERIFY(!result.listing);
        QCOMPARE(result.error,
                 QString::fromUtf8("Keine Dashboard ZIP-Datei im Update-Verzeichnis gefunden."));
        return;
    }
    QVERIFY(result.listing);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.listing->version, latest);
    // Endpoint and file name joined directly, with the fixed prefix and suffix whatever the case found.
    QCOMPARE(result.listing->downloadUrl, endpoint + "Dashboard-v" + latest + ".zip");
    QCOMPARE(isNewerVersion(result.listing->version, QStringLiteral("2.1")), newer);
}

void TestVersionRules::listingFixture() {
    // TEST_FIXTURES_DIR must be a string literal set by the build, as it is joined to the file
    // name at compile time.
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/update_listing_same_version.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString body = QString::fromUtf8(file.readAll());
    // This endpoint ends in a slash because the file name is appended to it as it is.
    const UpdateListingResult result = latestVersionFromListing(body, QStringLiteral("https://u.example/x/"));
    QVERIFY(result.listing);
    QCOMPARE(result.listing->version, QStringLiteral("2.1"));
    QCOMPARE(result.listing->downloadUrl, QStringLiteral("https://u.example/x/Dashboard-v2.1.zip"));
    QCOMPARE(packageVersionsInListing(body), QStringList{QStringLiteral("2.1")}); // named twice, once here
    QVERIFY(!isNewerVersion(result.listing->version, QStringLiteral("2.1")));
}

// Nothing here needs a window, so the guiless main does without a display. The .moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestVersionRules)
#include "test_version_rules.moc"
