// SPDX-License-Identifier: MIT
#include "core/unicode_text.h"

#include <QtTest>

// Checks that withoutLoneSurrogates replaces each UTF-16 surrogate without a partner by U+FFFD and
// leaves proper pairs and plain text alone. The data function supplies text and expected result,
// and the test function compares them row by row.
class TestUnicodeText : public QObject {
    Q_OBJECT

private slots:
    void loneSurrogatesReplaced_data();
    void loneSurrogatesReplaced();
};

void TestUnicodeText::loneSurrogatesReplaced_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QChar high(0xD83D);
    const QChar low(0xDCF7);
    const QChar fffd(0xFFFD);
    const QString pair = QString(high) + low; // 📷
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain text with umlauts") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße");
    QTest::newRow("pair kept") << "a" + pair + "b"
                               << "a" + pair + "b";
    QTest::newRow("high alone in the middle") << "a" + QString(high) + "b"
                                              << "a" + QString(fffd) + "b";
    QTest::newRow("high at the end") << "a" + QString(high) << "a" + QString(fffd);
    QTest::newRow("low alone at the start") << QString(low) + "a" << QString(fffd) + "a";
    // A high surrogate pairs only with a low one directly behind it: of high, high, low the first
    // is replaced and the other two stay.
    QTest::newRow("two highs, then a low: the second pairs") << QString(high) + pair << QString(fffd) + pair;
    QTest::newRow("low before high: both alone")
        << QString(low) + QString(high) << QString(fffd) + QString(fffd);
}

void TestUnicodeText::loneSurrogatesReplaced() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(withoutLoneSurrogates(text), expected);
    // Independent of the expected column: whatever the input, the result has to be valid UTF-16.
    QVERIFY(withoutLoneSurrogates(text).isValidUtf16());
}

QTEST_GUILESS_MAIN(TestUnicodeText)
#include "test_unicode_text.moc"
