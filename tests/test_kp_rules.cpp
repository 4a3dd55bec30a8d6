// SPDX-License-Identifier: MIT
#include "core/kp_rules.h"
#include "support/fixture_text.h"

#include <QtTest>

// Checks how a KP value becomes a text, a colour and a display line, and how a whole response body
// is reduced to either one reading or one failure message. The value, time and answer tests are
// table-driven: a `_data` method fills rows, and the method of the same name runs once per row and
// fetches the columns. Values travel through the tables as JSON text, so that a number, a string
// and null stay distinct until they are parsed. The last test joins both halves by colouring the
// value that readKpAnswer kept.
class TestKpRules : public QObject {
    Q_OBJECT

private slots:
    void valueAndColor_data();
    void valueAndColor();
    void time_data();
    void time();
    void answer_data();
    void answer();
    void readingColor();
};

// The rows sit on both sides of the colour limits: 3.999 is green and 4.0 yellow, 4.99 yellow and
// 5 orange, 6.99 orange and 7 red. Values that are not numbers get #111827.
void TestKpRules::valueAndColor_data() {
    QTest::addColumn<QString>("value"); // as JSON
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("color");
    QTest::newRow("4.0 whole, yellow") << "4.0"
                                       << "4"
                                       << "#EAB308";
    QTest::newRow("6.99 orange") << "6.99"
                                 << "6.99"
                                 << "#F97316";
    QTest::newRow("7 red") << "7"
                           << "7"
                           << "#DC2626";
    QTest::newRow("9 red") << "9"
                           << "9"
                           << "#DC2626";
    QTest::newRow("5 orange") << "5"
                              << "5"
                              << "#F97316";
    QTest::newRow("4.99 yellow") << "4.99"
                                 << "4.99"
                                 << "#EAB308";
    // To two decimals 3.999 is 4, and a colour taken from that text would be the yellow of the 4.0
    // row. The colour therefore has to be chosen before rounding.
    QTest::newRow("3.999 shown as 4, green by the raw value") << "3.999"
                                                              << "4"
                                                              << "#16A34A";
    QTest::newRow("2.67") << "2.6666667"
                          << "2.67"
                          << "#16A34A";
    QTest::newRow("2.5 without trailing zero") << "2.50"
                                               << "2.5"
                                               << "#16A34A";
    QTest::newRow("0") << "0"
                       << "0"
                       << "#16A34A";
    // The inner quotes make this a JSON string. The blanks around the number must not stop it from
    // being read as 5.33, which lies in the orange band.
    QTest::newRow("numeric text") << R"(" 5.33 ")"
                                  << "5.33"
                                  << "#F97316";
    QTest::newRow("text 3P shown as text") << R"("3P")"
                                           << "3P"
                                           << "#111827";
    // Common text-to-number conversions accept "nan", and such a value compares false with every
    // limit. It has to be treated as text before the limits are applied.
    QTest::newRow("text nan is not a number") << R"("nan")"
                                              << "nan"
                                              << "#111827";
    QTest::newRow("empty text") << R"("")"
                                << ""
                                << "#111827";
}

void TestKpRules::valueAndColor() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, color);
    // One parsed value feeds both functions, so a row ties text and colour to the same input.
    const Json raw = Json::parse(value.toStdString());
    QCOMPARE(formatKpValue(raw), shown);
    QCOMPARE(kpColor(raw), color);
}

void TestKpRules::time_data() {
    QTest::addColumn<QString>("tag"); // as JSON
    QTest::addColumn<QString>("display");
    QTest::newRow("long tag: hours and minutes")
        << R"("2026-05-10T21:05:00")" << QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)");
    // The shortest tag that still reaches the end of the minutes: characters 11 to 15 hold
    // "07:45". A length check that is off by one would show the whole tag.
    QTest::newRow("exactly 16 characters")
        << R"("2026-05-10T07:45")" << QString::fromUtf8("☀ KP-Index: 4 (07:45 UTC)");
    QTest::newRow("short tag shown whole")
        << R"(" 21:05 ")" << QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)");
    QTest::newRow("empty tag: no parentheses") << R"("  ")" << QString::fromUtf8("☀ KP-Index: 4");
    QTest::newRow("null tag") << "null" << QString::fromUtf8("☀ KP-Index: 4");
}

void TestKpRules::time() {
    QFETCH(QString, tag);
    QFETCH(QString, display);
    // The value text is fixed at "4", so only the time part varies. An empty result of kpTimeText
    // makes kpDisplayText leave out the parentheses and "UTC".
    QCOMPARE(kpDisplayText("4", kpTimeText(Json::parse(tag.toStdString()))), display);
}

void TestKpRules::answer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("display"); // empty: failure
    QTest::addColumn<QString>("raw");     // the raw value as JSON, or the failure description
    QTest::newRow("trailing record without values")
        << liveFixture("swpc_kp_trailing_null.json") << QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)") << "4";
    // The fallback stays inside the newest record: null at 21:06 leads to its own estimate 3.33,
    // not to the usable 2 of 21:00.
    QTest::newRow("kp_index null, estimated_kp used")
        << QByteArray(R"([{"time_tag":"2026-05-10T21:00:00","kp_index":2},)"
                      R"({"time_tag":"2026-05-10T21:06:00","kp_index":null,"estimated_kp":3.33}])")
        << QString::fromUtf8("☀ KP-Index: 3.33 (21:06 UTC)") << "3.33";
    // The order of the fields decides, not the larger number: 5 is taken although 5.67 stands
    // beside it.
    QTest::newRow("kp_index wins over estimated_kp")
        << QByteArray(R"([{"time_tag":"2026-05-10T21:06:00","kp_index":5,"estimated_kp":5.67}])")
        << QString::fromUtf8("☀ KP-Index: 5 (21:06 UTC)") << "5";
    QTest::newRow("kp_index missing, estimated_kp used")
        << QByteArray(R"([{"time_tag":"2026-05-10T21:06:00","estimated_kp":6.67}])")
        << QString::fromUtf8("☀ KP-Index: 6.67 (21:06 UTC)") << "6.67";
    QTest::newRow("non-objects at the end skipped")
        << QByteArray(R"([{"time_tag":"2026-05-10T21:06:00","kp_index":1},null,"x",[7],42])")
        << QString::fromUtf8("☀ KP-Index: 1 (21:06 UTC)") << "1";
    // The expected raw value keeps its quotes because dump() writes a string as JSON. The tag "t"
    // is too short to cut and is shown whole.
    QTest::newRow("text value kept raw") << QByteArray(R"([{"time_tag":"t","kp_index":"3P"}])")
                                         << QString::fromUtf8("☀ KP-Index: 3P (t UTC)") << R"("3P")";
    // The newest record decides: a value that is no number or text does not hand over to an older one.
    const QByteArray older = R"([{"time_tag":"2026-05-10T20:00:00","kp_index":2},)";
    const QString noValue = QString::fromUtf8("Kein gültiger KP-Wert in der NOAA-Antwort.");
    // Each row closes the array that `older` opens. If the search went on past the newest record,
    // the result would be 2 at 20:00 instead of a failure.
    QTest::newRow("newest value true") << older + R"({"kp_index":true}])"
                                       << "" << noValue;
    // false is not null, so the usable estimate 3 in the same record is not consulted either.
    QTest::newRow("newest value false") << older + R"({"kp_index":false,"estimated_kp":3}])"
                                        << "" << noValue;
    QTest::newRow("newest value an object") << older + R"({"kp_index":{"v":1}}])"
                                            << "" << noValue;
    QTest::newRow("newest value a list") << older + R"({"kp_index":[[[1]]]}])"
                                         << "" << noValue;
    // Here null does lead on to the estimate, and the list found there ends the search.
    QTest::newRow("newest estimated_kp a list") << older + R"({"kp_index":null,"estimated_kp":[3]}])"
                                                << "" << noValue;
    QTest::newRow("no time tag") << QByteArray(R"([{"kp_index":2.33}])")
                                 << QString::fromUtf8("☀ KP-Index: 2.33") << "2.33";
    QTest::newRow("empty array") << QByteArray("[]") << ""
                                 << QString::fromUtf8("NOAA liefert keine KP-Datensätze.");
    QTest::newRow("an object") << QByteArray(R"({"kp_index":3})") << ""
                               << QString::fromUtf8("NOAA liefert keine KP-Datensätze.");
    QTest::newRow("only null values")
        << QByteArray(R"([{"kp_index":null,"estimated_kp":null},{"time_tag":"2026-05-10T21:06:00"}])") << ""
        << QString::fromUtf8("Kein gültiger KP-Wert in der NOAA-Antwort.");
    // An array that has elements but no records gives the message for a missing value, while "[]"
    // gives the one for missing records.
    QTest::newRow("only non-objects") << QByteArray(R"([1,2,"3"])") << ""
                                      << QString::fromUtf8("Kein gültiger KP-Wert in der NOAA-Antwort.");
    QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>") << ""
                              << QString::fromUtf8("Antwort ist kein gültiges JSON.");
    // Code that recurses once per level would exhaust the stack here. The expected outcome is the
    // ordinary failure for invalid JSON.
    QTest::newRow("nested a million levels deep")
        << QByteArray(R"([{"time_tag":"2026-05-10T21:06:00","kp_index":)" + deeplyNestedJson(1000000) +
                      R"(,"x":1}])")
        << "" << QString::fromUtf8("Antwort ist kein gültiges JSON.");
}

void TestKpRules::answer() {
    QFETCH(QByteArray, body);
    QFETCH(QString, display);
    QFETCH(QString, raw);
    const KpOutcome outcome = readKpAnswer(body);
    // An empty display marks a failure row, whose third column is then the message. The return
    // keeps such a row from reaching the dereferences of `reading` below.
    if (display.isEmpty()) {
        QVERIFY(!outcome.reading);
        QCOMPARE(outcome.failure, raw);
        return;
    }
    QVERIFY(outcome.reading);
    QVERIFY(outcome.failure.isEmpty());
    QCOMPARE(outcome.reading->display_text, display);
    // Comparing the dumped JSON also checks the type: the text "3P" comes back with quotes, a
    // number without.
    QCOMPARE(QString::fromStdString(outcome.reading->raw_value.dump()), raw);
}

void TestKpRules::readingColor() {
    // The colour follows the raw value of the record the walk settled on.
    const KpOutcome outcome = readKpAnswer(liveFixture("swpc_kp_trailing_null.json"));
    QVERIFY(outcome.reading);
    QCOMPARE(kpColor(outcome.reading->raw_value), "#EAB308");
    // The text begins with a digit, yet it must not be coloured as 4. The record also has no time
    // tag, which does not prevent a reading.
    const KpOutcome text = readKpAnswer(R"([{"kp_index":"4P"}])");
    QVERIFY(text.reading);
    QCOMPARE(kpColor(text.reading->raw_value), "#111827");
}

// No application object is created, so the tests here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestKpRules)
#include "test_kp_rules.moc"
