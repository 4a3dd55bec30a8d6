// SPDX-License-Identifier: MIT
#include "core/background_work.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstring>
#ifndef Q_OS_WIN
#include <dlfcn.h>
#include <netdb.h>
#endif

namespace {

constexpr char kChildMode[] = "BACKGROUND_WORK_CHILD";
constexpr char kMarker[] = "BACKGROUND_WORK_MARKER";
constexpr int kWorkSeconds = 60;
// A name whose lookup waits as one behind a name server that never answers.
constexpr char kSilentName[] = "favicon.schweigt.test";
std::atomic<bool> silentLookupStarted{false};

} // namespace

#ifndef Q_OS_WIN
// Stands in for the system's resolver in this program (and in Qt's lookups it runs).
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
    if (node && std::strcmp(node, kSilentName) == 0) {
        silentLookupStarted = true;
        QThread::sleep(kWorkSeconds);
        return EAI_AGAIN;
    }
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, result);
}
#endif

namespace {

// The end of a program: pooled work as the mode says, a line left in the output buffer, then the end.
int childMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv(kChildMode);
    QThreadPool* pool = QThreadPool::globalInstance();
    if (mode == "host_lookup") {
        QHostInfo::lookupHost(QString::fromLatin1(kSilentName), &app, [](const QHostInfo&) {});
        while (!silentLookupStarted)
            QThread::msleep(1);
    } else if (mode != "idle") {
        pool->setMaxThreadCount(1);
        QSemaphore started;
        pool->start([&started] {
            started.release();
            QThread::sleep(kWorkSeconds);
        });
        started.acquire();
        if (mode == "running_and_queued")
            pool->start([] { std::puts("queued work ran"); });
    }
    std::fputs("before the end\n", stdout); // still buffered: a pipe is fully buffered
    const QString marker = qEnvironmentVariable(kMarker);
    endProgramNow(7, [&marker] {
        QFile file(marker);
        file.open(QIODevice::WriteOnly);
    });
    std::fputs("returned\n", stdout);
    return 3;
}

} // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT
private slots:
    void end_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("dutiesRan");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("nothing running") << QByteArray("idle") << 7 << true << QByteArray("before the end\n");
        QTest::newRow("work running: ends at once")
            << QByteArray("running") << 7 << true << QByteArray("before the end\n");
        QTest::newRow("queued work is dropped")
            << QByteArray("running_and_queued") << 7 << true << QByteArray("before the end\n");
#ifndef Q_OS_WIN
        // The stand-in resolver above replaces the system's only where programs link that way.
        QTest::newRow("host lookup waiting for a silent name server")
            << QByteArray("host_lookup") << 7 << true << QByteArray("before the end\n");
#endif
    }

    void end() {
        QFETCH(QByteArray, mode);
        QFETCH(int, exitCode);
        QFETCH(bool, dutiesRan);
        QFETCH(QByteArray, output);
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("duties"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kMarker), marker);
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {});
        // Well before the pooled work would end: the end did not wait for it.
        QVERIFY(child.waitForFinished((kWorkSeconds - 20) * 1000));
        QVERIFY(timer.elapsed() < (kWorkSeconds - 20) * 1000);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        QCOMPARE(child.readAllStandardOutput(), output);
        QCOMPARE(QFile::exists(marker), dutiesRan);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildMode))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    BackgroundWorkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_background_work.moc"
