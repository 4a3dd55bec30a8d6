// SPDX-License-Identifier: MIT
// Starts the real program offscreen on an empty home and checks what it leaves behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The program's environment in these tests: offscreen, no session bus, the given home (or none).
QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (home.isEmpty())
        env.remove("HOME");
    else
        env.insert("HOME", home);
    env.remove("LOCALAPPDATA");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.remove("DISPLAY");
    return env;
}

} // namespace

class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndCreatesFolderLayout() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(DASHBOARD_BINARY), {});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        // Still running after a few seconds: no crash during start-up or the first timers.
        QVERIFY(!program.waitForFinished(3000));
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
        const QByteArray output = program.readAll();

        const QDir data(home.filePath(QStringLiteral("Orvantis/Dashboard")));
        for (const QString& folder :
             {QStringLiteral("Dokumente"), QStringLiteral("Cache"), QStringLiteral("Backup")})
            QVERIFY2(QFileInfo(data.filePath(folder)).isDir(), qPrintable(folder + "\n" + output));
        QFile marker(data.filePath(QStringLiteral(".appdata_migration_v21")));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("Dashboard V2.1 AppData migration completed"));
        // Nothing was changed, so nothing was saved.
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("dashboard_config.json"))));
    }

#ifndef Q_OS_WIN
    // What a killed copy left behind goes at the next start; a running copy's file and the user's stay.
    void nextStartRemovesLeftovers() {
        QTemporaryDir home;
        QTemporaryDir temp;
        QVERIFY(home.isValid() && temp.isValid());
        const QDir data(home.filePath(QStringLiteral("Orvantis/Dashboard")));
        const QStringList leftovers{
            data.filePath(QStringLiteral("Dokumente/Kunden/.dashboard-import-0badcafe.part")),
            data.filePath(QStringLiteral(".import-AbC123/Dokumente/Kunden/Plan.pdf")),
            home.filePath(QStringLiteral("Documents/backup/dashboard/Sicherung.dash.Xy12Ab")),
            temp.filePath(QStringLiteral("dashboard_openvpn_3k9x2.txt"))};
        const QString userFile = data.filePath(QStringLiteral("Dokumente/Kunden/Bericht.pdf"));
        const QString otherCopys = temp.filePath(QStringLiteral("dashboard_openvpn_7h1q.txt"));
        for (const QString& path : leftovers + QStringList{userFile, otherCopys}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("x") == 1);
        }
        // The test holds the credentials file of "another copy" the way the program holds its own.
        const int held = ::open(QFile::encodeName(otherCopys).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0 && ::flock(held, LOCK_SH) == 0);
        const auto release = qScopeGuard([held] { ::close(held); });

        QProcess program;
        QProcessEnvironment env = programEnvironment(home.path());
        env.insert("TMPDIR", temp.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(DASHBOARD_BINARY), {});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&] {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished(2000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftovers.at(0)) && !QFileInfo::exists(leftovers.at(2)),
                                 10000);
        for (const QString& path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral(".import-AbC123"))));
        QVERIFY(QFileInfo::exists(userFile));
        QVERIFY(QFileInfo::exists(otherCopys));
        QCOMPARE(program.state(), QProcess::Running);
    }

    // A user without a home folder (no HOME, none in the user database) is told so and nothing
    // is written; before, the data folder was "/Orvantis/Dashboard".
    void withoutHomeSaysSoAndWritesNothing() {
        constexpr uid_t stranger = 54321; // a user id the user database does not know
        if (geteuid() != 0)
            QSKIP("only root can start the program as a user without a home folder");
        if (getpwuid(stranger))
            QSKIP("the user id meant to be unknown is known here");
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(::chown(QFile::encodeName(runtime.path()).constData(), stranger, stranger) == 0);
        QProcess program;
        QProcessEnvironment env = programEnvironment({});
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(runtime.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([] {
            if (::setgid(stranger) != 0 || ::setuid(stranger) != 0)
                ::_exit(99);
        });
        program.start(QStringLiteral(DASHBOARD_BINARY), {});
        QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("Kein Benutzerordner: "), 10000);
        // The box waits for an answer; nothing was made anywhere meanwhile.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished(5000);
        QVERIFY(!QFileInfo::exists("/Orvantis"));
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
#endif
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "test_smoke.moc"
