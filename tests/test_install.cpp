// SPDX-License-Identifier: MIT
// cmake --install into a temporary prefix: the program, its assets, the menu entry that the
// freedesktop validator accepts, the AppStream record and the icon in every hicolor size; the
// installed program starts from there. The Debian package built from it passes lintian.
#include "core/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A gzip file's content, through gzip itself; empty when it is none.
QString gunzip(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("gzip"), {"-dc", path});
    // waitForFinished also returns false when gzip could not be started, so a missing tool, a
    // timeout after 30 seconds, a crash and a non-zero exit status all end in the same empty
    // string. The callers then fail in their own text checks.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Blocks until the program ends and returns its standard output and error output as one text, so
// that a failing check can print everything it said. The exit code is written on every path, so
// the pointer must not be null; -1 stands for a start failure, a timeout or a crash.
QString run(const QString& program, const QStringList& arguments, int* exitCode,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        *exitCode = -1;
        return QStringLiteral("did not finish");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

// The tests share one prefix, which initTestCase fills and QTemporaryDir deletes with the object.
// Qt Test runs the private slots in the order they are declared, so a test that adds files below
// the prefix changes what the later ones see and has to clear them away.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;

private slots:
    // Qt Test calls this before the other slots and skips them all when it fails, so none of them
    // has to check that the installation took place.
    void initTestCase() {
        // Dropping the file name from the program's path gives the build directory, so
        // /b/dashboard would give /b. cmake --install needs the top of the build tree, which means
        // the program has to be built directly there.
        const QString buildDir = QFileInfo(QStringLiteral(DASHBOARD_BINARY)).absolutePath();
        int code = 0;
        const QString output =
            run(QStringLiteral("cmake"), {"--install", buildDir, "--prefix", prefix.path()}, &code);
        QVERIFY2(code == 0, qPrintable(output));
    }

    void programAndAssets() {
        const QFileInfo program(prefix.filePath("bin/dashboard"));
        QVERIFY(program.isFile());
        QVERIFY(program.isExecutable());
        QVERIFY(QFileInfo(prefix.filePath("share/dashboard/assets/Dashboard_V2.1.png")).isFile());
        QVERIFY(QFileInfo(prefix.filePath("share/metainfo/com.orvantis.dashboard.metainfo.xml")).isFile());
    }

    void menuEntry() {
        const QString entry = prefix.filePath("share/applications/com.orvantis.dashboard.desktop");
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The line breaks on both sides make each check match a whole line: "TryExec=dashboard" or
        // "Exec=dashboard %U" does not pass for "Exec=dashboard".
        QVERIFY(text.contains("\nExec=dashboard\n"));
        QVERIFY(text.contains("\nIcon=com.orvantis.dashboard\n"));
        QVERIFY(text.contains("\nName[de]=Dashboard\n"));
        QVERIFY(text.contains(QString::fromUtf8(
            "\nComment[de]=Links, Dokumente, Wetter, Dienststatus und VPN auf einen Blick\n")));
        QVERIFY(text.contains("\nCategories=Office;\n"));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator fails the test, unlike a missing lintian, which skips its test.
        QVERIFY2(!validator.isEmpty(),
                 "desktop-file-validate is missing (tools/deps installs desktop-file-utils)");
        int code = 0;
        const QString output = run(validator, {entry}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        QVERIFY2(!output.contains("error:"), qPrintable(output));
    }

    void iconsInEveryHicolorSize_data() {
        // Each row is named after its size, so a failure names the icon concerned and one size can
        // be run alone as iconsInEveryHicolorSize:48.
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    void iconsInEveryHicolorSize() {
        QFETCH(int, size);
        // arg() replaces both places of %1, so 48 gives share/icons/hicolor/48x48/apps. A missing
        // or unreadable file leaves a null image, which is checked before the size.
        const QImage icon(prefix.filePath(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/com.orvantis.dashboard.png").arg(size)));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(size, size));
        // This looks at the pixel format: an icon saved without an alpha channel fails, but no
        // pixel is required to be transparent.
        QVERIFY(icon.hasAlphaChannel());
    }

    // The .ico draws its small frame itself; shrinking the large one would blur it.
    void smallIconIsTheIcoFrame() {
        QImageReader reader(QStringLiteral(TEST_FIXTURES_DIR "/../../assets/Dashboard_V2.1.ico"), "ico");
        QImage frame;
        // Reads the current frame before moving on, and stops at the first one 16 pixels wide.
        // With frames of 256, 48 and 16 it reads three times and jumps twice. A failed read has
        // width 0 and is passed over; when no frame is left, the result stays null.
        do {
            const QImage image = reader.read();
            if (image.width() == 16)
                frame = image;
        } while (frame.isNull() && reader.jumpToNextImage());
        QVERIFY2(!frame.isNull(), "the .ico has no 16 px frame");
        const QImage icon(prefix.filePath("share/icons/hicolor/16x16/apps/com.orvantis.dashboard.png"));
        // QImage treats images of different formats as unequal even when they look the same, and
        // the two decoders may choose different ones. Both are brought to one format so that just
        // the pixels count.
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), frame.convertToFormat(QImage::Format_ARGB32));
    }

    // Where Debian looks for them, compressed without a time stamp, naming this version.
    void copyrightChangelogAndManualPage() {
        QFile copyright(prefix.filePath("share/doc/dashboard/copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(copyright.readAll());
        QVERIFY(
            text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("\nFiles: *\nCopyright: 2026 Orvantis\nLicense: MIT\n"));
        for (const char* name : {"share/doc/dashboard/changelog.gz", "share/man/man1/dashboard.1.gz"}) {
            QFile file(prefix.filePath(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            const QByteArray head = file.read(8);
            // A gzip file starts with these two bytes and keeps its time stamp in bytes 4 to 7.
            // The four zeros need an explicit length, since a plain string literal would end at
            // the first one. A file that is too short fails as well.
            QVERIFY2(head.startsWith("\x1f\x8b") && head.mid(4, 4) == QByteArray(4, '\0'), name);
        }
        const QString changelog = gunzip(prefix.filePath("share/doc/dashboard/changelog.gz"));
        // The closing bracket and space pin the whole version: if APP_VERSION were 2.1.0,
        // "dashboard (2.1.0) unstable" would pass and "dashboard (2.1.0-1) unstable" would not.
        QVERIFY2(changelog.startsWith("dashboard (" + APP_VERSION + ") "), qPrintable(changelog));
        const QString manual = gunzip(prefix.filePath("share/man/man1/dashboard.1.gz"));
        QVERIFY2(manual.contains(".TH DASHBOARD 1 ") && manual.contains("Dashboard " + APP_VERSION),
                 qPrintable(manual));
        QFile metainfo(prefix.filePath("share/metainfo/com.orvantis.dashboard.metainfo.xml"));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QString record = QString::fromUtf8(metainfo.readAll());
        QVERIFY(record.contains("<release version=\"" + APP_VERSION + "\" date=\""));
        QVERIFY(record.contains("<url type=\"homepage\">https://www.orvantis.de</url>"));
    }

    void packagePassesLintian() {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        if (lintian.isEmpty())
            QSKIP("lintian is not installed (tools/deps installs it)");
        const QString buildDir = QFileInfo(QStringLiteral(DASHBOARD_BINARY)).absolutePath();
        QTemporaryDir out;
        int code = 0;
        // Packs from the build tree's own configuration, not from the prefix, and writes the
        // package to a temporary directory that goes away with the test.
        QString output =
            run(QStringLiteral("cpack"),
                {"-G", "DEB", "--config", buildDir + "/CPackConfig.cmake", "-B", out.path()}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        const QString deb = out.filePath("dashboard_" + APP_VERSION + "_amd64.deb");
        QVERIFY2(QFileInfo(deb).isFile(), qPrintable(output));
        output = run(lintian, {deb}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        // The exit code need not reflect warnings, so the lines are read too: one starting with
        // "W: " fails the test, one starting with "I: " does not.
        for (const QString& line : output.split('\n'))
            QVERIFY2(!line.startsWith("E: ") && !line.startsWith("W: "), qPrintable(output));
    }

    // The installed program loads libzip's module from lib/dashboard/modules at the first backup. A test
    // program that writes backups, put beside the installed program, stands in for it.
    void zipModuleIsFoundBesideTheInstalledProgram() {
        QVERIFY(QFileInfo(prefix.filePath("lib/dashboard/modules/libdashboard_zip.so")).isFile());
        const QString backupTest =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_backup_archive"));
        QVERIFY2(QFileInfo(backupTest).isExecutable(), qPrintable(backupTest));
        // The same program is run from two places with the same argument and environment, so its
        // location is the only difference. The copy outside the prefix has to fail; otherwise the
        // module might be coming from somewhere else and the first run would prove nothing.
        QTemporaryDir elsewhere;
        const QString installed = prefix.filePath("bin/backup_stand_in");
        const QString alone = elsewhere.filePath("bin/backup_stand_in");
        QVERIFY(QDir().mkpath(elsewhere.filePath("bin")));
        QVERIFY(QFile::copy(backupTest, installed));
        QVERIFY(QFile::copy(backupTest, alone));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        int code = 0;
        QString output = run(installed, {QStringLiteral("archiveLayout")}, &code, env);
        QVERIFY2(code == 0, qPrintable(output));
        output = run(alone, {QStringLiteral("archiveLayout")}, &code, env);
        QVERIFY2(code != 0, qPrintable(output));
        // A crash or a timeout also gives a code other than 0, so the message has to show that the
        // module was the reason.
        QVERIFY2(output.contains(QString::fromUtf8("Das ZIP-Modul konnte nicht geladen werden: "
                                                   "libdashboard_zip.so nicht gefunden")),
                 qPrintable(output));
        // Later tests use the same prefix, which should again hold just what was installed.
        QFile::remove(installed);
    }

    void installedProgramStarts() {
        QTemporaryDir home;
        QTemporaryDir runtime;
        // The XDG rules want the runtime directory open to its owner alone.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // No bus can be reached under this address, so the run neither depends on the desktop
        // session nor disturbs it.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // A program that stayed open would keep run() waiting for its full 120 seconds and then
        // count as failed with -1.
        env.insert("DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1");
        int code = 0;
        const QString output = run(prefix.filePath("bin/dashboard"), {}, &code, env);
        QVERIFY2(code == 0, qPrintable(output));
        // The built-in logo is found below share/dashboard.
        QVERIFY2(!output.contains("Headerlogo nicht gefunden"), qPrintable(output));
    }

    void documentsBesideTheInstalledProgramAreTakenOver() {
        // Older versions kept the tab documents in "Dokumente" beside the program file, not
        // beside its resources.
        const QString legacy = prefix.filePath("bin/Dokumente");
        QVERIFY(QDir().mkpath(legacy + "/Projekte"));
        QFile old(legacy + "/Projekte/plan.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("Plan für März");
        // Closing writes out the buffered text before the program is started and reads the file.
        old.close();
        QTemporaryDir home;
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        // The copy is expected below the temporary home, and a value inherited from the caller
        // could lead the program to another place.
        env.remove("LOCALAPPDATA");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1");
        int code = 0;
        const QString output = run(prefix.filePath("bin/dashboard"), {}, &code, env);
        // Removed before the checks, because a failing QVERIFY leaves the function at once and the
        // folder would stay in the shared prefix.
        QDir(legacy).removeRecursively();
        QVERIFY2(code == 0, qPrintable(output));
        QFile copied(home.filePath("Orvantis/Dashboard/Dokumente/Projekte/plan.txt"));
        QVERIFY2(copied.open(QIODevice::ReadOnly), qPrintable(output));
        QCOMPARE(QString::fromUtf8(copied.readAll()), QString::fromUtf8("Plan für März"));
        // Besides the copied document, the run has to leave this marker file in the data folder.
        QVERIFY(QFileInfo::exists(home.filePath("Orvantis/Dashboard/.appdata_migration_v21")));
    }
};

// Creates a QCoreApplication, which applicationDirPath() above relies on. QImage works without a
// GUI application, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
