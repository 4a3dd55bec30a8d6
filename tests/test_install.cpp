// SPDX-License-Identifier: MIT
// cmake --install into a temporary prefix: the program, its assets, the menu entry that the
// freedesktop validator accepts, the AppStream record and the icon in every hicolor size; the
// installed program starts from there.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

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

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;

private slots:
    void initTestCase() {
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
        QVERIFY(text.contains("\nExec=dashboard\n"));
        QVERIFY(text.contains("\nIcon=com.orvantis.dashboard\n"));
        QVERIFY(text.contains("\nName[de]=Dashboard\n"));
        QVERIFY(text.contains(QString::fromUtf8(
            "\nComment[de]=Links, Dokumente, Wetter, Dienststatus und VPN auf einen Blick\n")));
        QVERIFY(text.contains("\nCategories=Office;\n"));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(),
                 "desktop-file-validate is missing (tools/deps installs desktop-file-utils)");
        int code = 0;
        const QString output = run(validator, {entry}, &code);
        QVERIFY2(code == 0, qPrintable(output));
        QVERIFY2(!output.contains("error:"), qPrintable(output));
    }

    void iconsInEveryHicolorSize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    void iconsInEveryHicolorSize() {
        QFETCH(int, size);
        const QImage icon(prefix.filePath(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/com.orvantis.dashboard.png").arg(size)));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }

    // The installed program loads libzip's module from lib/dashboard/modules at the first backup. A test
    // program that writes backups, put beside the installed program, stands in for it.
    void zipModuleIsFoundBesideTheInstalledProgram() {
        QVERIFY(QFileInfo(prefix.filePath("lib/dashboard/modules/libdashboard_zip.so")).isFile());
        const QString backupTest =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_backup_archive"));
        QVERIFY2(QFileInfo(backupTest).isExecutable(), qPrintable(backupTest));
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
        QVERIFY2(output.contains(QString::fromUtf8("Das ZIP-Modul konnte nicht geladen werden: "
                                                   "libdashboard_zip.so nicht gefunden")),
                 qPrintable(output));
        QFile::remove(installed);
    }

    void installedProgramStarts() {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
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
        old.close();
        QTemporaryDir home;
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("LOCALAPPDATA");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1");
        int code = 0;
        const QString output = run(prefix.filePath("bin/dashboard"), {}, &code, env);
        QDir(legacy).removeRecursively();
        QVERIFY2(code == 0, qPrintable(output));
        QFile copied(home.filePath("Orvantis/Dashboard/Dokumente/Projekte/plan.txt"));
        QVERIFY2(copied.open(QIODevice::ReadOnly), qPrintable(output));
        QCOMPARE(QString::fromUtf8(copied.readAll()), QString::fromUtf8("Plan für März"));
        QVERIFY(QFileInfo::exists(home.filePath("Orvantis/Dashboard/.appdata_migration_v21")));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
