// SPDX-License-Identifier: MIT
// Work handed to a worker and its result handed back: on which thread each half runs, and that a
// result for a context that is gone is dropped.
#include "core/off_ui_thread.h"
#include "support/test_server.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

// Runs small jobs through runOffUiThread and getParsed and checks the thread of each half by
// comparing thread pointers. Work happens on a pool thread, and its result returns through the
// event loop of the thread that owns the context object. Semaphores hold the worker at a chosen
// point, so the context can be destroyed before the result exists. The order is then fixed:
// destroy the context, release the worker, wait for the pool, process events, and check that
// nothing was delivered.
class OffUiThreadTest : public QObject {
    Q_OBJECT
private slots:
    void resultComesBackOnTheContextsThread() {
        QObject context;
        QThread* workThread = nullptr;
        QThread* doneThread = nullptr;
        std::optional<int> delivered;
        runOffUiThread(
            &context,
            [&workThread] {
                workThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                doneThread = QThread::currentThread();
                delivered = value;
            });
        // Never inside the call, even when the worker is quick.
        QVERIFY(!delivered);
        // QTRY_COMPARE runs the event loop while it waits; a plain comparison would block the
        // delivery it is waiting for.
        QTRY_COMPARE(delivered, std::optional<int>(42));
        QVERIFY(workThread);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
    }

    void resultForAContextThatIsGoneIsDropped() {
        auto context = std::make_unique<QObject>();
        QSemaphore release;
        std::atomic<bool> workDone = false;
        bool delivered = false;
        runOffUiThread(
            context.get(),
            [&] {
                release.acquire();
                workDone = true;
                return QByteArray("late");
            },
            [&delivered](const QByteArray&) { delivered = true; });
        // The context must go before the worker is released, or the result could be on its way
        // first.
        context.reset();
        release.release();
        QTRY_VERIFY(workDone.load());
        // workDone is set before the worker returns its value, so it does not prove that the job
        // has ended. Only after the pool is idle does processEvents() show whether a delivery was
        // queued.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // The answer is read on a worker with everything the client knows of it.
    void getParsedReadsTheAnswerOnAWorker_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("answer") << 200 << "200 ok: Kp 4";
        // The text ends after the colon because the body is empty for an error status, although
        // the server was given "Kp 4".
        QTest::newRow("error status") << 503 << "503 HTTP-Status 503: ";
    }
    void getParsedReadsTheAnswerOnAWorker() {
        QFETCH(int, status);
        QFETCH(QString, parsed);
        TestServer server;
        server.status("/kp", status, "Kp 4");
        server.start();
        HttpClient http;
        QObject context;
        // Atomic because the worker writes it while this thread may read it.
        std::atomic<QThread*> parseThread = nullptr;
        std::optional<QString> delivered;
        getParsed(
            http, httpRequest(server.url("/kp"), 5000), &context,
            [&parseThread](const HttpResult& result) {
                parseThread = QThread::currentThread();
                return QStringLiteral("%1 %2: %3")
                    .arg(result.status)
                    .arg(result.ok() ? QStringLiteral("ok") : result.error, QString::fromUtf8(result.body));
            },
            [&delivered](const QString& text) { delivered = text; });
        QTRY_VERIFY(delivered);
        QCOMPARE(*delivered, parsed);
        QVERIFY(parseThread.load() != QThread::currentThread());
    }

    // The context goes while its answer is being read: what the worker made of it goes nowhere.
    void getParsedDropsAnAnswerReadForAContextThatIsGone() {
        TestServer server;
        server.serve("/page", "<html>Operational</html>", "text/html");
        server.start();
        HttpClient http;
        auto context = std::make_unique<QObject>();
        // Shared ownership keeps both semaphores alive for the worker even if a failed check
        // leaves this test early.
        auto parsing = std::make_shared<QSemaphore>();
        auto release = std::make_shared<QSemaphore>();
        bool delivered = false;
        getParsed(
            http, httpRequest(server.url("/page"), 5000), context.get(),
            [parsing, release](const HttpResult& result) {
                parsing->release();
                release->acquire();
                return result.body;
            },
            [&delivered](const QByteArray&) { delivered = true; });
        // Waits until the worker is inside the parse function, so the context goes after the
        // answer has arrived and not during the request.
        QTRY_VERIFY(parsing->available() == 1);
        context.reset();
        release->release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(OffUiThreadTest)
#include "test_off_ui_thread.moc"
