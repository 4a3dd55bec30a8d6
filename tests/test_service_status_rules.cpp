// SPDX-License-Identifier: MIT
#include "core/service_status_rules.h"
#include "support/files.h"

#include <QtTest>

namespace {

// TEST_FIXTURES_DIR has to be a string literal set by the build, as it is joined with "/live/" at
// compile time.
QByteArray fixture(const char* name) {
    return readFile(QStringLiteral(TEST_FIXTURES_DIR "/live/") + QLatin1String(name));
}

// `count` characters of filler; every tenth a line break, so "." has to cross lines.
QByteArray filler(int count, const char* unit = "x") {
    // filler(50) is 45 units and 5 line breaks. The count is in characters as long as the unit is
    // one character: filler(1000, "ä") has 900 umlauts of two bytes and 100 breaks, 1900 bytes in
    // all.
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += (i % 10 == 0) ? QByteArray("\n") : QByteArray(unit);
    return text;
}

// The markup around the body holds neither a status word nor a component name, so it cannot affect
// a result.
QByteArray page(const QByteArray& body) {
    return "<html><body><div class=\"component\">" + body + "</div></body></html>";
}

} // namespace

// The rules turn the bytes of a status page into a short text and a state, and the state into a
// colour. The tables feed them saved pages and small made-up ones that differ in a single respect,
// so a failing row points to the rule that changed. No network and no widget takes part.
class TestServiceStatusRules : public QObject {
    Q_OBJECT

private slots:
    void nfon_data();
    void nfon();
    void aruba_data();
    void aruba();
    void colors_data();
    void colors();
    void fixedStates();
};

void TestServiceStatusRules::nfon_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("state");
    QTest::newRow("real page, all operational") << fixture("nfon_status_operational.html") << "Operational"
                                                << "ok";
    QTest::newRow("real page, partial service disruption")
        << fixture("nfon_status_partial.html") << QString::fromUtf8("Eingeschränkt") << "warning";
    // The sentence for the whole system is looked for first; an old outage in the history must not
    // turn the box red.
    QTest::newRow("operational wins over a major outage elsewhere")
        << page("<h2>ALL SYSTEMS OPERATIONAL</h2><p>History: Major Outage on March 2</p>") << "Operational"
        << "ok";
    QTest::newRow("major outage") << page("<strong>Major Outage</strong>") << QString::fromUtf8("Störung")
                                  << "error";
    QTest::newRow("major incident") << page("<strong>mAjOr InCiDeNt</strong>") << QString::fromUtf8("Störung")
                                    << "error";
    // The worse state wins although the milder one comes first on the page. For NFON the kind of
    // the words decides, not their position.
    QTest::newRow("major outage wins over a partial outage")
        << page("Partial Outage ... Major Outage") << QString::fromUtf8("Störung") << "error";
    QTest::newRow("partial outage") << page("Partial Outage") << QString::fromUtf8("Eingeschränkt")
                                    << "warning";
    QTest::newRow("degraded performance")
        << page("Degraded Performance") << QString::fromUtf8("Eingeschränkt") << "warning";
    // The phrase has to stand on one line with a space between its words; split by markup or a
    // break it is not recognised.
    QTest::newRow("words across a line break do not count")
        << page("All Systems\nOperational") << QString::fromUtf8("Status prüfen") << "warning";
    // The word alone could belong to a single component, so it does not stand for the whole
    // system.
    QTest::newRow("no rule") << page("Operational") << QString::fromUtf8("Status prüfen") << "warning";
    QTest::newRow("empty page") << QByteArray() << QString::fromUtf8("Status prüfen") << "warning";
    // The length is given because the bytes contain zeros; without it the array would end before
    // the first byte. The second zero stands where the phrase has its space, so the phrase is not
    // found.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x80 all systems\x00operational", 28)
                                    << QString::fromUtf8("Status prüfen") << "warning";
}

void TestServiceStatusRules::nfon() {
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    QFETCH(QString, state);
    const ServiceStatus status = nfonStatusFromPage(page);
    QCOMPARE(status.text, text);
    QCOMPARE(status.state, state);
    // Only the fallback names no state: the tooltip calls that a failed reading.
    QCOMPARE(status.named, !text.contains(QString::fromUtf8("Status prüfen")));
}

// The Aruba page lists many components, so here the distance to the name "EU-Central2" decides.
// The nearest status word within 1000 characters after the name counts; failing that, the nearest
// within 1000 before it; failing that, the box asks the user to check.
void TestServiceStatusRules::aruba_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("state");
    const QString unread = QString::fromUtf8("EU2: Status prüfen");
    QTest::newRow("real page, neighbours in other states")
        << fixture("aruba_status_eu2_operational.html") << "EU2 Operational"
        << "ok";
    // "Operational" begins 50 characters after the name, the other phrase 50 + 11 + 139 = 200
    // after it. The next row swaps the two at the same distances, so neither kind of word has
    // precedence.
    QTest::newRow("nearest word after the name wins")
        << page("EU-Central2" + filler(50) + "Operational" + filler(139) + "Degraded Performance")
        << "EU2 Operational"
        << "ok";
    QTest::newRow("nearest wins the other way round")
        << page("EU-Central2" + filler(50) + "Degraded Performance" + filler(130) + "Operational")
        << "EU2 eingeschränkt"
        << "warning";
    QTest::newRow("maintenance") << page("<span>EU-Central2</span>\n<span>Maintenance</span>")
                                 << QString::fromUtf8("EU2 eingeschränkt") << "warning";
    // Unlike on the NFON page, where a partial outage is a warning.
    QTest::newRow("partial outage is a fault")
        << page("EU-Central2 Partial Outage") << QString::fromUtf8("EU2 Störung") << "error";
    QTest::newRow("major outage, letter case ignored")
        << page("eu-central2 MAJOR OUTAGE") << QString::fromUtf8("EU2 Störung") << "error";
    // The distance runs from the end of the name to the start of the word; 1000 still counts, 1001
    // in the next row does not.
    QTest::newRow("word exactly 1000 characters after")
        << page("EU-Central2" + filler(1000) + "Operational") << "EU2 Operational"
        << "ok";
    QTest::newRow("word 1001 characters after")
        << page("EU-Central2" + filler(1001) + "Operational") << unread << "warning";
    // 1900 bytes but 1000 characters: a limit counted in bytes would miss the word. The page
    // therefore has to be decoded before it is searched.
    QTest::newRow("characters, not bytes: 1000 umlauts")
        << page("EU-Central2" + filler(1000, "ä") + "Major Outage") << QString::fromUtf8("EU2 Störung")
        << "error";
    QTest::newRow("characters, not bytes: 1001 umlauts")
        << page("EU-Central2" + filler(1001, "ä") + "Major Outage") << unread << "warning";
    QTest::newRow("word only before the name") << page("Maintenance" + filler(300) + "EU-Central2")
                                               << QString::fromUtf8("EU2 eingeschränkt") << "warning";
    QTest::newRow("word exactly 1000 characters before")
        << page("Partial Outage" + filler(1000) + "EU-Central2") << QString::fromUtf8("EU2 Störung")
        << "error";
    QTest::newRow("word 1001 characters before")
        << page("Partial Outage" + filler(1001) + "EU-Central2") << unread << "warning";
    QTest::newRow("1001 characters away on both sides")
        << page("Operational" + filler(1001) + "EU-Central2" + filler(1001) + "Major Outage") << unread
        << "warning";
    // "Operational" ends 20 characters before the name, "Major Outage" 20 + 11 + 100 = 131 before
    // it. The first match in the page would be the wrong one here.
    QTest::newRow("before the name, the nearest word wins")
        << page("Major Outage" + filler(100) + "Operational" + filler(20) + "EU-Central2")
        << "EU2 Operational"
        << "ok";
    QTest::newRow("before the name, the nearest word wins whatever its kind")
        << page("Operational" + filler(100) + "Maintenance" + filler(20) + "EU-Central2")
        << QString::fromUtf8("EU2 eingeschränkt") << "warning";
    // Direction comes before distance: the word 900 characters after the name beats the one a
    // single space before it.
    QTest::newRow("after wins over before")
        << page("Major Outage EU-Central2" + filler(900) + "Operational") << "EU2 Operational"
        << "ok";
    // From the first mention the word is 1519 characters away and out of reach; the second mention
    // has it close by. The search must not stop at the first name.
    QTest::newRow("a later mention of the name is read")
        << page("EU-Central2" + filler(1500) + "<b>EU-Central2</b> Maintenance") << "EU2 eingeschränkt"
        << "warning";
    // Words of neighbouring components do not count, even when the name differs in its last digit
    // alone.
    QTest::newRow("other components only")
        << page("EU-Central3 Partial Outage, US-West1 Operational") << unread << "warning";
    QTest::newRow("name without any status word")
        << page("EU-Central2 is listed here") << unread << "warning";
    QTest::newRow("empty page") << QByteArray() << unread << "warning";
    // The name is found between the zeros, but no status word. The last byte begins a UTF-8
    // character that is cut off, which must not upset the decoding.
    QTest::newRow("binary garbage") << QByteArray("\xff\x00\xfe EU-Central2\x00\xc3", 17) << unread
                                    << "warning";
}

void TestServiceStatusRules::aruba() {
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    QFETCH(QString, state);
    const ServiceStatus status = arubaEu2StatusFromPage(page);
    QCOMPARE(status.text, text);
    QCOMPARE(status.state, state);
    // Only the fallback names no state: the tooltip calls that a failed reading.
    QCOMPARE(status.named, !text.contains(QString::fromUtf8("Status prüfen")));
}

void TestServiceStatusRules::colors_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("color");
    QTest::newRow("ok") << "ok"
                        << "#16A34A";
    QTest::newRow("warning") << "warning"
                             << "#D97706";
    QTest::newRow("error") << "error"
                           << "#DC2626";
    QTest::newRow("unknown") << "unknown"
                             << "#64748B";
    // States are compared with their letter case, unlike the words on the pages; a state that is
    // not known gets the colour of "unknown".
    QTest::newRow("any other") << "OK"
                               << "#64748B";
}

void TestServiceStatusRules::colors() {
    QFETCH(QString, state);
    QFETCH(QString, color);
    QCOMPARE(serviceStateColor(state), color);
}

// These states are set without a page to read. They are "unknown" and so grey, whereas a page that
// was read but not understood gives a "warning".
void TestServiceStatusRules::fixedStates() {
    QCOMPARE(nfonNoConnectionStatus().text, "keine Verbindung");
    QCOMPARE(nfonFailureStatus().text, "Verbindungsfehler");
    QCOMPARE(arubaNoConnectionStatus().text, "EU2: keine Verbindung");
    QCOMPARE(arubaFailureStatus().text, "EU2: Verbindungsfehler");
    for (const ServiceStatus& status :
         {nfonNoConnectionStatus(), nfonFailureStatus(), arubaNoConnectionStatus(), arubaFailureStatus()})
        QCOMPARE(status.state, "unknown");
}

// The rules are plain functions, so no application object is created.
QTEST_APPLESS_MAIN(TestServiceStatusRules)
#include "test_service_status_rules.moc"
