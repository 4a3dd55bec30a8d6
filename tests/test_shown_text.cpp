// SPDX-License-Identifier: MIT
#include "core/shown_text.h"

#include <QtTest>

// Checks textAsShown against a table of texts: up to 1000 UTF-16 units come back unchanged, longer
// ones are cut and end in an ellipsis. QtTest runs cutAfterAThousand once for each row that
// cutAfterAThousand_data adds, and QFETCH picks up the columns by name.
class TestShownText : public QObject {
    Q_OBJECT
private slots:
    void cutAfterAThousand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString thousand(1000, QLatin1Char('a'));
        const QString ellipsis = QString::fromUtf8("…");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("short") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße");
        QTest::newRow("exactly a thousand") << thousand << thousand;
        QTest::newRow("one more") << thousand + QLatin1Char('b') << thousand + ellipsis;
        QTest::newRow("100 MB") << QString(100 * 1000 * 1000, QLatin1Char('a')) << thousand + ellipsis;
        // An emoji across the cut goes whole, never as half a surrogate pair.
        QTest::newRow("emoji across the cut") << QString(999, QLatin1Char('a')) + QString::fromUtf8("📷b")
                                              << QString(999, QLatin1Char('a')) + ellipsis;
        // 998 letters and the two units of the emoji fill exactly 1000, so the emoji stays and
        // only the b gives way. In the row above the pair would end at 1001.
        QTest::newRow("emoji before the cut")
            << QString(998, QLatin1Char('a')) + QString::fromUtf8("📷b")
            << QString(998, QLatin1Char('a')) + QString::fromUtf8("📷") + ellipsis;
    }
    void cutAfterAThousand() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(textAsShown(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "test_shown_text.moc"
