// SPDX-License-Identifier: MIT
#include "app/after_first_frame.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// A window that counts its paints.
class CountingWindow : public QWidget {
public:
    // Raised on each paint event, so a callback can read how many paints came before it.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

class AfterFirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnceAfterThePaint() {
        CountingWindow window;
        window.resize(200, 100);
        QObject context;
        // Starts at -1, a value no paint count can have, so the later 1 shows that the callback
        // ran and that the first paint was already counted.
        int paintsSeen = -1;
        int runs = 0;
        runAfterFirstFrame(&window, &context, [&] {
            paintsSeen = window.paints;
            ++runs;
        });
        // Handles pending events while the window is still hidden; a callback merely queued for
        // the next loop turn would run here.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // nothing painted yet
        window.show();
        QTRY_COMPARE(runs, 1);
        QCOMPARE(paintsSeen, 1);
        // Asks for a second paint; a callback still tied to paint events would raise runs to 2
        // during the wait.
        window.update();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void aWindowNeverShownRunsAfterTheFallback() {
        CountingWindow window;
        QObject context;
        int runs = 0;
        QElapsedTimer clock;
        clock.start();
        runAfterFirstFrame(
            &window, &context, [&] { ++runs; }, 150);
        // 60 ms lies inside the 150 ms fallback. The 200 ms wait at the end would expose a
        // fallback that fires twice.
        QTest::qWait(60);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY(clock.elapsed() >= 150);
        QTest::qWait(200);
        QCOMPARE(runs, 1);
    }

    void nothingRunsOnceTheContextIsGone() {
        CountingWindow window;
        window.resize(200, 100);
        auto context = std::make_unique<QObject>();
        int runs = 0;
        runAfterFirstFrame(
            &window, context.get(), [&] { ++runs; }, 100);
        // The context dies before either trigger: first the paint comes, then the wait outlasts
        // the 100 ms fallback, and neither may call the lambda.
        context.reset();
        window.show();
        QTRY_VERIFY(window.paints > 0);
        QTest::qWait(200);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(AfterFirstFrameTest)
#include "test_after_first_frame.moc"
