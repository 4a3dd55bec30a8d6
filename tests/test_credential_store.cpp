// SPDX-License-Identifier: MIT
#include "core/credential_store.h"
#include "support/capture_stdout.h"
#include "support/slow_secret_backend.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

namespace {

// Shared by nearly all tests; the expected request strings such as "write notam_api_key=a" spell
// it out, so a change here has to be made there too.
const QString kKey = QStringLiteral("notam_api_key");
const QByteArray kFallBackLine =
    "Schlüsselbund nicht verfügbar, Schlüssel nur für diese Sitzung im Speicher: ";

// Builds the store under test over a slow backend that the test keeps in its own hands. slow is
// declared before store and so destroyed after it, because the store's destructor still waits for
// requests to that backend. For the same reason backend can still be read after store.reset().
struct Store {
    SlowSecretBackend slow;
    SlowSecretBackend* backend = &slow;
    std::unique_ptr<KeychainCredentialStore> store;

    // Both times are milliseconds. With the defaults the backend answers after 30, far inside the
    // time-out of 3000; a test of the time-out passes a small first value and sets answers to
    // false.
    explicit Store(int timeoutMs = 3000, int delayMs = 30) {
        slow.delayMs = delayMs;
        store = std::make_unique<KeychainCredentialStore>(std::make_unique<BorrowedSecretBackend>(slow),
                                                          timeoutMs);
    }
};

} // namespace

// The tests drive the store through write, read and remove, let the event loop turn with the QTRY
// macros, and then compare what the store returns, what the backend was asked to do (started) and
// what it ended up holding (stored). Printed lines are caught with captureStdout, because the
// fall-back to memory shows itself there.
class TestCredentialStore : public QObject {
    Q_OBJECT

private slots:
    void writeReturnsAtOnce() {
        Store s(3000, 200);
        bool timerRan = false;
        // A zero timer fires on the next turn of the event loop, so it tells whether write() spun
        // a loop of its own while waiting.
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        QElapsedTimer clock;
        clock.start();
        s.store->write(kKey, "geheim");
        // Nothing ran inside the call: no event loop turned while the store was busy.
        QVERIFY(!timerRan);
        // The backend takes 200 ms here, so a write that waited for the answer could not stay
        // under 150.
        QVERIFY(clock.elapsed() < 150);
        QVERIFY(s.store->busy());
        QVERIFY(s.backend->stored.isEmpty());
        // Read right after the write: the new value, without a round trip.
        QCOMPARE(s.store->read(kKey), std::optional<QString>("geheim"));
        QCOMPARE(s.backend->started, QStringList{"write notam_api_key=geheim"});
        QTRY_COMPARE(s.backend->stored.value(kKey), QStringLiteral("geheim"));
        QVERIFY(!s.store->busy());
    }

    void changesArriveInOrder_data() {
        QTest::addColumn<QStringList>("calls"); // "w:value" or "r" (remove)
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<std::optional<QString>>("storedAtEnd");

        QTest::newRow("one write") << QStringList{"w:a"} << QStringList{"write notam_api_key=a"}
                                   << std::optional<QString>("a");
        // a goes out at once; b, c and d arrive while it is in flight and each replaces the one
        // waiting, so d is the second and last request.
        QTest::newRow("quick writes: the first in flight, only the last of the rest")
            << QStringList{"w:a", "w:b", "w:c", "w:d"}
            << QStringList{"write notam_api_key=a", "write notam_api_key=d"} << std::optional<QString>("d");
        QTest::newRow("removed after writing")
            << QStringList{"w:a", "w:b", "r"} << QStringList{"write notam_api_key=a", "remove notam_api_key"}
            << std::optional<QString>();
        QTest::newRow("written again after removing")
            << QStringList{"w:a", "r", "w:c"} << QStringList{"write notam_api_key=a", "write notam_api_key=c"}
            << std::optional<QString>("c");
        QTest::newRow("remove while nothing is stored")
            << QStringList{"r"} << QStringList{"remove notam_api_key"} << std::optional<QString>();
    }
    void changesArriveInOrder() {
        QFETCH(QStringList, calls);
        QFETCH(QStringList, sent);
        QFETCH(std::optional<QString>, storedAtEnd);
        Store s;
        // The expected content at each moment: the value of the latest write, or nothing after a
        // remove. Every read is held against it at once, whatever is still on its way to the
        // backend.
        std::optional<QString> last;
        const QByteArray printed = captureStdout([&] {
            for (const QString& call : calls) {
                if (call == "r") {
                    s.store->remove(kKey);
                    last.reset();
                } else {
                    last = call.mid(2);
                    s.store->write(kKey, *last);
                }
                QCOMPARE(s.store->read(kKey), last);
            }
            QTRY_VERIFY(!s.store->busy());
        });
        QCOMPARE(printed, QByteArray());
        QCOMPARE(s.backend->started, sent);
        QCOMPARE(s.backend->mostInFlight, 1);
        // value() gives an empty string for a missing key as well, so contains() has to decide
        // first.
        QCOMPARE(s.backend->stored.contains(kKey) ? std::optional<QString>(s.backend->stored.value(kKey))
                                                  : std::optional<QString>(),
                 storedAtEnd);
        QCOMPARE(s.store->read(kKey), storedAtEnd);
    }

    void writeReportsWhetherStoreTookIt_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("taken"); // "value=yes|no" in the order the answers came

        QTest::newRow("taken") << true << "" << QStringList{"a"} << QStringList{"a=yes"};
        QTest::newRow("refused") << true << "Zugriff verweigert" << QStringList{"a"} << QStringList{"a=no"};
        QTest::newRow("no answer within the time-out")
            << false << "" << QStringList{"a"} << QStringList{"a=no"};
        // b is answered before a: c pushes it out of the queue while a is still in flight. So b=no
        // comes first, then a=yes and c=yes as the backend finishes them.
        QTest::newRow("replaced before it was sent")
            << true << "" << QStringList{"a", "b", "c"} << QStringList{"b=no", "a=yes", "c=yes"};
        QTest::newRow("refused with more queued")
            << true << "Zugriff verweigert" << QStringList{"a", "b"} << QStringList{"a=no", "b=no"};
    }
    void writeReportsWhetherStoreTookIt() {
        QFETCH(bool, answers);
        QFETCH(QString, failure);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, taken);
        Store s(answers ? 3000 : 50, 10);
        s.backend->answers = answers;
        s.backend->failure = failure;
        QObject context;
        QStringList got;
        // True just while a write() call is running, so a callback coming from inside that call
        // would see it set and fail the check.
        bool writing = false;
        captureStdout([&] {
            for (const QString& value : writes) {
                writing = true;
                s.store->write(kKey, value, &context, [&, value](bool stored) {
                    // Never inside the caller.
                    QVERIFY(!writing);
                    got << value + (stored ? "=yes" : "=no");
                });
                writing = false;
            }
            QTRY_COMPARE(got.size(), taken.size());
            // A store that failed once is not asked again; a write now is turned down, later.
            if (!failure.isEmpty() || !answers) {
                writing = true;
                s.store->write(kKey, "danach", &context, [&](bool stored) {
                    QVERIFY(!writing);
                    got << QStringLiteral("danach=") + (stored ? "yes" : "no");
                });
                writing = false;
                taken << "danach=no";
                QTRY_COMPARE(got.size(), taken.size());
            }
        });
        QCOMPARE(got, taken);
        // Twice the backend's delay of 10 ms with the event loop running: time for a second
        // callback to show up in got.
        QTest::qWait(20);
        QCOMPARE(got, taken); // each answered once
    }

    void readAsksTheStoreOnce() {
        Store s;
        s.backend->stored.insert(kKey, "aus dem Schlüsselbund");
        QCOMPARE(s.store->read(kKey), std::optional<QString>("aus dem Schlüsselbund"));
        QCOMPARE(s.store->read("anderer"), std::optional<QString>());
        QCOMPARE(s.store->read(kKey), std::optional<QString>("aus dem Schlüsselbund"));
        // Three reads but two requests: the repeated key is answered from what its first read
        // brought. The extra parentheses keep the comma of the braced list from splitting the
        // macro's arguments.
        QCOMPARE(s.backend->started, (QStringList{"read notam_api_key", "read anderer"}));
    }

    void storeThatFailsKeepsKeyInMemory_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("refused") << true << "Zugriff verweigert" << QByteArray("Zugriff verweigert");
        QTest::newRow("no answer") << false << "" << QByteArray("Zeitüberschreitung");
    }
    void storeThatFailsKeepsKeyInMemory() {
        QFETCH(bool, answers);
        QFETCH(QString, failure);
        QFETCH(QByteArray, reason);
        Store s(100, 10);
        s.backend->answers = answers;
        s.backend->failure = failure;
        const QByteArray printed = captureStdout([&] {
            s.store->write(kKey, "erster");
            s.store->write(kKey, "zweiter");
            // busy() ends with the failure: "erster" is refused, or times out after 100 ms, and
            // "zweiter" behind it is never sent. From then on a write is settled in memory, so
            // busy() is still false right after "dritter", and the fall-back line is printed once
            // for all three.
            QTRY_VERIFY(!s.store->busy());
            s.store->write(kKey, "dritter");
            QVERIFY(!s.store->busy());
        });
        QCOMPARE(printed, kFallBackLine + reason + "\n");
        QCOMPARE(s.backend->started, QStringList{"write notam_api_key=erster"});
        QVERIFY(s.backend->stored.isEmpty());
        QCOMPARE(s.store->read(kKey), std::optional<QString>("dritter"));
    }

    void readWithoutAnswerFallsBack() {
        Store s(50, 10);
        s.backend->answers = false;
        // Starts with a value, so the empty result below proves that read() returned nothing, not
        // that the assignment never ran.
        std::optional<QString> got = QStringLiteral("unberührt");
        const QByteArray printed = captureStdout([&] { got = s.store->read(kKey); });
        QCOMPARE(got, std::optional<QString>());
        QCOMPARE(printed, kFallBackLine + "Zeitüberschreitung\n");
        s.store->write(kKey, "nur im Speicher");
        QCOMPARE(s.store->read(kKey), std::optional<QString>("nur im Speicher"));
        QCOMPARE(s.backend->started, QStringList{"read notam_api_key"});
    }

    void pendingWritesReachStoreBeforeTheEnd() {
        // At 50 ms per request all three writes are still open at the reset: one in flight, a
        // newer value for the same key, and one for another key.
        Store s(3000, 50);
        s.store->write(kKey, "vorher");
        s.store->write(kKey, "kurz vor Schluss");
        s.store->write("zweiter", "auch");
        QVERIFY(s.backend->stored.isEmpty());
        // Destroyed as at the end of the program: it waits for what is still queued.
        s.store.reset();
        QCOMPARE(s.backend->stored.value(kKey), QStringLiteral("kurz vor Schluss"));
        QCOMPARE(s.backend->stored.value("zweiter"), QStringLiteral("auch"));
    }

    void endWaitsNoLongerThanTheTimeOut() {
        Store s(100, 10);
        s.backend->answers = false;
        QByteArray printed;
        QElapsedTimer clock;
        printed = captureStdout([&] {
            s.store->write(kKey, "geheim");
            // Started after the write, so just the destructor is timed. Against a time-out of 100
            // ms, the limit of 2000 leaves room for a slow machine.
            clock.start();
            s.store.reset();
        });
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(printed, kFallBackLine + "Zeitüberschreitung\n");
    }

    void platformStoreWithoutSessionBus() {
        // The test runs without a session bus: the real store fails at once, and the key stays.
        if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != QLatin1String("disabled:"))
            QSKIP("needs DBUS_SESSION_BUS_ADDRESS=disabled:");
        KeychainCredentialStore store(QStringLiteral("Dashboard Test"), 3000);
        const QByteArray printed = captureStdout([&] {
            store.write(kKey, "geheim");
            QCOMPARE(store.read(kKey), std::optional<QString>("geheim"));
            QTRY_VERIFY(!store.busy());
        });
        QVERIFY2(printed.startsWith(kFallBackLine), printed.constData());
        QCOMPARE(printed.count('\n'), 1);
        QVERIFY(!printed.contains("geheim"));
        QCOMPARE(store.read(kKey), std::optional<QString>("geheim"));
    }
};

// The store needs a running event loop, which the macro's QCoreApplication gives without a window
// system.
QTEST_GUILESS_MAIN(TestCredentialStore)
#include "test_credential_store.moc"
