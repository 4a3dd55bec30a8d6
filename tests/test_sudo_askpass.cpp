// SPDX-License-Identifier: MIT
// The program as sudo's password helper: the arguments that choose it, the dialog, the real binary
// on a private X server (typed into with xdotool) and a real sudo run by a user who needs a password.
#include "app/askpass_mode.h"
#include "core/sudo_askpass.h"
#include "dialogs/sudo_password_dialog.h"
#include "support/mnemonics.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// An Xvfb of the test's own, open to every local user (the sudo test's user too).
class PrivateXServer {
public:
    PrivateXServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            m_missing = QStringLiteral("Xvfb und xdotool werden gebraucht (tools/deps)");
            return;
        }
        // Xvfb picks a free display itself and names it on standard output once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-ac", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        bool named = false;
        number.trimmed().toInt(&named);
        if (named) {
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
            return;
        }
        m_missing = QStringLiteral("Xvfb startet nicht: ") +
                    QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed().right(300);
    }
    ~PrivateXServer() {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished();
    }
    QString missing() const { return m_missing; }
    QString display() const { return m_display; }

    // Waits for the password dialog, gives it the focus and types text and then key into it.
    bool answerDialog(const QString& text, const QString& key) {
        // A sanitised build on a busy machine may take many seconds to its first window.
        QString window;
        const QDeadlineTimer deadline(60000);
        while (window.isEmpty() && !deadline.hasExpired()) {
            window = xdotool({"search", "--name", "^Passwort f"}).trimmed().section('\n', 0, 0);
            if (window.isEmpty())
                QTest::qWait(50);
        }
        if (window.isEmpty())
            return false;
        xdotool({"windowfocus", "--sync", window});
        if (!text.isEmpty())
            xdotool({"type", "--delay", "10", text});
        xdotool({"key", key});
        return true;
    }

private:
    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    QProcess m_server;
    QString m_display;
    QString m_missing;
};

// What a run of a program gave: its standard output, its errors and its exit code.
struct Outcome {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

Outcome finish(QProcess& process) {
    if (!process.waitForFinished(20000))
        process.kill();
    process.waitForFinished();
    return {process.readAllStandardOutput(), process.readAllStandardError(),
            process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class SudoAskpassTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsChooseTheHelper_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("none") << QStringList{} << false << false << "";
        QTest::newRow("none, marked") << QStringList{} << true << false << "";
        QTest::newRow("--askpass prompt")
            << QStringList{"--askpass", "Kennwort:"} << false << true << "Kennwort:";
        QTest::newRow("--askpass alone") << QStringList{"--askpass"} << false << true << "";
        QTest::newRow("sudo's call") << QStringList{"[sudo] password for anna: "} << true << true
                                     << "[sudo] password for anna: ";
        QTest::newRow("one argument, unmarked")
            << QStringList{"[sudo] password for anna: "} << false << false << "";
        QTest::newRow("two arguments, marked") << QStringList{"a", "b"} << true << false << "";
    }
    void argumentsChooseTheHelper() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, marked);
        QFETCH(bool, helper);
        QFETCH(QString, prompt);
        const std::optional<QString> found = sudo_askpass::promptFromArguments(arguments, marked);
        QCOMPARE(found.has_value(), helper);
        if (helper)
            QCOMPARE(*found, prompt);
    }

    void environmentNamesTheHelper() {
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin");
        sudo_askpass::prepareEnvironment(environment, "/opt/dashboard/bin/dashboard");
        QCOMPARE(environment.value("SUDO_ASKPASS"), QStringLiteral("/opt/dashboard/bin/dashboard"));
        QVERIFY(environment.contains(sudo_askpass::MARKER_VARIABLE));
        QCOMPARE(environment.value("PATH"), QStringLiteral("/usr/bin"));
    }

    // The dialog in this process: what it shows, and what "OK", Return, "Abbrechen" and Escape give.
    void dialogAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("OK") << "ok" << 0 << QByteArray("ge heimü\n");
        QTest::newRow("Return") << "return" << 0 << QByteArray("ge heimü\n");
        QTest::newRow("Abbrechen") << "cancel" << 1 << QByteArray();
        QTest::newRow("Escape") << "escape" << 1 << QByteArray();
    }
    void dialogAnswers() {
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(QByteArray, written);
        QByteArray sink;
        QBuffer out(&sink);
        QVERIFY(out.open(QIODevice::WriteOnly));
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<SudoPasswordDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Passwort für sudo"));
            QCOMPARE(dialog->promptLabel()->text(), QStringLiteral("[sudo] <b>Passwort</b> für anna:"));
            QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
            auto* ok = dialog->findChild<QPushButton*>("sudo_ok");
            auto* cancel = dialog->findChild<QPushButton*>("sudo_cancel");
            QCOMPARE(shownText(ok), QStringLiteral("OK"));
            QCOMPARE(shownText(cancel), QStringLiteral("Abbrechen"));
            QTest::keyClicks(dialog->passwordField(), QStringLiteral("ge heim"));
            dialog->passwordField()->insert(QStringLiteral("ü")); // written as UTF-8
            if (how == "ok")
                ok->click();
            else if (how == "cancel")
                cancel->click();
            else
                QTest::keyClick(dialog->passwordField(), how == "return" ? Qt::Key_Return : Qt::Key_Escape);
        });
        const int result = runAskpass(QStringLiteral("[sudo] <b>Passwort</b> für anna:"), out);
        QVERIFY(seen);
        QCOMPARE(result, code);
        QCOMPARE(sink, written);
    }

    // The real program: the password alone on standard output, nothing read or written before it
    // (no data folder, no one-copy socket), a cancel ends with a non-zero code and no output.
    void programAsHelper_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("Return") << "Return" << 0 << QByteArray("Ge heim-42!\n");
        QTest::newRow("Escape") << "Escape" << 1 << QByteArray();
    }
    void programAsHelper() {
        QFETCH(QString, key);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        PrivateXServer x;
        if (!x.missing().isEmpty())
            QSKIP(qPrintable(x.missing()));
        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", x.display());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // No session bus, as in every test: libdbus's failed autolaunch leaks a buffer that a
        // sanitised build reports at exit.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.remove("LOCALAPPDATA");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(DASHBOARD_BINARY), {"--askpass", "Kennwort für den Test:"});
        QVERIFY(x.answerDialog(QStringLiteral("Ge heim-42!"), key));
        const Outcome outcome = finish(program);
        QVERIFY2(outcome.code == code, outcome.err.right(2000).constData());
        QCOMPARE(outcome.out, out);
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
        QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
    }

    // A real sudo, for a user whose rule wants a password and who has no terminal: the right
    // password typed into the helper lets the command run as root, a cancel makes sudo fail.
    void realSudoAsksThroughTheProgram_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("runs");
        QTest::newRow("password") << "Return" << true;
        QTest::newRow("cancelled") << "Escape" << false;
    }
    void realSudoAsksThroughTheProgram() {
        QFETCH(QString, key);
        QFETCH(bool, runs);
#ifdef Q_OS_WIN
        QSKIP("sudo is a Unix program");
#else
        if (geteuid() != 0)
            QSKIP("braucht root (Testbenutzer und sudo-Regel anlegen)");
        for (const char* tool : {"sudo", "useradd", "userdel", "chpasswd", "runuser", "visudo"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty() &&
                QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 fehlt").arg(tool)));
        }
        PrivateXServer x;
        if (!x.missing().isEmpty())
            QSKIP(qPrintable(x.missing()));

        const QString user = QStringLiteral("dashaskpass%1").arg(getpid() % 100000);
        const QString rule = QStringLiteral("/etc/sudoers.d/dashboard-askpass-test-%1").arg(getpid());
        const QString password = QStringLiteral("Pw-%1-kein").arg(getpid());
        auto cleanUp = qScopeGuard([&] {
            QFile::remove(rule);
            run(QStringLiteral("userdel"), {user});
        });
        if (!run(QStringLiteral("useradd"), {"-M", "-s", "/usr/sbin/nologin", user}))
            QSKIP("useradd scheitert hier");
        QVERIFY(run(QStringLiteral("chpasswd"), {}, (user + ":" + password + "\n").toUtf8()));
        {
            QFile file(rule);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((user + " ALL=(root) /usr/bin/id\n").toUtf8());
        }
        QFile::setPermissions(rule, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QVERIFY(run(QStringLiteral("visudo"), {"-cf", rule}));

        // The helper runs as that user: it must reach the private X server, else there is nothing
        // of the program to try here.
        const auto userReachesDisplay = [&] {
            return run(QStringLiteral("runuser"), {"-u", user, "--", "env", "-i", "DISPLAY=" + x.display(),
                                                   "HOME=/tmp", "xdotool", "getdisplaygeometry"});
        };
        if (!userReachesDisplay())
            QSKIP("der Testbenutzer erreicht den privaten X-Server nicht");

        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("LANG", "C.UTF-8");
        environment.insert("HOME", "/tmp");
        environment.insert("DISPLAY", x.display());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        sudo_askpass::prepareEnvironment(environment, QStringLiteral(DASHBOARD_BINARY));
        QStringList command{"-u", user, "--", "env", "-i"};
        for (const QString& name : environment.keys())
            command << name + "=" + environment.value(name);
        // -k: a password cached by an earlier case does not count.
        command << "sudo"
                << "-k"
                << "-A"
                << "/usr/bin/id"
                << "-u";
        QProcess sudo;
        sudo.start(QStringLiteral("runuser"), command);
        if (!x.answerDialog(password, key)) {
            sudo.kill();
            sudo.waitForFinished();
            QFAIL(qPrintable(
                QStringLiteral("kein Passwortdialog (X-Server für den Testbenutzer jetzt %1); sudo: ")
                    .arg(userReachesDisplay() ? "erreichbar" : "nicht erreichbar") +
                QString::fromLocal8Bit(sudo.readAllStandardError() + sudo.readAllStandardOutput())));
        }
        const Outcome outcome = finish(sudo);
        if (runs) {
            QCOMPARE(outcome.code, 0);
            QCOMPARE(outcome.out, QByteArray("0\n")); // id ran as root
        } else {
            QVERIFY2(outcome.code != 0, outcome.err.constData());
            QCOMPARE(outcome.out, QByteArray());
        }
        // The password was never shown on sudo's channels.
        QVERIFY(!outcome.err.contains(password.toUtf8()));
#endif
    }
};

QTEST_MAIN(SudoAskpassTest)
#include "test_sudo_askpass.moc"
