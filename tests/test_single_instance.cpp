// SPDX-License-Identifier: MIT
// One running copy per data folder: the hand-over in one process, with the real program in two
// processes, and starts after a killed copy left its socket and lock behind.
#include "core/single_instance.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {

// Checks that one data folder gets one running copy. The first tests put several SingleInstance
// objects into one process, where claim() tells who came first and activationRequested shows that
// a hand-over arrived. The later tests start the real program through Copy and look for these
// lines in its output. The home and runtime folders belong to the test object and are shared
// between tests, so Copy's destructor must end its process before the next test starts one.
const char* READY_LINE = "Drag & Drop Hauptfenster: aktiv";
const char* HANDED_OVER_LINE = "Dashboard läuft bereits: Fenster des laufenden Programms aktiviert";
const char* RAISED_LINE = "Zweiter Start: Fenster nach vorne geholt";

// The real program on its own home folder and runtime folder, with its output collected.
struct Copy {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    // Copies find each other only when they get the same folders. The rest of the environment is
    // inherited from the test.
    Copy(const QString& home, const QString& runtime) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.remove("LOCALAPPDATA");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("DISPLAY", "");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // The lambda keeps this, so a Copy has to stay where it was built. The output grows only
        // while the test waits or runs the event loop, which is why the checks on a running copy
        // use QTRY_VERIFY_WITH_TIMEOUT.
        QObject::connect(process.get(), &QProcess::readyRead, process.get(),
                         [this] { output += process->readAll(); });
        process->start(QStringLiteral(DASHBOARD_BINARY), {});
    }
    // Members go in reverse order, output before process, so the process has to end here, while
    // the lambda can still append to output.
    ~Copy() {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    bool says(const char* line) const { return output.contains(line); }
    bool running() const { return process->state() == QProcess::Running; }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    QTemporaryDir home;

private slots:
    // QtTest calls this before each test function and data row, so the shared runtime folder
    // starts out open to its owner only.
    void init() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void secondClaimHandsOverToTheFirst() {
        QTemporaryDir folder;
        SingleInstance first(folder.path(), home.filePath("data"));
        QCOMPARE(first.claim(), SingleInstance::Role::First);
        QSignalSpy raised(&first, &SingleInstance::activationRequested);

        SingleInstance second(folder.path(), home.filePath("data"));
        QCOMPARE(second.claim(), SingleInstance::Role::HandedOver);
        // Both objects live in this thread, and wait() runs the event loop in which the first can
        // take the message. It counts only a signal that comes after the call, so the test relies
        // on claim() returning before the first one emits.
        QVERIFY(raised.wait(3000));
        QCOMPARE(raised.count(), 1);

        // Another data folder is another copy.
        SingleInstance other(folder.path(), home.filePath("other"));
        QCOMPARE(other.claim(), SingleInstance::Role::First);
        QVERIFY(first.serverName() != other.serverName());
    }

    // A private runtime folder keeps everybody else from the socket; in a shared folder the
    // socket itself is for its owner only. Either way the second start reaches the first.
    void socketOnlyForItsOwner_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("socketGuarded");
        QTest::addRow("private folder") << 0700 << false;
        // The leading 1 is the sticky bit: everybody may create files here, but not delete those
        // of others.
        QTest::addRow("shared folder like /tmp") << 01777 << true;
        QTest::addRow("folder others may enter") << 0755 << true;
    }
    void socketOnlyForItsOwner() {
        QFETCH(int, folderMode);
        QFETCH(bool, socketGuarded);
        QTemporaryDir folder;
        // QFile::setPermissions has no flag for the sticky bit, so the mode goes through chmod().
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), mode_t(folderMode)) == 0);
        SingleInstance first(folder.path(), home.filePath("data"));
        QCOMPARE(first.claim(), SingleInstance::Role::First);
        if (socketGuarded) {
            struct stat info {};
            QVERIFY(::stat(QFile::encodeName(first.serverName()).constData(), &info) == 0);
            // 077 keeps the bits of group and others: 0600 gives 0 and passes, 0660 leaves 060 and
            // fails.
            QCOMPARE(info.st_mode & 077, mode_t(0));
        }
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        SingleInstance second(folder.path(), home.filePath("data"));
        QCOMPARE(second.claim(), SingleInstance::Role::HandedOver);
        QVERIFY(raised.wait(3000));
    }

    void leftoversOfAKilledCopyNeverBlock() {
        QTemporaryDir folder;
        // The probe never claims anything; it only lends its path, which the later objects share
        // because they get the same two folders.
        SingleInstance probe(folder.path(), home.filePath("data"));
        // A socket nobody listens on and a lock of a process that is gone.
        QFile socket(probe.serverName());
        // An ordinary file takes the place of the socket, so connecting to it fails although the
        // path exists.
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        const QString lockPath = QString(probe.serverName()).replace(".sock", ".lock");
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, name and host name, one per line. The host has to be this machine, since a
        // process id can be looked up only where it belongs.
        lock.write("999999\ndashboard\n" + QHostInfo::localHostName().toUtf8() + "\n");
        lock.close();

        QElapsedTimer clock;
        clock.start();
        SingleInstance next(folder.path(), home.filePath("data"));
        QCOMPARE(next.claim(), SingleInstance::Role::First);
        // The limit makes sure the leftovers are recognised and not waited out.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QSignalSpy raised(&next, &SingleInstance::activationRequested);
        SingleInstance later(folder.path(), home.filePath("data"));
        QCOMPARE(later.claim(), SingleInstance::Role::HandedOver);
        QVERIFY(raised.wait(3000));
    }

    void secondStartOfTheProgramRaisesTheFirst() {
        const QString config = QDir(home.path()).filePath("Orvantis/Dashboard/dashboard_config.json");
        QVERIFY(QDir().mkpath(QFileInfo(config).path()));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"tabs\": {\"Start\": []}, \"settings\": {\"dashboard_name_v21_migrated\": true}}");
        file.close();
        Copy first(home.path(), runtime.path());
        QTRY_VERIFY_WITH_TIMEOUT(first.says("Drag & Drop für Dateien und URLs aktiv"), 15000);
        // Read only after the first copy is up, so whatever it writes while starting is part of
        // the baseline and a later difference counts as a change.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        Copy second(home.path(), runtime.path());
        QVERIFY(second.process->waitForFinished(10000));
        // Takes what readyRead has not delivered by the time the process ended.
        second.output += second.process->readAll();
        QCOMPARE(second.process->exitCode(), 0);
        QVERIFY2(second.says(HANDED_OVER_LINE), second.output.constData());
        // Ended before it built a window or read the configuration.
        QVERIFY(!second.says(READY_LINE));
        QVERIFY(!second.says("Drag & Drop für Dateien"));
        QTRY_VERIFY_WITH_TIMEOUT(first.says(RAISED_LINE), 5000);
        QVERIFY(first.running());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // kill() gives the program no chance to remove its socket. The listing needs QDir::System
    // because QDir counts sockets as system files.
    void startAfterAKilledCopy() {
        {
            Copy killed(home.path(), runtime.path());
            QTRY_VERIFY_WITH_TIMEOUT(killed.says(READY_LINE), 15000);
            killed.process->kill();
            QVERIFY(killed.process->waitForFinished(5000));
        }
        // The socket file stays behind after a kill.
        QVERIFY(!QDir(runtime.path()).entryList({"*.sock"}, QDir::System | QDir::Files).isEmpty());
        Copy next(home.path(), runtime.path());
        QTRY_VERIFY_WITH_TIMEOUT(next.says(READY_LINE), 15000);
        QVERIFY(!next.says(HANDED_OVER_LINE));
        // And it is the running copy a later start hands over to.
        Copy later(home.path(), runtime.path());
        QVERIFY(later.process->waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(next.says(RAISED_LINE), 5000);
        QVERIFY(next.running());
    }

    // Which of the two wins is left open; the test demands only that exactly one stays and that
    // the other reached it.
    void twoStartsAtOnceLeaveOneCopy() {
        Copy a(home.path(), runtime.path());
        Copy b(home.path(), runtime.path());
        QTRY_VERIFY_WITH_TIMEOUT(!a.running() || !b.running(), 15000);
        // Gives the second process time to end as well, which the next line would then catch: !=
        // holds only if exactly one is running.
        QTest::qWait(500);
        QVERIFY(a.running() != b.running());
        Copy& ended = a.running() ? b : a;
        Copy& runs = a.running() ? a : b;
        ended.output += ended.process->readAll();
        QCOMPARE(ended.process->exitCode(), 0);
        QVERIFY2(ended.says(HANDED_OVER_LINE), ended.output.constData());
        // The longer limit allows for a survivor that is still starting up when the other hands
        // over.
        QTRY_VERIFY_WITH_TIMEOUT(runs.says(RAISED_LINE), 15000);
    }
};

// No GUI application is needed here: the windows belong to the started programs.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
