// SPDX-License-Identifier: MIT
// The daily automatic backup on the real main window, with a fake clock: when one is written, how
// many are kept, what a full disk leaves, that it equals an export and keeps out of an import.
#include "app/auto_backup.h"
#include "app/backup_manager.h"
#include "core/auto_backup_rules.h"
#include "core/backup_archive.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/zip_bytes.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Base time of the scenarios. Backup names carry the clock's time, so one written now is called
// dashboard_20250310_080000.dash; later moments are given as offsets from here.
const QDateTime MONDAY_MORNING(QDate(2025, 3, 10), QTime(8, 0, 0));

QString autoFolder(const AppFixture& fixture) {
    return fixture.home.filePath(QStringLiteral("Documents/backup/dashboard/automatisch"));
}

// The files there, in byte order of their names.
QStringList backupsIn(const QString& folder) {
    // Hidden files are listed too, so a leftover with a leading dot would fail the comparisons. A
    // missing folder gives an empty list. The plain string sort puts capitals before small
    // letters, which expected lists have to follow.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end());
    return names;
}

// Seeded with the size, so the same size gives the same bytes in every run. Random bytes hardly
// compress, which keeps an archive about as large as the document put into it; the disk limit and
// import tests depend on that.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char& byte : bytes)
        byte = char(generator.generate() & 0xff);
    return bytes;
}

// A tab with a note and a nested document; on: the setting as stored, absent when null.
void prepareDashboard(AppFixture& fixture, std::optional<bool> on, qsizetype documentSize = 70000) {
    // The files are written before the config that links them by absolute path. The umlauts in
    // folder names and text take the archive code through non-ASCII paths as well.
    const QString docs = fixture.folders.documentsDir;
    writeFile(docs + "/Büro/Notiz.txt", "Notiz: äöü");
    writeFile(docs + "/Büro/Verträge/Vertrag.pdf", noise(documentSize));
    Json config = Json::parse(R"({"tabs": {"Büro": []}, "webcams": [], "vpn_profiles": [],
        "settings": {"dashboard_name": "Zentrale", "dashboard_name_v21_migrated": true}})");
    config["tabs"]["Büro"] = Json::array(
        {Json{{"type", "file"}, {"name", "Notiz"}, {"path", (docs + "/Büro/Notiz.txt").toStdString()}},
         Json{{"type", "file"},
              {"name", "Vertrag"},
              {"path", (docs + "/Büro/Verträge/Vertrag.pdf").toStdString()}}});
    // With null the key is left out altogether, which is a different case from a stored false.
    if (on)
        config["settings"]["auto_backup_daily"] = *on;
    fixture.writeConfig(QByteArray::fromStdString(config.dump(2)));
}

// Starts the window and waits until its first look into the folder has ended.
DashboardApp& startAndCheck(AppFixture& fixture) {
    // The clock and the config have to be set before this call, because the first check runs
    // during the start. Waiting for idle also covers the backup that this check may write, so
    // callers can look into the folder right away. A timeout only warns; the caller's own
    // comparisons then decide.
    DashboardApp& app = fixture.start();
    if (!QTest::qWaitFor([&app] { return app.autoBackup().idle(); }, 20000))
        qWarning("the first check did not end");
    return app;
}

// The members of an archive by name, with their bytes and in their order.
struct Unpacked {
    // Kept apart from the documents because the map sorts by key and would lose the order of the
    // members.
    QStringList names;
    QByteArray config;
    QMap<QString, QByteArray> documents;
};

// Reads the archive twice: the raw member list for names and order, then the program's own reader
// for the contents. If that reader fails, config and documents stay empty, so a caller must check
// that config is not empty before comparing two results.
Unpacked unpack(const QString& archive) {
    Unpacked result;
    for (const ZipMemberInfo& member : zipMembers(readFile(archive)))
        result.names << QString::fromUtf8(member.rawName);
    // The staged files vanish with this directory on return, so their bytes are copied into the
    // map before that.
    QTemporaryDir staging;
    const Result<BackupContent> content = readBackupArchive(archive, staging.filePath("x"), false);
    if (!content.ok())
        return result;
    result.config = content.value().configText;
    for (const StagedDocument& document : content.value().documents)
        result.documents.insert(QString::fromStdString(document.relativePath.generic_string()),
                                readFile(QString::fromStdString(document.stagedPath.string())));
    return result;
}

} // namespace

// Apart from the table of due rules, each test fills an AppFixture, sets its fake clock, starts
// the real window and compares the files in the automatic folder. The clock decides what is due
// and how a backup is named, while the check timer and the waits run in real time. So a test moves
// fixedNow first and then gives the event loop time to react.
class AutoBackupTest : public QObject {
    Q_OBJECT
private slots:
    void dueRules_data();
    void dueRules();
    void oncePerDayAcrossStarts();
    void every24HoursWhileRunning();
    void keepsTheNewestSeven();
    void fullDiskLeavesTheOlderBackups();
    void sameArchiveAsAnExport();
    void settingOffWritesNothing();
    void importStopsARunningBackup();
};

// The first check of a run looks at the date, later ones at the 24 hours.
void AutoBackupTest::dueRules_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("firstOfRun");
    QTest::addColumn<bool>("due");
    const QDateTime now(QDate(2025, 3, 10), QTime(8, 0, 0));
    QTest::newRow("none yet") << QStringList() << now << false << true;
    // Neither name has the exact form of a finished backup: the second goes on after .dash. So the
    // folder counts as empty and a backup is due.
    QTest::newRow("other names only")
        << QStringList{"notiz.dash", "dashboard_20250310_070000.dash.abc123"} << now << true << true;
    QTest::newRow("today, first of run")
        << QStringList{"dashboard_20250310_000500.dash"} << now << true << false;
    // Only 8 hours and 1 minute old, but from another date, which is what counts at the first
    // check of a run. The next row has the same file and is not due, since a running program goes
    // by the 24 hours.
    QTest::newRow("yesterday late, first of run")
        << QStringList{"dashboard_20250309_235900.dash"} << now << true << true;
    QTest::newRow("yesterday late, while running")
        << QStringList{"dashboard_20250309_235900.dash"} << now << false << false;
    // Exactly 24 hours is already enough. The next row is 23:59:59 old and is not.
    QTest::newRow("24 hours, while running")
        << QStringList{"dashboard_20250309_080000.dash"} << now << false << true;
    QTest::newRow("one second short")
        << QStringList{"dashboard_20250309_080001.dash"} << now << false << false;
    // A name from a clock that ran ahead holds nothing off.
    QTest::newRow("only in the future")
        << QStringList{"dashboard_20250311_080000.dash"} << now << true << true;
    // The file of 1 March alone would make a backup due; the one from 06:00 today prevents it.
    QTest::newRow("newest counts") << QStringList{"dashboard_20250301_080000.dash",
                                                  "dashboard_20250310_060000.dash"}
                                   << now << true << false;
}

void AutoBackupTest::dueRules() {
    QFETCH(QStringList, names);
    QFETCH(QDateTime, now);
    QFETCH(bool, firstOfRun);
    QFETCH(bool, due);
    // The current time goes into both calls: the first needs it to pass over names that lie in the
    // future, the second to measure the age of the one found.
    QCOMPARE(autoBackupDue(newestAutoBackup(names, now), now,
                           firstOfRun ? AutoBackupCheck::FirstOfRun : AutoBackupCheck::WhileRunning),
             due);
}

void AutoBackupTest::oncePerDayAcrossStarts() {
    AppFixture fixture;
    prepareDashboard(fixture, true);
    const QString folder = autoFolder(fixture);
    fixture.clock.fixedNow = MONDAY_MORNING;
    startAndCheck(fixture);
    QCOMPARE(backupsIn(folder), QStringList{"dashboard_20250310_080000.dash"});
    // Ending the run makes the next start a first check again, while the fixture keeps its home
    // folder and the backups in it.
    fixture.stop();

    // Later the same day: none.
    fixture.clock.fixedNow = MONDAY_MORNING.addSecs(9 * 3600);
    startAndCheck(fixture);
    QCOMPARE(backupsIn(folder), QStringList{"dashboard_20250310_080000.dash"});
    fixture.stop();

    // The next morning, though less than 24 hours later: the day's first start writes one.
    fixture.clock.fixedNow = MONDAY_MORNING.addSecs(23 * 3600);
    startAndCheck(fixture);
    QCOMPARE(backupsIn(folder),
             (QStringList{"dashboard_20250310_080000.dash", "dashboard_20250311_070000.dash"}));
    QVERIFY(fixture.prompts.asked.isEmpty());
}

void AutoBackupTest::every24HoursWhileRunning() {
    AppFixture fixture;
    prepareDashboard(fixture, true);
    const QString folder = autoFolder(fixture);
    fixture.clock.fixedNow = MONDAY_MORNING;
    DashboardApp& app = startAndCheck(fixture);
    QCOMPARE(backupsIn(folder).size(), 1);
    // Created after the first backup, so it counts only those written from here on.
    QSignalSpy written(&app.autoBackup(), &AutoBackup::autoBackupWritten);
    // A short interval lets the check come round many times within each 200 ms wait; without it,
    // an unchanged folder would prove nothing.
    app.autoBackup().setCheckInterval(10);

    // Past midnight, one second short of 24 hours: the timer runs, nothing is due.
    fixture.clock.fixedNow = MONDAY_MORNING.addSecs(24 * 3600 - 1);
    QTest::qWait(200);
    QCOMPARE(backupsIn(folder).size(), 1);
    QCOMPARE(written.size(), 0);

    fixture.clock.fixedNow = MONDAY_MORNING.addSecs(24 * 3600);
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 20000);
    const QString second = folder + "/dashboard_20250311_080000.dash";
    // The signal carries the full path of the finished file, named after the moved clock.
    QCOMPARE(written.at(0).at(0).toString(), second);
    QCOMPARE(backupsIn(folder),
             (QStringList{"dashboard_20250310_080000.dash", "dashboard_20250311_080000.dash"}));
    QVERIFY(isZipFile(second));
    // The next one counts from this one.
    fixture.clock.fixedNow = MONDAY_MORNING.addSecs(36 * 3600);
    // The clock now shows Tuesday 20:00, 36 hours after the first backup but only 12 after the
    // second, so nothing is due.
    QTest::qWait(200);
    QCOMPARE(written.size(), 1);
}

void AutoBackupTest::keepsTheNewestSeven() {
    AppFixture fixture;
    prepareDashboard(fixture, true);
    const QString folder = autoFolder(fixture);
    const QString backupRoot = QFileInfo(folder).path();
    QStringList older;
    for (int day = 1; day <= 7; ++day) {
        // The day is padded to two digits, so day 3 becomes dashboard_20250303_080000.dash and the
        // order of names is the order of dates.
        older << QStringLiteral("dashboard_202503%1_080000.dash").arg(day, 2, 10, QLatin1Char('0'));
        // All seven are created within moments and hold no archive, so their age can come only
        // from the name.
        writeFile(folder + "/" + older.last(), "alt");
    }
    // Not written by the program there, or not there: they stay whatever their age.
    const QStringList others{"Notiz.txt", "dashboard_20240101_080000.dash.bak",
                             "Dashboard_20240101_080000.dash",
                             "dashboard_20240101_080000_vor_werkseinstellung.dash"};
    // Each of these misses the exact name form: no pattern at all, an extra ending, a capital D,
    // or a suffix after the time. Three carry a date older than every real backup, so a looser
    // match would remove them first.
    for (const QString& name : others)
        writeFile(folder + "/" + name, "fremd");
    // A directory whose name fits and is the oldest of all; it has to survive although the name
    // alone would make it the first to go.
    QVERIFY(QDir().mkpath(folder + "/dashboard_20240101_000000.dash"));
    // A fitting name one level up, where clearing old backups must not reach.
    writeFile(backupRoot + "/dashboard_20240101_080000.dash", "export");

    fixture.clock.fixedNow = MONDAY_MORNING;
    startAndCheck(fixture);
    // Seven old files and the new one make eight, so only the oldest, 20250301, goes. The foreign
    // files do not count towards the seven.
    QStringList expected = older.mid(1) + others;
    expected << "dashboard_20250310_080000.dash";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(backupsIn(folder), expected);
    QVERIFY(QFileInfo(folder + "/dashboard_20240101_000000.dash").isDir());
    QCOMPARE(readFile(backupRoot + "/dashboard_20240101_080000.dash"), QByteArray("export"));
}

void AutoBackupTest::fullDiskLeavesTheOlderBackups() {
#ifdef Q_OS_UNIX
    AppFixture fixture;
    prepareDashboard(fixture, false, 2 * 1024 * 1024); // does not shrink below the limit
    const QString folder = autoFolder(fixture);
    writeFile(folder + "/dashboard_20250308_080000.dash", "vorgestern");
    writeFile(folder + "/dashboard_20250309_080000.dash", "gestern");
    // Names and contents are recorded, so a shortened or rewritten older backup would show up as
    // well as an extra file.
    const QMap<QString, QByteArray> before = treeBelow(folder);
    fixture.clock.fixedNow = MONDAY_MORNING;
    DashboardApp& app = startAndCheck(fixture);
    QSignalSpy failed(&app.autoBackup(), &AutoBackup::autoBackupFailed);
    QSignalSpy written(&app.autoBackup(), &AutoBackup::autoBackupWritten);
    QByteArray printed;
    // The setting starts as off, so the first check writes nothing, and it is switched on only
    // under the limit. The small config still fits into 256 KiB, but the archive with 2 MiB of
    // noise does not, so the write breaks off partway.
    withFileSizeLimit(256 * 1024, [&] {
        printed = captureStdout([&] {
            app.config().setAutoBackupDaily(true);
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        });
    });
    QCOMPARE(written.size(), 0);
    // The same reason has to arrive twice: as the argument of the signal, and on standard output
    // behind a fixed prefix.
    const QString reason = failed.at(0).at(0).toString();
    QVERIFY2(reason.startsWith("Das Backup ") && reason.contains("dashboard_20250310_080000.dash"),
             qPrintable(reason));
    QVERIFY2(printed.contains(("Automatisches Backup fehlgeschlagen: " + reason).toUtf8()),
             printed.constData());
    QCOMPARE(treeBelow(folder), before);      // no new file, no temporary left
    QVERIFY(fixture.prompts.asked.isEmpty()); // no box
    // A lasting fault is not retried at every check.
    app.autoBackup().setCheckInterval(10);
    // By the rules a backup is still due, as the newest file is from 9 March 08:00, exactly 24
    // hours back. The due rule alone would therefore start a new attempt at every check.
    QTest::qWait(200);
    QCOMPARE(failed.size(), 1);
#endif
}

void AutoBackupTest::sameArchiveAsAnExport() {
    AppFixture fixture;
    prepareDashboard(fixture, true);
    fixture.clock.fixedNow = MONDAY_MORNING;
    DashboardApp& app = startAndCheck(fixture);
    const QString automatic = autoFolder(fixture) + "/dashboard_20250310_080000.dash";
    QVERIFY(QFileInfo(automatic).isFile());
    const QString exported = fixture.home.filePath("export.dash");
    // Queued before export_config, which asks for the target file and takes this path as the
    // answer.
    fixture.prompts.answers << exported;
    app.backup().export_config();
    QVERIFY(fixture.prompts.sawMessage("Backup", "Dashboard-Backup wurde erstellt."));

    const Unpacked a = unpack(automatic);
    const Unpacked b = unpack(exported);
    QCOMPARE(a.names,
             (QStringList{"config.json", "Dokumente/Büro/Notiz.txt", "Dokumente/Büro/Verträge/Vertrag.pdf"}));
    QCOMPARE(a.names, b.names);
    // Two archives that could not be read would both give an empty config and compare as equal.
    QVERIFY(!a.config.isEmpty());
    QCOMPARE(a.config, b.config);
    QVERIFY(a.config.contains("\"auto_backup_daily\": true"));
    QCOMPARE(a.documents.size(), 2);
    QCOMPARE(a.documents, b.documents);
    // The default document size of prepareDashboard: the nested file is complete and found under
    // its relative path.
    QCOMPARE(a.documents.value("Büro/Verträge/Vertrag.pdf").size(), 70000);
}

void AutoBackupTest::settingOffWritesNothing() {
    AppFixture fixture;
    prepareDashboard(fixture, std::nullopt); // a file from before the setting
    const QString folder = autoFolder(fixture);
    fixture.clock.fixedNow = MONDAY_MORNING;
    DashboardApp& app = startAndCheck(fixture);
    app.autoBackup().setCheckInterval(10);
    QTest::qWait(200);
    fixture.clock.fixedNow = MONDAY_MORNING.addDays(2);
    QTest::qWait(200);
    // With the setting absent, not even the folder is created, neither on Monday nor two days
    // later.
    QVERIFY(!QFileInfo::exists(folder));

    // On: today's follows at once. Off again: the next day brings none.
    app.config().setAutoBackupDaily(true);
    // Read straight after the call without waiting: the setter has to store the value before it
    // returns.
    QCOMPARE(jtext(fixture.configOnDisk()["settings"]["auto_backup_daily"]), QStringLiteral("true"));
    QTRY_COMPARE_WITH_TIMEOUT(backupsIn(folder), QStringList{"dashboard_20250312_080000.dash"}, 20000);
    app.config().setAutoBackupDaily(false);
    QCOMPARE(jtext(fixture.configOnDisk()["settings"]["auto_backup_daily"]), QStringLiteral("false"));
    // Two days after the last backup one would be due, so only the switched-off setting explains
    // that none appears.
    fixture.clock.fixedNow = MONDAY_MORNING.addDays(4);
    QTest::qWait(200);
    QCOMPARE(backupsIn(folder), QStringList{"dashboard_20250312_080000.dash"});
}

// An import while a backup runs: the backup stops and leaves nothing, the import goes through on
// documents nobody reads, and the backup of the imported state follows.
void AutoBackupTest::importStopsARunningBackup() {
    AppFixture fixture;
    // 8 MiB of noise keep the backup busy long enough for the import to meet it halfway.
    prepareDashboard(fixture, false, 8 * 1024 * 1024);
    const QString folder = autoFolder(fixture);
    fixture.clock.fixedNow = MONDAY_MORNING;
    DashboardApp& app = startAndCheck(fixture);
    QSignalSpy written(&app.autoBackup(), &AutoBackup::autoBackupWritten);
    const QString imported = fixture.home.filePath("import.json");
    // The imported config has the daily backup on as well; otherwise none would follow the import.
    writeFile(imported, R"({"tabs": {"Neu": []}, "settings": {"dashboard_name": "Importiert",
        "dashboard_name_v21_migrated": true, "auto_backup_daily": true}})");
    fixture.prompts.answers << imported;

    app.config().setAutoBackupDaily(true);
    // No events are handled between the setter and this line, so the setter itself must have
    // started the backup.
    QVERIFY(!app.autoBackup().idle()); // under way
    app.backup().import_config();
    QVERIFY(fixture.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
    QCOMPARE(fixture.prompts.asked.at(0).kind, QStringLiteral("open"));
    QCOMPARE(fixture.prompts.asked.at(0).places, QStringList{folder});
    QCOMPARE(written.size(), 0);
    // Checked before the next wait because the clock stands still: the backup after the import
    // gets the very name the stopped one would have had.
    QCOMPARE(backupsIn(folder), QStringList()); // the stopped one left nothing

    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 60000);
    const Unpacked after = unpack(written.at(0).at(0).toString());
    // The new name of the dashboard proves that this archive was made from the imported state and
    // is not the stopped backup finishing late.
    QVERIFY(after.config.contains("\"dashboard_name\": \"Importiert\""));
    QCOMPARE(backupsIn(folder), QStringList{"dashboard_20250310_080000.dash"});
}

QTEST_MAIN(AutoBackupTest)
#include "test_auto_backup.moc"
