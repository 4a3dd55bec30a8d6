// SPDX-License-Identifier: MIT
#include "ui/font_warm_up.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QTest>
#include <memory>

// The program starts the font thread before the application object exists; here the application
// object is there from the start, which the thread must not mind.
class FontWarmUpTest : public QObject {
    Q_OBJECT
private slots:
    void waitWithoutWarmUpReturnsAtOnce() {
        QElapsedTimer timer;
        timer.start();
        FontWarmUp::wait();
        FontWarmUp::wait();
        QVERIFY(timer.elapsed() < 1000);
    }

    void readyThenWaitLeavesFontsUsable() {
        const FontWarmUp warmUp;
        FontWarmUp::applicationReady();
        FontWarmUp::wait();
        FontWarmUp::wait(); // a second wait finds nothing to wait for
        QVERIFY(
            QFontMetrics(QFont(QStringLiteral("Segoe UI"), 10)).horizontalAdvance(QStringLiteral("Grüße")) >
            0);
    }

    // main() can end before the application object was made (the second start that hands over);
    // the thread then waits for nothing more and the object goes at once.
    void goesWithoutTheApplicationBeingReady() {
        QElapsedTimer timer;
        timer.start();
        { const FontWarmUp warmUp; }
        QVERIFY2(timer.elapsed() < 5000, "the font thread was left waiting for the application");
        FontWarmUp::wait();
    }

    void readyBeforeTheThreadGetsThereIsNotLost() {
        auto warmUp = std::make_unique<FontWarmUp>();
        FontWarmUp::applicationReady(); // most likely while fontconfig is still being read
        QElapsedTimer timer;
        timer.start();
        FontWarmUp::wait();
        QVERIFY(timer.elapsed() < 5000);
        warmUp.reset();
    }
};

QTEST_MAIN(FontWarmUpTest)
#include "test_font_warm_up.moc"
