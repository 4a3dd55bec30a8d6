// SPDX-License-Identifier: MIT
// Texts fitted to a width: cut with "…" between characters, or drawn in a smaller size.
#include "ui/emoji_text.h"
#include "ui/text_fit.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {
// A single character, so chopped(1) below removes the whole ellipsis and leaves the kept text.
const QString ELLIPSIS = QString(QChar(0x2026));

// The position counts UTF-16 units, not visible characters. The family emoji below takes 2 + 1 + 2
// + 1 + 2 = 8 of them, so 8 is a boundary while 2, after the first person, is not.
bool endsBetweenCharacters(const QString& text, qsizetype position) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}
} // namespace

// Both functions are checked against measured widths and not against fixed results, as the exact
// cut depends on the fonts installed.
class TextFitTest : public QObject {
    Q_OBJECT
private slots:
    void elidedToWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("share"); // of the text's whole width
        QTest::newRow("fits") << QStringLiteral("Wind 14.8 km/h") << 1.0;
        QTest::newRow("half") << QStringLiteral("Frankfurt am Main, Hesse, Germany") << 0.5;
        QTest::newRow("place with a pin") << QString::fromUtf8("📍 Frankfurt am Main, Hesse, Germany") << 0.3;
        // A family: three people joined by zero-width joiners, five times.
        QTest::newRow("joined emoji are never split")
            << QString::fromUtf8("👨‍👩‍👧").repeated(5) << 0.5;
        QTest::newRow("no room but for the ellipsis") << QStringLiteral("Bedeckt") << 0.01;
    }
    void elidedToWidth() {
        QFETCH(QString, text);
        QFETCH(qreal, share);
        const QFont font = uiFont(9);
        // The width is a share of the measured text, so each row asks for the same kind of cut
        // whatever the font.
        const qreal width = emojiTextWidth(text, font) * share;
        const QString shown = ::elidedToWidth(text, font, width);
        if (share >= 1.0) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY2(shown.endsWith(ELLIPSIS), qPrintable(shown));
        const QString kept = shown.chopped(1);
        // Text may only be lost at the end; what is left must match the original from its first
        // character.
        QVERIFY(text.startsWith(kept));
        QVERIFY(endsBetweenCharacters(text, kept.size()));
        // A cut after a word drops the space too, so the ellipsis follows the word directly.
        QVERIFY(!kept.endsWith(QLatin1Char(' ')));
        // Within the width unless not even the ellipsis fits; one more character would not fit.
        if (kept.isEmpty())
            return;
        QVERIFY(emojiTextWidth(shown, font) <= width);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(kept.size());
        // Adding the next whole character must exceed the width, which shows that no more was cut
        // than needed.
        const qsizetype next = finder.toNextBoundary();
        QVERIFY(emojiTextWidth(text.left(next) + ELLIPSIS, font) > width);
    }

    void fontFittingWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits at its own size") << QStringLiteral("Operational") << 110.0 << false;
        QTest::newRow("too wide") << QStringLiteral("Verbindungsfehler") << 90.0 << true;
    }
    void fontFittingWidth() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(bool, smaller);
        const QFont font = uiFont(8, true);
        const QFont fitted = ::fontFittingWidth(font, text, width);
        // Only the size may change; the bold weight has to survive.
        QVERIFY(fitted.bold());
        // Works both ways: a text that fits must keep its size, one that is too wide must lose
        // some.
        QCOMPARE(fitted.pointSizeF() < font.pointSizeF(), smaller);
        QVERIFY(QFontMetricsF(fitted).horizontalAdvance(text) <= width);
    }

    void fontFittingWidthStopsAtAReadableSize() {
        // No readable size fits into a width of 5, so the shrinking stops at 5 points and the text
        // may stay wider than asked. Callers cannot rely on the result fitting.
        const QFont fitted = ::fontFittingWidth(uiFont(8, true), QStringLiteral("Verbindungsfehler"), 5);
        QCOMPARE(fitted.pointSizeF(), 5.0);
    }
};

QTEST_MAIN(TextFitTest)
#include "test_text_fit.moc"
