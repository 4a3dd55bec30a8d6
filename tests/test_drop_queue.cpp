// SPDX-License-Identifier: MIT
#include "core/drop_queue.h"

#include <QTest>
#include <thread>

// Checks a queue in which one put is one gesture: take hands back whole gestures in the order they
// were put, or an empty optional when none is waiting.
class TestDropQueue : public QObject {
    Q_OBJECT

private slots:
    void putKeepsTrimmedPaths_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("item"); // empty: nothing is queued
        QTest::newRow("three paths in delivery order") << QStringList{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"}
                                                       << QStringList{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"};
        QTest::newRow("surrounding white space trimmed")
            << QStringList{"  C:\\Daten\\Mein Bericht.pdf\t", "\r\n/home/anna/b.pdf "}
            << QStringList{"C:\\Daten\\Mein Bericht.pdf", "/home/anna/b.pdf"};
        QTest::newRow("blank paths left out") << QStringList{"", "C:\\a.txt", "   ", "\t\n", "C:\\b.txt"}
                                              << QStringList{"C:\\a.txt", "C:\\b.txt"};
        QTest::newRow("only blank paths") << QStringList{"", " ", "\t"} << QStringList{};
        QTest::newRow("no path") << QStringList{} << QStringList{};
    }
    void putKeepsTrimmedPaths() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, item);
        DropQueue queue;
        queue.put(paths);
        // A gesture that contains only blank paths must not be queued at all, so the queue stays
        // empty instead of holding an empty list.
        QCOMPARE(queue.empty(), item.isEmpty());
        const std::optional<QStringList> taken = queue.take();
        QCOMPARE(taken.has_value(), !item.isEmpty());
        if (taken)
            QCOMPARE(*taken, item);
        QVERIFY(queue.empty());
        QVERIFY(!queue.take());
    }

    void gesturesComeOutInOrder() {
        DropQueue queue;
        queue.put({"/a"});
        // This blank gesture leaves no trace: the second take below already returns /b and /c,
        // still together.
        queue.put({" "});
        queue.put({"/b", "/c"});
        QCOMPARE(queue.take().value_or(QStringList{}), QStringList{"/a"});
        QCOMPARE(queue.take().value_or(QStringList{}), (QStringList{"/b", "/c"}));
        QVERIFY(!queue.take());
    }

    // Any thread may put while the user-interface thread takes; nothing is lost or reordered.
    void putFromOtherThreads() {
        DropQueue queue;
        constexpr int perThread = 2000;
        const auto producer = [&queue](const QString& prefix) {
            for (int i = 0; i < perThread; ++i)
                queue.put({prefix + QString::number(i)});
        };
        std::thread first(producer, QStringLiteral("a"));
        std::thread second(producer, QStringLiteral("b"));
        int nextA = 0;
        int nextB = 0;
        // A failed check in this lambda returns only from the lambda. The waiting loop therefore
        // asks currentTestFailed, or it would spin forever on a count that can no longer be
        // reached.
        const auto drain = [&] {
            while (std::optional<QStringList> item = queue.take()) {
                QCOMPARE(item->size(), 1);
                const QString path = item->first();
                // The two threads may interleave freely, but each one's numbers must arrive as 0,
                // 1, 2 and so on, so each prefix has its own counter.
                int& next = path.startsWith('a') ? nextA : nextB;
                QCOMPARE(path.mid(1).toInt(), next);
                ++next;
            }
        };
        while (nextA + nextB < 2 * perThread && !QTest::currentTestFailed()) {
            drain();
            if (nextA + nextB < 2 * perThread)
                std::this_thread::yield();
        }
        // Joined even after a failure, since destroying a thread that is still joinable ends the
        // program.
        first.join();
        second.join();
        // Collects what was put after the waiting loop ended early.
        drain();
        QCOMPARE(nextA, perThread);
        QCOMPARE(nextB, perThread);
    }
};

QTEST_GUILESS_MAIN(TestDropQueue)
#include "test_drop_queue.moc"
