// SPDX-License-Identifier: MIT
// Opening a local path with the system's platform: programs start themselves in their own folder,
// everything else goes to the opener, whose failure is reported without waiting for it.
#include "core/platform/platform.h"
#include "support/files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestOpenPath : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    QString binDir() const { return m_dir.filePath("bin"); }
    QString openerLog() const { return m_dir.filePath("opener-args"); }
    QString programLog() const { return m_dir.filePath("program-ran"); }

    // The stand-in opener, alone on PATH: records its arguments, waits, then ends with the exit code.
    void writeOpener(int exitCode, double seconds = 0) {
        const QString script =
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n/bin/sleep %2\nexit %3\n")
                .arg(openerLog())
                .arg(seconds)
                .arg(exitCode);
        writeFile(binDir() + "/xdg-open", script.toUtf8());
        QVERIFY(QFile::setPermissions(binDir() + "/xdg-open",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A program that records the folder it runs in and how many arguments it got.
    // A document instead when script is false, run by a shell it would still write the log.
    QString writeProgram(const QString& name, bool executable, bool script = true) {
        const QString path = m_dir.filePath("Programme/" + name);
        const QString run = QStringLiteral("{ pwd; echo \"$#\"; } > '%1'\n").arg(programLog());
        writeFile(path,
                  ((script ? QStringLiteral("#!/bin/sh\n") : QStringLiteral("%PDF-1.4\n")) + run).toUtf8());
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            mode |= QFile::ExeOwner;
        QFile::setPermissions(path, mode);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(binDir()));
        m_path = qgetenv("PATH");
        qputenv("PATH", binDir().toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void init() {
        QFile::remove(openerLog());
        QFile::remove(programLog());
        QFile::remove(binDir() + "/xdg-open");
    }

    void programsStartThemselves_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("script");
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("toOpener");
        QTest::addColumn<bool>("fails");
        QTest::newRow("executable file") << "werkzeug" << true << true << false << true << false << false;
        QTest::newRow("stored as program") << "start.sh" << true << true << true << true << false << false;
        QTest::newRow("program not executable")
            << "kaputt.sh" << false << true << true << false << false << true;
        QTest::newRow("document") << "Bericht.txt" << false << true << false << false << true << false;
        // Mode bits alone (every file on a FAT stick) make no program of a document.
        QTest::newRow("document with mode bits")
            << "Bericht.pdf" << true << false << false << false << true << false;
    }
    void programsStartThemselves() {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QFETCH(bool, script);
        QFETCH(bool, program);
        QFETCH(bool, runs);
        QFETCH(bool, toOpener);
        QFETCH(bool, fails);
        writeOpener(0);
        const QString path = writeProgram(name, executable, script);
        QObject context;
        int failures = 0;
        systemPlatform().openPath(path, program, &context, [&failures] { ++failures; });
        if (runs) {
            QTRY_VERIFY(QFileInfo::exists(programLog()) && readFile(programLog()).endsWith('\n'));
            // In its own folder, with no arguments.
            QCOMPARE(QString::fromLocal8Bit(readFile(programLog())),
                     QFileInfo(path).canonicalPath() + QStringLiteral("\n0\n"));
        }
        if (toOpener)
            QTRY_COMPARE(readFile(openerLog()), (path + "\n").toLocal8Bit());
        if (fails)
            QTRY_COMPARE(failures, 1);
        // Whatever else was going to happen has happened by now.
        QTest::qWait(300);
        QCOMPARE(QFileInfo::exists(programLog()), runs);
        QCOMPARE(QFileInfo::exists(openerLog()), toOpener);
        QCOMPARE(failures, fails ? 1 : 0);
    }

    // xdg-open ends with 3 for a missing file and 4 when no method is available for it.
    void openerFailureIsReported_data() {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("fails");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("file missing") << 3 << true;
        QTest::newRow("no method available") << 4 << true;
    }
    void openerFailureIsReported() {
        QFETCH(int, exitCode);
        QFETCH(bool, fails);
        writeOpener(exitCode, 0.5);
        const QString path = writeProgram("Notiz.txt", false);
        QObject context;
        int failures = 0;
        QElapsedTimer timer;
        timer.start();
        systemPlatform().openPath(path, false, &context, [&failures] { ++failures; });
        // The opener is still running: nothing waited for it.
        QVERIFY2(timer.elapsed() < 400, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(failures, 0);
        QTRY_COMPARE(readFile(openerLog()), (path + "\n").toLocal8Bit());
        if (fails) {
            QTRY_COMPARE(failures, 1);
        } else {
            QTest::qWait(800);
            QCOMPARE(failures, 0);
        }
    }

    void missingOpenerIsReported() {
        const QString path = writeProgram("Notiz.txt", false);
        QObject context;
        int failures = 0;
        systemPlatform().openPath(path, false, &context, [&failures] { ++failures; });
        QCOMPARE(failures, 0);
        QTRY_COMPARE(failures, 1);
    }

    // A window closed while the opener runs hears nothing of it.
    void goneContextHearsNothing() {
        writeOpener(4, 0.2);
        const QString path = writeProgram("Notiz.txt", false);
        auto context = std::make_unique<QObject>();
        int failures = 0;
        systemPlatform().openPath(path, false, context.get(), [&failures] { ++failures; });
        QTRY_VERIFY(QFileInfo::exists(openerLog()));
        context.reset();
        QTest::qWait(600);
        QCOMPARE(failures, 0);
    }
};

QTEST_GUILESS_MAIN(TestOpenPath)
#include "test_open_path.moc"
