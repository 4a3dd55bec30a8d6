// SPDX-License-Identifier: MIT
// The main window's first size on screens of every size.
#include "core/window_size_rules.h"

#include <QTest>

// Checks mainWindowSize() against a table of screens. fitsTheScreen_data() fills the rows, and Qt
// Test runs fitsTheScreen() once for each, fetching the columns by name. The rows expect a window
// of 1350 x 850 with a minimum of 1000 x 650, both reduced where the screen less the frame is
// smaller. A position is expected only where the size had to give.
class WindowSizeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void fitsTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("position");
        const QMargins none;
        const QMargins titleBar(4, 28, 4, 4);
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << none << QSize(1024, 600) << QSize(1000, 600)
                                    << true << QPoint(0, 0);
        // The frame comes off the screen first: 1024 - 8 = 1016 and 600 - 32 = 568. The minimum
        // height drops to 568 with it, while a width of 1000 still fits.
        QTest::newRow("1024 x 600 with a title bar") << QRect(0, 0, 1024, 600) << titleBar << QSize(1016, 568)
                                                     << QSize(1000, 568) << true << QPoint(0, 0);
        QTest::newRow("1280 x 720") << QRect(0, 0, 1280, 720) << none << QSize(1280, 720) << QSize(1000, 650)
                                    << true << QPoint(0, 0);
        // Only the height has to give: the window is centred across.
        QTest::newRow("1366 x 768 less a panel")
            << QRect(0, 0, 1366, 740) << none << QSize(1350, 740) << QSize(1000, 650) << true << QPoint(8, 0);
        // The position is the frame's corner, not the content's: 1350 + 8 = 1358 leaves 8 of 1366
        // px, so 4 on each side.
        QTest::newRow("1366 x 768 with a title bar") << QRect(0, 0, 1366, 768) << titleBar << QSize(1350, 736)
                                                     << QSize(1000, 650) << true << QPoint(4, 0);
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << titleBar << QSize(1350, 850)
                                     << QSize(1000, 650) << false << QPoint();
        // The limit case: a screen of just the wanted size counts as fitting, so no position is
        // expected.
        QTest::newRow("exactly 1350 x 850")
            << QRect(0, 0, 1350, 850) << none << QSize(1350, 850) << QSize(1000, 650) << false << QPoint();
        QTest::newRow("second screen right of the first, panel on top")
            << QRect(1920, 32, 1024, 736) << none << QSize(1024, 736) << QSize(1000, 650) << true
            << QPoint(1920, 32);
        QTest::newRow("screen left of and above the primary")
            << QRect(-1280, -200, 1280, 800) << none << QSize(1280, 800) << QSize(1000, 650) << true
            << QPoint(-1280, -200);
        QTest::newRow("tiny") << QRect(10, 20, 640, 480) << none << QSize(640, 480) << QSize(640, 480) << true
                              << QPoint(10, 20);
        // A null rectangle must not shrink the window to nothing.
        QTest::newRow("no screen known")
            << QRect() << none << QSize(1350, 850) << QSize(1000, 650) << false << QPoint();
    }
    void fitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(bool, placed);
        QFETCH(QPoint, position);
        const MainWindowSize fitted = mainWindowSize(available, frame);
        QCOMPARE(fitted.size, size);
        QCOMPARE(fitted.minimum, minimum);
        QCOMPARE(fitted.position.has_value(), placed);
        // A failed QCOMPARE returns from the function, so the position is read only when it has a
        // value.
        if (placed) {
            QCOMPARE(*fitted.position, position);
            // The whole frame is on the screen.
            QVERIFY(available.contains(QRect(*fitted.position, fitted.size.grownBy(frame))));
        }
    }
};

QTEST_GUILESS_MAIN(WindowSizeRulesTest)
#include "test_window_size_rules.moc"
