// SPDX-License-Identifier: MIT
// The contrast ratio of two colours and the readable shade of a text colour on a background.
#include "core/text_contrast.h"

#include <QTest>

// The tests are table-driven: the first checks the ratio itself, the other two check
// readableTextColor() on either side of the limit READABLE_CONTRAST. A text colour that already
// reads well, or cannot be judged, comes back unchanged; one that does not is replaced by a shade
// whose ratio is measured again with contrastRatio(). A wrong ratio would therefore also mislead
// the shade test, so look at the first test first when several fail.
class TextContrastTest : public QObject {
    Q_OBJECT
private slots:
    void contrastRatio_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("ratio");
        // The two ends of the scale: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a
        // colour on itself gives 1.
        QTest::newRow("black on white") << "#000000"
                                        << "#FFFFFF" << 21.0;
        QTest::newRow("alike") << "#1E3A8A"
                               << "#1E3A8A" << 1.0;
        QTest::newRow("Kp yellow on the default header") << "#EAB308"
                                                         << "#DDE3EA" << 1.48;
        QTest::newRow("order does not matter") << "#DDE3EA"
                                               << "#EAB308" << 1.48;
        QTest::newRow("NOTAM green on the default header") << "#4ADE80"
                                                           << "#DDE3EA" << 1.35;
        QTest::newRow("mid grey on white") << "#767676"
                                           << "#FFFFFF" << 4.54;
    }
    void contrastRatio() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, ratio);
        // The table holds two decimals, so the result is rounded to match: 4.542 becomes 454.2,
        // then 454, then 4.54. The leading :: is needed because the slot of the same name hides
        // the free function.
        QCOMPARE(std::round(::contrastRatio(QColor(first), QColor(second)) * 100) / 100, ratio);
    }

    void readableColoursAreKeptAsWritten_data() {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::newRow("dark title on the default header") << "#DDE3EA"
                                                          << "#334155";
        // A name stays a name: "white" must not come back as a hex value.
        QTest::newRow("white by name on dark blue") << "#1E3A8A"
                                                    << "white";
        QTest::newRow("notice red on the default header") << "#DDE3EA"
                                                          << "#DC2626";
        QTest::newRow("near-black on the default header") << "#DDE3EA"
                                                          << "#111827";
        QTest::newRow("lower-case letters") << "#1e3a8a"
                                            << "#eaf2fa";
        // Without two valid colours there is no ratio, so the text colour is passed through, even
        // when it is itself the invalid one.
        QTest::newRow("no valid background") << "kein"
                                             << "#EAB308";
        QTest::newRow("no valid text colour") << "#DDE3EA"
                                              << "kein";
    }
    void readableColoursAreKeptAsWritten() {
        QFETCH(QString, background);
        QFETCH(QString, text);
        // Compared as strings and not as colours, so a change of letter case or notation fails
        // too.
        QCOMPARE(readableTextColor(background, text), text);
    }

    // A pale text takes the shade of its hue that just reaches 3:1: darker on a light background,
    // lighter on a dark one, and no further than needed.
    void paleTextTakesTheNearestReadableShade_data() {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("darker");
        QTest::newRow("Kp yellow on the default header") << "#DDE3EA"
                                                         << "#EAB308" << true;
        QTest::newRow("NOTAM green on the default header") << "#DDE3EA"
                                                           << "#4ADE80" << true;
        QTest::newRow("white on the default header") << "#DDE3EA"
                                                     << "white" << true;
        QTest::newRow("NOTAM red on the default header") << "#DDE3EA"
                                                         << "#FF6B6B" << true;
        // The same red is kept on the default header above but is too dark here: the background
        // decides, not the text colour alone.
        QTest::newRow("Kp red on dark blue") << "#1E3A8A"
                                             << "#DC2626" << false;
        QTest::newRow("white on a near-white header") << "#F8FAFC"
                                                      << "white" << true;
        QTest::newRow("pale blue on a near-white header") << "#F8FAFC"
                                                          << "#EAF2FA" << true;
        // Black would also reach the limit on this red, at about 4.3, but white reaches about 4.8,
        // and the expected direction is lighter.
        QTest::newRow("Kp green on a red header") << "#DC2626"
                                                  << "#16A34A" << false;
        QTest::newRow("notice red on a red header") << "#DC2626"
                                                    << "#DC2626" << false;
        // The text starts darker than its background and must still become lighter, so the shade
        // passes the background's own lightness on the way.
        QTest::newRow("near-black on dark blue") << "#1E3A8A"
                                                 << "#111827" << false;
        // The extremes leave one direction only: nothing is darker than black or lighter than
        // white.
        QTest::newRow("black on black") << "#000000"
                                        << "#000000" << false;
        QTest::newRow("white on white") << "#FFFFFF"
                                        << "#FFFFFF" << true;
    }
    void paleTextTakesTheNearestReadableShade() {
        QFETCH(QString, background);
        QFETCH(QString, text);
        QFETCH(bool, darker);
        const QColor back(background);
        const QColor given(text);
        const QColor shown(readableTextColor(background, text));
        QVERIFY(shown.isValid());
        const double reached = ::contrastRatio(back, shown);
        // With the check below this holds the ratio between the limit and 0.05 above it. A jump
        // straight to black or white would pass here but fail there.
        QVERIFY2(reached >= READABLE_CONTRAST, qPrintable(QString::number(reached)));
        // The nearest shade: one that reads better would have been further away.
        QVERIFY2(reached < READABLE_CONTRAST + 0.05, qPrintable(QString::number(reached)));
        QCOMPARE(shown.lightnessF() < given.lightnessF(), darker);
        // Greys, black and white have no hue to compare, so they take the other branch.
        if (given.hslSaturationF() > 0) {
            // Hues run from 0 to 1 and meet at red. For 0.995 and 0.005 the plain difference is
            // 0.99, but the distance round the circle is 1 - 0.99 = 0.01, which passes.
            const double apart = std::abs(shown.hslHueF() - given.hslHueF());
            QVERIFY2(std::min(apart, 1 - apart) < 0.02, qPrintable(shown.name())); // hue is a circle
        } else {
            // A text without colour must stay without colour: white may turn grey but not take on
            // a tint.
            QCOMPARE(shown.hslSaturationF(), 0.0f);
        }
    }
};

QTEST_MAIN(TextContrastTest)
#include "test_text_contrast.moc"
