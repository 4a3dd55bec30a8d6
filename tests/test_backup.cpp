// SPDX-License-Identifier: MIT
// Backup export and import and the factory reset on the real main window, and the reset of the
// backup manager built from its parts alone.
#include "app/backup_manager.h"
#include "app/config_document.h"
#include "app/header_bar.h"
#include "app/live_info.h"
#include "app/notam_key.h"
#include "app/operation_gate.h"
#include "app/tab_strip.h"
#include "core/credential_store.h"
#include "support/app_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/files.h"
#include "support/locked_file.h"
#include "support/scripted_prompts.h"
#include "support/zip_bytes.h"

#include <QDirIterator>
#include <QFrame>
#include <QLabel>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Compared with the filter text of both the save dialog and the open dialog in
// exportThenImportElsewhere, so the two dialogs must keep offering the same choices in the same
// order.
const QString kFilter = QStringLiteral("Dashboard-Konfiguration (*.dash);;Alle Dateien (*.*)");
// Compared whole with the first prompt in resetRefusals, line breaks included, so a changed word
// in the dialog has to be changed here as well.
const QString kResetQuestion = QString::fromUtf8(
    "Das Dashboard wird vollständig auf Werkseinstellungen zurückgesetzt.\n\nDabei werden alle Karteireiter, "
    "Verknüpfungen, Notizen, Webcams und gespeicherten Dashboard-Einstellungen entfernt.\n\nSoll vorher ein "
    "vollständiges Backup erstellt werden?");
const QString kConfirm = QString::fromUtf8(
    "Wirklich jetzt zurücksetzen?\n\nDieser Vorgang kann ohne Backup nicht rückgängig gemacht werden.");

// Every file below a folder: relative path -> bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    // A QMap sorts by its keys, so two results compare equal whatever order the file system lists
    // its entries in. An empty folder leaves no trace here, because only files are entered.
    QMap<QString, QByteArray> files;
    // Hidden files have to be asked for by flag. Without it the ".versteckt" that prepareDashboard
    // writes would be left out on systems that hide dot files, and its loss in a backup would go
    // unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys make the maps of two homes comparable: "Start/Notiz.txt" is the same key
        // on the exporting and on the importing side, although the folders above it differ.
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// The names come in the order in which the document holds its tabs, so comparing two lists checks
// the order as well as the names. The document must have a "tabs" member, since the lookup on a
// const document cannot add one.
QStringList tabKeys(const Json& config) {
    QStringList keys;
    for (const auto& [key, value] : config["tabs"].items())
        keys << QString::fromStdString(key);
    return keys;
}

// A dashboard with umlaut tab folders, notes and nested documents, written before start.
void prepareDashboard(AppFixture& fixture) {
    const QString docs = fixture.folders.documentsDir;
    writeFile(docs + "/Büro Ärger/Notiz.txt", "Notiz mit Umlauten: äöü ß");
    // Lies two folders below its tab's folder, so moving the paths on import is also tried at a
    // depth where tab folder plus file name would not be enough.
    writeFile(docs + "/Büro Ärger/Verträge/2024/Vertrag.pdf", QByteArray(70000, 'v'));
    writeFile(docs + "/Start/Notiz.txt", "Start-Notiz");
    // No entry of the configuration names this file. It reaches a backup only when the export
    // takes in what lies in the folders, not just what the tabs point at.
    writeFile(docs + "/Start/.versteckt", "h");
    // The start-up tab is deliberately not the first tab, so a test can tell "opened the start-up
    // tab" from "opened whatever comes first". The tabs are filled in below because their paths
    // depend on the fixture's own folder.
    Json config =
        Json::parse(R"({"tabs": {}, "webcams": [{"name": "Zugspitze", "url": "https://cam.example/z"}],
        "vpn_profiles": [], "settings": {"header_color": "#0F766E", "dashboard_name": "Zentrale",
        "dashboard_name_v21_migrated": true, "notam_api_key": "", "startup_tab_mode": "fixed",
        "startup_tab": "Büro Ärger"}})");
    const auto entry = [&](const char* type, const char* name, const QString& path) {
        return Json{{"type", type}, {"name", name}, {"path", path.toStdString()}};
    };
    // Added before the second tab, and the import test expects the same order in the tab strip. Of
    // the entries in both tabs, three point below the documents folder; the website and the
    // program do not and must keep their paths on import.
    config["tabs"]["Start"] = Json::array({entry("file", "Notiz", docs + "/Start/Notiz.txt"),
                                           entry("website", "example.org", "https://example.org/")});
    config["tabs"]["Büro Ärger"] =
        Json::array({entry("file", "Notiz", docs + "/Büro Ärger/Notiz.txt"),
                     entry("file", "Vertrag", docs + "/Büro Ärger/Verträge/2024/Vertrag.pdf"),
                     entry("program", "Shell", "/bin/sh")});
    fixture.writeConfig(QByteArray::fromStdString(config.dump(4)));
}

// Cancels every progress dialog as soon as it shows, for as long as it lives.
class ProgressCanceller {
public:
    // The timer only fires while the code being tested lets events run, which is how it gets at a
    // dialog opened inside a blocking call. The lambda holds a pointer to this object, so the
    // object has to stay where it was built; the QTimer member already rules out copying.
    ProgressCanceller() {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // A dialog that exists but has not been shown is passed over. That makes
                // sawDialog() proof that a progress dialog really was on the screen, and not
                // merely that one had been created.
                if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible()) {
                    m_sawDialog = true;
                    dialog->cancel();
                }
            }
        });
        // An interval of zero fires on each pass of the event loop, so the cancel comes as early
        // as possible, before a short job has run to its end.
        m_timer.start(0);
    }
    bool sawDialog() const { return m_sawDialog; }

private:
    QTimer m_timer;
    bool m_sawDialog = false;
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot's _data function
// first to get its rows. A test queues its answers in the prompts before it calls the backup
// manager, because that call asks everything before it returns; an empty queue counts as
// cancelling. Message boxes take no answer: in resetWithBackup two answers serve four prompts.
// What was asked is then read back from the recorded list.
class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportElsewhere();
    void namesThatAreNotUtf8SurviveTheRoundTrip();
    void exportCancelledAndFailed();
    void exportProgressCancel();
    void importPlainConfiguration();
    void importFindsRestoredFolders();
    void importBadFiles_data();
    void importBadFiles();
    void importWhenConfigCannotBeSaved();
    void importWhenADocumentCannotBeWritten_data();
    void importWhenADocumentCannotBeWritten();
    void importCancelled_data();
    void importCancelled();
    void resetRefusals_data();
    void resetRefusals();
    void resetWithBackup();
    void resetAfterFailedBackup();
    void resetWhenConfigCannotBeSaved();
    void resetReplacesNotamText_data();
    void resetReplacesNotamText();
    void resetFromItsPartsAlone();
};

// Two fixtures play two computers. The first exports and has its data folder deleted, so whatever
// the second one shows afterwards can only come from the archive or from what it had before.
void BackupTest::exportThenImportElsewhere() {
    AppFixture source;
    prepareDashboard(source);
    // Gives the later search through the archive something to find: without a stored key, its
    // absence from the backup would prove nothing.
    source.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("quelle-key"));
    // The suggested file name is built from this clock: 3 February 2025, 04:05:06 gives
    // dashboard_20250203_040506.dash. With the real time the name could not be compared exactly.
    source.clock.fixedNow = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6));
    DashboardApp& exporting = source.start();
    const QString backupDir = source.home.filePath("Documents/backup/dashboard");
    const QString target = backupDir + "/sicherung"; // typed without extension
    source.prompts.answers << target;
    exporting.backup().export_config();
    QCOMPARE(source.prompts.asked.size(), 2);
    QCOMPARE(source.prompts.asked[0].kind, QStringLiteral("save"));
    QCOMPARE(source.prompts.asked[0].title, QStringLiteral("Dashboard-Konfiguration exportieren"));
    QCOMPARE(source.prompts.asked[0].text, kFilter);
    QCOMPARE(source.prompts.asked[0].where, backupDir + "/dashboard_20250203_040506.dash");
    QCOMPARE(source.prompts.asked[1].kind, QStringLiteral("information"));
    QVERIFY(source.prompts.sawMessage("Backup", "Dashboard-Backup wurde erstellt."));
    QVERIFY(QFileInfo(target + ".dash").isFile());
    // The key never reaches the backup.
    QVERIFY(!readFile(target + ".dash").contains("quelle-key"));
    // The configuration, the files and the time stamp are read here because the folder they come
    // from is deleted before the import. They are the expected values for the other computer.
    const Json exportedConfig = source.configOnDisk();
    const QMap<QString, QByteArray> exportedFiles = filesBelow(source.folders.documentsDir);
    const QDateTime originalTime =
        QFileInfo(source.folders.documentsDir + "/Büro Ärger/Verträge/2024/Vertrag.pdf").lastModified();
    const QString written = target + ".dash";
    // Kept outside both homes so that it outlives the first one. The process number in the name
    // keeps test programs running side by side from using the same file.
    const QString copied =
        QDir::temp().filePath(QStringLiteral("backup-test-%1.dash").arg(QCoreApplication::applicationPid()));
    // QFile::copy refuses to overwrite, so a file left by an earlier run with the same process
    // number would make the copy fail.
    QFile::remove(copied);
    QVERIFY(QFile::copy(written, copied));
    // The exporting computer's files are gone: old paths exist nowhere here.
    source.stop();
    QVERIFY(QDir(source.folders.userDataDir).removeRecursively());

    // Another computer: another home, another data folder, its own NOTAM key and some documents.
    AppFixture other;
    other.writeConfig(R"({"tabs": {"Alt": []}, "settings": {"dashboard_name": "Andere",
        "dashboard_name_v21_migrated": true}})");
    // Has the same relative path as a document in the backup and must be overwritten, while
    // Alt/bleibt.txt below is not in the backup and must stay.
    writeFile(other.folders.documentsDir + "/Start/Notiz.txt", "wird ersetzt");
    writeFile(other.folders.documentsDir + "/Alt/bleibt.txt", "bleibt");
    other.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("hier-key"));
    DashboardApp& importing = other.start();
    // Imported before the stored key has been read by itself: the import reads it first.
    QVERIFY(!importing.notamKey().loaded());
    // Remembered so that the check at the end can replace just the name in it and thereby show
    // that the rest of the title is unchanged.
    const QString titleBefore = importing.header().title_label()->text();
    other.prompts.answers << copied;
    importing.backup().import_config();

    QCOMPARE(other.prompts.asked.size(), 2);
    QCOMPARE(other.prompts.asked[0].title, QStringLiteral("Dashboard-Konfiguration importieren"));
    QCOMPARE(other.prompts.asked[0].where, other.home.filePath("Documents/backup/dashboard"));
    QCOMPARE(other.prompts.asked[0].text, kFilter);
    QVERIFY(other.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
    QFile::remove(copied);

    // Documents byte for byte, and what was there before and not in the backup stays.
    QMap<QString, QByteArray> expectedFiles = exportedFiles;
    // Only the file unknown to the backup is added. For Start/Notiz.txt the exported bytes stay as
    // the expectation, so the text "wird ersetzt" must be gone.
    expectedFiles.insert("Alt/bleibt.txt", "bleibt");
    QCOMPARE(filesBelow(other.folders.documentsDir), expectedFiles);
    const QDateTime restoredTime =
        QFileInfo(other.folders.documentsDir + "/Büro Ärger/Verträge/2024/Vertrag.pdf").lastModified();
    // ZIP's basic time stamp counts in steps of two seconds, so 04:05:07 may come back as
    // 04:05:06. An exact comparison would fail for odd seconds.
    QVERIFY(qAbs(originalTime.secsTo(restoredTime)) <= 2);
    // No staging folder is left behind.
    QCOMPARE(QDir(other.folders.userDataDir).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    // The configuration: the exported one with every document path, at any depth of its tab's
    // folder, moved to this computer.
    Json expected = exportedConfig;
    const std::string from = source.folders.documentsDir.toStdString();
    const std::string to = other.folders.documentsDir.toStdString();
    int moved = 0;
    for (auto& [tab, entries] : expected["tabs"].items()) {
        for (Json& entry : entries) {
            std::string path = entry["path"].get<std::string>();
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for the prefix. A path such as <old documents>/Start/Notiz.txt keeps
            // "/Start/Notiz.txt" and gets the new documents folder in front; a web address or
            // /bin/sh does not match and stays.
            if (path.rfind(from, 0) == 0) {
                entry["path"] = to + path.substr(from.size());
                ++moved;
            }
        }
    }
    // Guards the comparison that follows. Had no path matched the old folder, the expected
    // configuration would still hold the exporting computer's paths and no longer describe a move.
    QCOMPARE(moved, 3); // two notes and the contract two folders down
    const Json onDisk = other.configOnDisk();
    // Compares as text so that a failure prints both entries. The loop follows the expected tabs
    // only; a tab too many on disk is caught by the comparison of the tab names after it.
    for (const auto& [tab, entries] : expected["tabs"].items())
        QCOMPARE(QString::fromStdString(onDisk["tabs"][tab].dump(2)),
                 QString::fromStdString(entries.dump(2)));
    QCOMPARE(tabKeys(onDisk), tabKeys(expected));
    QCOMPARE(QString::fromStdString(onDisk["webcams"].dump()),
             QString::fromStdString(expected["webcams"].dump()));
    QCOMPARE(jtext(onDisk["settings"]["header_color"]), QStringLiteral("#0F766E"));
    // The file stays without a key although one is in force: the checks after this find "hier-key"
    // in memory and in the credential store. The empty value that came with the backup must not
    // wipe it.
    QCOMPARE(jtext(onDisk["settings"]["notam_api_key"]), QString());
    // This computer's key stays in force.
    QCOMPARE(jtext(importing.config().config_data().at("settings").at("notam_api_key")),
             QStringLiteral("hier-key"));
    QCOMPARE(other.credentials.read(QStringLiteral("notam_api_key")).value_or(QString()),
             QStringLiteral("hier-key"));

    // Shown at once: the tabs, the start-up tab of the backup, the header colour and its name.
    QCOMPARE(importing.tabs().tabOrder().mid(0, 2), (QStringList{"Start", "Büro Ärger"}));
    // The second tab is active because the imported settings name it as the fixed start-up tab. A
    // plain rebuild that opened the first tab would show "Start" instead.
    QCOMPARE(importing.tabs().activeTab().value_or(QString()), QStringLiteral("Büro Ärger"));
    QCOMPARE(importing.header().frame()->palette().color(QPalette::Window), QColor("#0F766E"));
    QVERIFY(titleBefore.contains("Andere"));
    QCOMPARE(importing.header().title_label()->text(), QString(titleBefore).replace("Andere", "Zentrale"));
}

// A path in a QString cannot carry arbitrary bytes, so this test writes and reads the files
// through their native byte names and uses decoded names only where the program itself would: in
// the configuration.
void BackupTest::namesThatAreNotUtf8SurviveTheRoundTrip() {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    QSKIP("file names are always Unicode here");
#else
    // Latin-1 names, as an older system or a USB stick leaves them: a file and a tab folder.
    const QByteArray document = "Start/Gr\xfc\xdf"
                                "e.txt";
    // The name above is split before its "e" because a hex escape takes in all hex digits that
    // follow, so \xdfe would be read as one oversized character. Here \xfc is followed by "r",
    // which is no hex digit, and no split is needed.
    const QByteArray inFolder = "B\xfcro/Plan.txt";
    AppFixture source;
    const QByteArray sourceDocs = QFile::encodeName(source.folders.documentsDir);
    writeNativeFile(sourceDocs + "/" + document, "Gr\xf6\xdf"
                                                 "e");
    writeNativeFile(sourceDocs + "/" + inFolder, "plan");
    // The configuration names the file as the program reads its name: with stand-in marks.
    Json config =
        Json::parse(R"({"tabs": {"Start": []}, "settings": {"dashboard_name_v21_migrated": true}})");
    // The path is the decoded form, in which the Latin-1 bytes are already lost. The import
    // therefore has to link this entry to a file whose real name differs from the text in the
    // configuration.
    config["tabs"]["Start"].push_back(
        {{"type", "file"},
         {"name", "Größe"},
         {"path", QFile::decodeName(sourceDocs + "/" + document).toStdString()}});
    source.writeConfig(QByteArray::fromStdString(config.dump()));
    DashboardApp& exporting = source.start();
    AppFixture other;
    // Placed in the second home because everything in the first is removed before the import.
    const QString backup = other.home.filePath("latin1.dash");
    source.prompts.answers << backup;
    exporting.backup().export_config();
    QVERIFY(source.prompts.sawMessage("Backup", "Dashboard-Backup wurde erstellt."));
    source.stop();
    // With the source files gone, an entry that still pointed at the old folder would lead
    // nowhere, and the documents checked below can only have come out of the archive.
    removeBelow(source.home.path());

    DashboardApp& importing = other.start();
    other.prompts.answers << backup;
    importing.backup().import_config();
    QVERIFY(other.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
    const QByteArray docs = QFile::encodeName(other.folders.documentsDir);
    QCOMPARE(readNativeFile(docs + "/" + document), QByteArray("Gr\xf6\xdf"
                                                               "e"));
    QCOMPARE(readNativeFile(docs + "/" + inFolder), QByteArray("plan"));
    // Under those bytes only: no name with stand-in marks or code page 437 letters beside them.
    QCOMPARE(QDir(other.folders.documentsDir + "/Start").entryList(QDir::Files), QStringList());
    // The entry follows its file to this computer, named as this program names it.
    QCOMPARE(jtext(other.configOnDisk()["tabs"]["Start"][0]["path"]),
             QFile::decodeName(docs + "/" + document));
    QCOMPARE(QDir(other.folders.userDataDir).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    // The program is stopped before its folder is emptied, so it is not running while its files
    // disappear.
    other.stop();
    removeBelow(other.home.path());
#endif
}

void BackupTest::exportCancelledAndFailed() {
    AppFixture fixture;
    prepareDashboard(fixture);
    DashboardApp& app = fixture.start();
    app.backup().export_config(); // no answer: the dialog was cancelled
    QCOMPARE(fixture.prompts.titles(), QStringList{"Dashboard-Konfiguration exportieren"});
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // opening the dialog created the backup folder. What it rules out is a file in it.
    QCOMPARE(QDir(fixture.home.filePath("Documents/backup/dashboard")).entryList(QDir::Files), QStringList());

    // Forgets the prompt of the first attempt, so that the indexes below count from the start of
    // the second.
    fixture.prompts.asked.clear();
    // Neither of the two folders exists, so the archive cannot be created. The attempt has to end
    // in an error box that names the file and not in the success message.
    fixture.prompts.answers << fixture.home.filePath("fehlt/ordner/b.dash");
    app.backup().export_config();
    QCOMPARE(fixture.prompts.asked.size(), 2);
    QCOMPARE(fixture.prompts.asked[1].kind, QStringLiteral("error"));
    QCOMPARE(fixture.prompts.asked[1].title, QStringLiteral("Backup-Fehler"));
    QVERIFY2(fixture.prompts.asked[1].text.contains("b.dash"), qPrintable(fixture.prompts.asked[1].text));
}

void BackupTest::exportProgressCancel() {
    AppFixture fixture;
    // Twenty files of 200,000 bytes make 4 MB of work, enough steps for the canceller's timer to
    // get a turn before the export is through.
    for (int i = 0; i < 20; ++i)
        writeFile(fixture.folders.documentsDir + QString("/Start/f%1.bin").arg(i),
                  QByteArray(200000, char(i)));
    DashboardApp& app = fixture.start();
    // Must be set before the export begins. With a delay, a fast machine could finish before the
    // dialog ever appeared and there would be nothing to cancel.
    app.backup().progressDelayMs = 0;
    const QString target = fixture.home.filePath("b.dash");
    fixture.prompts.answers << target;
    ProgressCanceller canceller;
    app.backup().export_config();
    // Without this check the test could pass for the wrong reason, for instance when the export
    // had ended early without showing its dialog.
    QVERIFY(canceller.sawDialog());
    QVERIFY(!QFileInfo::exists(target));
    // The trailing star also finds files that carry the target's name plus a suffix, so a
    // half-written archive under a temporary name of that form would be noticed too.
    QCOMPARE(QDir(fixture.home.path()).entryList({"b.dash*"}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(fixture.prompts.titles(), QStringList{"Dashboard-Konfiguration exportieren"}); // no message
}

void BackupTest::importPlainConfiguration() {
    AppFixture fixture;
    DashboardApp& app = fixture.start();
    // The import has to accept this by its content: it is bare JSON with no archive around it and
    // does not carry the .dash extension.
    const QString path = fixture.home.filePath("konfiguration.txt");
    // An older file that still holds the NOTAM key in clear.
    writeFile(path, R"({"tabs": {"Neu": ["https://www.example.org/a", "/tmp/Bericht.pdf", "https://"]},
                        "settings": {"notam_api_key": "alt-key"}})");
    fixture.prompts.answers << path;
    app.backup().import_config();
    QVERIFY(fixture.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
    const Json disk = fixture.configOnDisk();
    QCOMPARE(tabKeys(disk), QStringList{"Neu"});
    QCOMPARE(QString::fromStdString(disk["tabs"]["Neu"].dump()),
             QStringLiteral(R"([{"type":"website","name":"example.org","path":"https://www.example.org/a"},)"
                            R"({"type":"file","name":"Bericht","path":"/tmp/Bericht.pdf"},)"
                            // A text that names no host gets the name any nameless entry gets.
                            R"({"type":"website","name":"Ohne Name","path":"https://"}])"));
    // A document without settings is shown with the default header colour at once.
    QCOMPARE(jtext(disk["settings"]["header_color"]), QStringLiteral("#DDE3EA"));
    QCOMPARE(app.header().frame()->palette().color(QPalette::Window), QColor("#DDE3EA"));
    QCOMPARE(app.tabs().tabOrder().first(), QStringLiteral("Neu"));
    // Its key becomes the key, kept in the store and never in the file.
    QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")).value_or(QString()),
             QStringLiteral("alt-key"));
    // Unlike the empty key in exportThenImportElsewhere, which leaves the stored key alone, a key
    // found in the imported file is taken over. It moves to the store, and the written
    // configuration holds an empty text in its place.
    QCOMPARE(jtext(disk["settings"]["notam_api_key"]), QString());
    QVERIFY(!readFile(fixture.configPath()).contains("alt-key"));
}

void BackupTest::importFindsRestoredFolders() {
    // An entry may point at a folder inside its tab's folder; the backup brings the folder along
    // with the files in it, so the entry finds it on this computer as it finds a file.
    AppFixture fixture;
    DashboardApp& app = fixture.start();
    const QString path = fixture.home.filePath("ordner.dash");
    writeFile(path, makeZip({{"config.json", R"({"tabs": {"Projekt": [
                                {"type": "file", "name": "Unterlagen", "path": "/home/alt/Dokumente/Projekt/Unterlagen"},
                                {"type": "file", "name": "Jahr", "path": "/home/alt/Dokumente/Projekt/2024"},
                                {"type": "file", "name": "Fehlt", "path": "/home/alt/Dokumente/Projekt/Fehlt"}]}})"},
                             {"Dokumente/Projekt/Unterlagen/plan.pdf", "p"},
                             {"Dokumente/Projekt/Unterlagen/2024/alt.pdf", "a"}}));
    fixture.prompts.answers << path;
    app.backup().import_config();
    QVERIFY(fixture.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
    const Json entries = fixture.configOnDisk()["tabs"]["Projekt"];
    QCOMPARE(jtext(entries[0]["path"]),
             QDir::toNativeSeparators(fixture.folders.documentsDir + "/Projekt/Unterlagen"));
    // The archive lists only the files inside the folder, not the folder itself, so this also
    // shows that the folder came into being with them and the entry points at something real.
    QVERIFY(QFileInfo(jtext(entries[0]["path"])).isDir());
    // Only what lies directly in the tab's folder is looked for; a deeper folder of that name is not it.
    QCOMPARE(jtext(entries[1]["path"]), QStringLiteral("/home/alt/Dokumente/Projekt/2024"));
    // An entry whose target the backup did not bring along is kept with its old path. It is
    // neither dropped nor bent to a place where nothing lies.
    QCOMPARE(jtext(entries[2]["path"]), QStringLiteral("/home/alt/Dokumente/Projekt/Fehlt"));
}

// Each row is a file the import must turn down, with the text it must show. The first bytes decide
// how a file is judged: one that starts like a ZIP gets an archive error, anything else is judged
// as JSON.
void BackupTest::importBadFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Exact, or the start of it when ending in "..."; "{file}" stands for the file imported.
    QTest::addColumn<QString>("message");
    const QByteArray good = makeZip({{"config.json", "{\"tabs\": {\"X\": []}}"}, {"Dokumente/X/a.txt", "a"}});
    QTest::newRow("not a ZIP, not JSON")
        << QByteArray("\x89PNG\r\n") << "Die Konfiguration ist kein gültiges JSON in UTF-8.";
    // A ZIP is read from its end, where a closing record of 22 bytes, if it has no comment, leads
    // to the list of members. Cutting 30 bytes removes that record, though the start still looks
    // like a good archive.
    QTest::newRow("truncated ZIP") << good.left(good.size() - 30)
                                   << "Die Datei {file} ist kein lesbares ZIP-Archiv: ...";
    QTest::newRow("ZIP without config.json")
        << makeZip({{"Dokumente/X/a.txt", "a"}}) << "Das Archiv enthält keine config.json.";
    // Has the four bytes that open a ZIP member and then plain text. The expected message speaks
    // of an unreadable archive, so the file must not fall through to the JSON check.
    QTest::newRow("ZIP signature, no ZIP") << QByteArray("PK\x03\x04 und dann nichts mehr")
                                           << "Die Datei {file} ist kein lesbares ZIP-Archiv: ...";
    QTest::newRow("JSON list") << QByteArray("[{\"tabs\": {}}]") << "Ungültige Dashboard-Konfiguration.";
    QTest::newRow("ZIP with a JSON list") << makeZip({{"config.json", "[]"}, {"Dokumente/X/a.txt", "a"}})
                                          << "Ungültige Dashboard-Konfiguration.";
    QTest::newRow("settings of the wrong type")
        << makeZip({{"config.json", "{\"settings\": [1]}"}, {"Dokumente/X/a.txt", "a"}})
        << QString::fromUtf8("Ungültige Dashboard-Konfiguration: „settings“ ist kein JSON-Objekt.");
    QTest::newRow("tab_colors of the wrong type")
        << QByteArray("{\"settings\": {\"tab_colors\": [\"#FF0000\"]}}")
        << QString::fromUtf8("Ungültige Dashboard-Konfiguration: „tab_colors“ ist kein JSON-Objekt.");
    // The third value marks the member as a symbolic link, with its target as the content. The
    // message has to name the member, and the harmless document beside it must not be imported
    // either.
    QTest::newRow("symbolic link")
        << makeZip({{"config.json", "{}"}, {"Dokumente/X/a.txt", "a"}, {"Dokumente/X/l", "/etc", true}})
        << "Das Archiv enthält eine symbolische Verknüpfung (Dokumente/X/l) und wird nicht importiert.";
    QByteArray bomb =
        makeZip({{"config.json", "{}"}, {"Dokumente/X/a.txt", "a"}, {"Dokumente/X/z", QByteArray(900, 'z')}});
    // Index 2 is the member with 900 bytes, the last one added. Its two offsets lead to the two
    // headers that describe it.
    const ZipMemberInfo last = zipMembers(bomb).at(2);
    // ZIP states the unpacked size twice, 22 bytes into the member's local header and 24 bytes
    // into its central entry, in little-endian order. Both are set to 0xF0000000, 4,026,531,840
    // bytes, so that they agree with each other while the real content stays at 900 bytes.
    qToLittleEndian<quint32>(0xF0000000u, bomb.data() + last.localOffset + 22);
    qToLittleEndian<quint32>(0xF0000000u, bomb.data() + last.centralOffset + 24);
    QTest::newRow("zip bomb") << bomb << "Das Archiv gibt ausgepackt ...";
}

void BackupTest::importBadFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    AppFixture fixture;
    prepareDashboard(fixture);
    DashboardApp& app = fixture.start();
    // Saves once before the snapshots, so the bytes compared later are those the program itself
    // writes and not the hand-made file of prepareDashboard.
    app.config().save_config();
    const QByteArray configBefore = readFile(fixture.configPath());
    const Json memoryBefore = app.config().config_data();
    const auto filesBefore = filesBelow(fixture.folders.documentsDir);
    const QString path = fixture.home.filePath("kaputt.dash");
    writeFile(path, bytes);
    fixture.prompts.answers << path;
    app.backup().import_config();

    // Just the file dialog and one error box: the import must not ask whether to go on with a
    // broken file.
    QCOMPARE(fixture.prompts.asked.size(), 2);
    const auto& shown = fixture.prompts.asked[1];
    QCOMPARE(shown.kind, QStringLiteral("error"));
    QCOMPARE(shown.title, QStringLiteral("Import-Fehler"));
    message.replace("{file}", QDir::toNativeSeparators(path));
    QCOMPARE(libzipTextIn(shown.text), QString());
    // Where the end of a message depends on the library or on sizes, the row ends in three dots.
    // They are cut off and the rest has to match the beginning; all other rows must match
    // completely.
    if (message.endsWith("..."))
        QVERIFY2(shown.text.startsWith(message.chopped(3)), qPrintable(shown.text));
    else
        QCOMPARE(shown.text, message);
    QCOMPARE(readFile(fixture.configPath()), configBefore);
    QVERIFY(app.config().config_data() == memoryBefore);
    QCOMPARE(filesBelow(fixture.folders.documentsDir), filesBefore);
    QCOMPARE(QDir(fixture.folders.userDataDir).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The archive is good and only the saving of the configuration fails. The import has to undo what
// it had already put in place: a replaced note, a new folder, the configuration in memory and the
// tabs shown.
void BackupTest::importWhenConfigCannotBeSaved() {
    AppFixture fixture;
    prepareDashboard(fixture);
    DashboardApp& app = fixture.start();
    const Json memoryBefore = app.config().config_data();
    const auto treeBefore = treeBelow(fixture.folders.documentsDir);
    const QString path = fixture.home.filePath("gut.dash");
    // One document replaces a file, one comes in a new folder: both are taken back.
    writeFile(path, makeZip({{"config.json", "{\"tabs\": {\"Neu\": []}}"},
                             {"Dokumente/Start/Notiz.txt", "aus dem Backup"},
                             {"Dokumente/Neu/n.txt", "n"}}));
    // A folder where the configuration file should be: the save fails whoever runs the test.
    QVERIFY(QFile::remove(fixture.configPath()));
    QVERIFY(QDir().mkpath(fixture.configPath()));
    fixture.prompts.answers << path;
    app.backup().import_config();
    QCOMPARE(fixture.prompts.titles(), (QStringList{"Dashboard-Konfiguration importieren", "Import-Fehler"}));
    QVERIFY(app.config().config_data() == memoryBefore);
    QCOMPARE(treeBelow(fixture.folders.documentsDir), treeBefore);
    QVERIFY(app.tabs().tabOrder().contains(QStringLiteral("Büro Ärger")));
}

void BackupTest::importWhenADocumentCannotBeWritten_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("blocked"); // below the documents folder
    // prepareDashboard put a file below this path, so it is a folder, while the archive carries a
    // document of exactly that name. A file cannot take the place of a folder that is in use.
    QTest::newRow("a folder where a restored file goes") << false << QString::fromUtf8("Büro Ärger/Verträge");
    QTest::newRow("a file that cannot be replaced") << true << QString::fromUtf8("Büro Ärger/Notiz.txt");
}

void BackupTest::importWhenADocumentCannotBeWritten() {
    QFETCH(bool, locked);
    QFETCH(QString, blocked);
    AppFixture fixture;
    prepareDashboard(fixture);
    DashboardApp& app = fixture.start();
    app.config().save_config();
    const QByteArray configBefore = readFile(fixture.configPath());
    const Json memoryBefore = app.config().config_data();
    const QString titleBefore = app.header().title_label()->text();
    const auto treeBefore = treeBelow(fixture.folders.documentsDir);
    const QString path = fixture.home.filePath("sperre.dash");
    // The blocked document comes last: the others are in place when it fails.
    writeFile(path,
              makeZip({{"config.json", R"({"tabs": {"Neu": []}, "settings": {"dashboard_name": "Neu"}})"},
                       {"Dokumente/Start/Notiz.txt", "aus dem Backup"},
                       {"Dokumente/Neu/Unterordner/n.txt", "n"},
                       {"Dokumente/" + blocked.toUtf8(), "gesperrt"}}));
    // Optional because only one row needs a lock. It is taken after the snapshots and the archive
    // are done, so it stands in the way of nothing but the import.
    std::optional<LockedFile> lock;
    if (locked) {
        lock.emplace(fixture.folders.documentsDir + "/" + blocked);
        if (!lock->ok())
            QSKIP("no way to lock a file here");
    }
    fixture.prompts.answers << path;
    app.backup().import_config();
    // Released before the checks, which read the whole documents tree again and would otherwise
    // meet the locked file.
    lock.reset();

    QCOMPARE(fixture.prompts.titles(), (QStringList{"Dashboard-Konfiguration importieren", "Import-Fehler"}));
    const QString message = fixture.prompts.asked[1].text;
    // Only the beginning is compared, since the reason after the path depends on the system. The
    // path has to be that of the blocked document in its final place, not one in the staging
    // folder.
    QVERIFY2(message.startsWith(QDir::toNativeSeparators(fixture.folders.documentsDir + "/" + blocked)),
             qPrintable(message));
    QCOMPARE(readFile(fixture.configPath()), configBefore);
    QVERIFY(app.config().config_data() == memoryBefore);
    QCOMPARE(treeBelow(fixture.folders.documentsDir), treeBefore);
    QVERIFY(!app.tabs().tabOrder().contains(QStringLiteral("Neu")));
    QCOMPARE(app.header().title_label()->text(), titleBefore);
    QCOMPARE(QDir(fixture.folders.userDataDir).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void BackupTest::importCancelled_data() {
    QTest::addColumn<bool>("atProgress"); // else at the file dialog
    QTest::newRow("file dialog") << false;
    QTest::newRow("progress") << true;
}

void BackupTest::importCancelled() {
    QFETCH(bool, atProgress);
    AppFixture fixture;
    prepareDashboard(fixture);
    DashboardApp& app = fixture.start();
    app.config().save_config();
    const QByteArray configBefore = readFile(fixture.configPath());
    const auto treeBefore = treeBelow(fixture.folders.documentsDir);
    // Stays empty in the file dialog row. There the prompts have no answer queued either, so the
    // import ends before it has a file to read.
    std::optional<ProgressCanceller> canceller;
    if (atProgress) {
        QList<ZipInput> members{{"config.json", "{\"tabs\": {\"Neu\": []}}"}};
        for (int i = 0; i < 20; ++i)
            members.append({QString("Dokumente/Neu/f%1.bin").arg(i).toUtf8(), QByteArray(300000, char(i))});
        const QString path = fixture.home.filePath("gross.dash");
        writeFile(path, makeZip(members));
        fixture.prompts.answers << path;
        app.backup().progressDelayMs = 0;
        // Built in place and last, so its timer starts only when the archive is written and the
        // import is about to begin.
        canceller.emplace();
    }
    app.backup().import_config();
    // One comparison for both rows: without a canceller the left side is false, and with one it is
    // true only if the dialog was seen. So the progress row cannot pass without a real cancel.
    QCOMPARE(canceller && canceller->sawDialog(), atProgress);
    QCOMPARE(fixture.prompts.titles(), QStringList{"Dashboard-Konfiguration importieren"}); // no box
    QCOMPARE(readFile(fixture.configPath()), configBefore);
    QCOMPARE(treeBelow(fixture.folders.documentsDir), treeBefore);
    QCOMPARE(QDir(fixture.folders.userDataDir).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The first question has three outcomes: true makes a backup, false goes on without one, no answer
// cancels. In the last two rows the same answers, true and false, reach different questions: after
// a good backup the false refuses the confirmation, after a failed one it already refuses to go
// on.
void BackupTest::resetRefusals_data() {
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<bool>("backupFails");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("cancel the first question")
        << QVariantList{} << false << QStringList{"Werkseinstellungen"};
    QTest::newRow("no backup, not confirmed")
        << QVariantList{false, false} << false
        << QStringList{"Werkseinstellungen", QString::fromUtf8("Werkseinstellungen bestätigen")};
    QTest::newRow("backup made, not confirmed")
        << QVariantList{true, false} << false
        << QStringList{"Werkseinstellungen", "Backup erstellt",
                       QString::fromUtf8("Werkseinstellungen bestätigen")};
    QTest::newRow("backup failed, do not go on")
        << QVariantList{true, false} << true << QStringList{"Werkseinstellungen", "Backup fehlgeschlagen"};
}

void BackupTest::resetRefusals() {
    QFETCH(QVariantList, answers);
    QFETCH(bool, backupFails);
    QFETCH(QStringList, titles);
    AppFixture fixture;
    prepareDashboard(fixture);
    fixture.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("k"));
    // A plain file with the name of the backup folder's parent keeps the folder below it from
    // being created, so the backup fails on every system without changing any access rights.
    if (backupFails)
        writeFile(fixture.home.filePath("Documents/backup"), "a file where the folder should be");
    DashboardApp& app = fixture.start();
    app.config().save_config();
    const QByteArray configBefore = readFile(fixture.configPath());
    const auto filesBefore = filesBelow(fixture.folders.documentsDir);
    // The spies are set up after the start, so they count only what the reset sends. A refused
    // reset must send nothing, because nothing has changed.
    QSignalSpy live(&app.backup(), &BackupManager::liveRefreshRequested);
    QSignalSpy vpn(&app.backup(), &BackupManager::vpnSyncRequested);
    fixture.prompts.answers = answers;
    QVERIFY(!app.backup().reset_to_factory_defaults());
    QCOMPARE(fixture.prompts.titles(), titles);
    QCOMPARE(fixture.prompts.asked[0].text, kResetQuestion);
    QCOMPARE(readFile(fixture.configPath()), configBefore);
    QCOMPARE(filesBelow(fixture.folders.documentsDir), filesBefore);
    QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")).value_or(QString()),
             QStringLiteral("k"));
    QCOMPARE(live.count(), 0);
    QCOMPARE(vpn.count(), 0);
    QVERIFY(app.tabs().tabOrder().contains(QStringLiteral("Büro Ärger")));
}

void BackupTest::resetWithBackup() {
    AppFixture fixture;
    prepareDashboard(fixture);
    fixture.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("k"));
    fixture.clock.fixedNow = QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10));
    DashboardApp& app = fixture.start();
    const auto filesBefore = filesBelow(fixture.folders.documentsDir);
    // Lives on the stack although it has a parent. It is declared after the fixture and so
    // destroyed before the window, which then no longer knows it and does not delete it a second
    // time.
    QWidget dialog(fixture.window.get(), Qt::Dialog);
    QSignalSpy live(&app.backup(), &BackupManager::liveRefreshRequested);
    QSignalSpy vpn(&app.backup(), &BackupManager::vpnSyncRequested);
    // Yes to the backup and yes to the confirmation. The two information boxes in between and at
    // the end take nothing from the queue.
    fixture.prompts.answers << true << true;
    QVERIFY(app.backup().reset_to_factory_defaults(&dialog));

    const QString backup = fixture.home.filePath(
        "Documents/backup/dashboard/dashboard_20250607_080910_vor_werkseinstellung.dash");
    QCOMPARE(fixture.prompts.titles(),
             (QStringList{"Werkseinstellungen", "Backup erstellt",
                          QString::fromUtf8("Werkseinstellungen bestätigen"), "Werkseinstellungen"}));
    QCOMPARE(fixture.prompts.asked[1].text,
             QStringLiteral("Das Backup wurde erfolgreich erstellt:\n\n") + QDir::toNativeSeparators(backup));
    QCOMPARE(fixture.prompts.asked[2].text, kConfirm);
    QCOMPARE(fixture.prompts.asked[3].kind, QStringLiteral("information"));
    QCOMPARE(fixture.prompts.asked[3].text,
             QStringLiteral("Das Dashboard wurde auf Werkseinstellungen zurückgesetzt."));

    // The backup holds what was there before the reset.
    const Result<BackupContent> content = readBackupArchive(backup, fixture.home.filePath("pruefung"), false);
    QVERIFY2(content.ok(), qPrintable(content.error()));
    QVERIFY(!content->cancelled);
    // The sizes are compared, hidden files included, to show that the backup was taken before the
    // documents were deleted. The exact bytes are the concern of the export test.
    QCOMPARE(content->documents.size(), filesBefore.size());
    QVERIFY(content->configText.contains("Büro Ärger"));

    // Delivery state: one tab "Start", empty documents folder, default header, no NOTAM key.
    const Json disk = fixture.configOnDisk();
    QCOMPARE(tabKeys(disk), QStringList{"Start"});
    QCOMPARE(QString::fromStdString(disk["webcams"].dump()), QStringLiteral("[]"));
    QCOMPARE(jtext(disk["settings"]["header_color"]), QStringLiteral("#DDE3EA"));
    QCOMPARE(jtext(disk["settings"]["dashboard_name"]), QString());
    // Needed beside the listing that follows: a folder that had vanished would also be listed as
    // empty, but the reset has to leave the folder itself in place.
    QVERIFY(QFileInfo(fixture.folders.documentsDir).isDir());
    QCOMPARE(
        QDir(fixture.folders.documentsDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    // The store must hold no value at all. An entry with an empty text would still be a value and
    // would fail here.
    QVERIFY(!fixture.credentials.read(QStringLiteral("notam_api_key")));
    QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
    // The webcam tab is shown but is not among the tabs in the file, which holds "Start" alone.
    QCOMPARE(app.tabs().tabOrder(), (QStringList{"Start", QString::fromUtf8("📷 Webcams")}));
    QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard"));
    QCOMPARE(fixture.window->windowTitle(), QStringLiteral("Dashboard"));
    QCOMPARE(app.header().frame()->palette().color(QPalette::Window), QColor("#DDE3EA"));
    QCOMPARE(fixture.window->palette().color(QPalette::Window), QColor("#DDE3EA"));
    QCOMPARE(live.count(), 1);
    QCOMPARE(vpn.count(), 1);
    // The first argument of the one signal sent, a delay in milliseconds.
    QCOMPARE(vpn.at(0).at(0).toInt(), 200);
    // The data folder's other folders and the backups stay.
    QVERIFY(QFileInfo(fixture.folders.cacheDir).isDir());
    QVERIFY(QFileInfo(backup).isFile());
}

void BackupTest::resetAfterFailedBackup() {
    AppFixture fixture;
    prepareDashboard(fixture);
    writeFile(fixture.home.filePath("Documents/backup"), "a file where the folder should be");
    DashboardApp& app = fixture.start();
    // Three answers this time, since the failed backup adds a question of its own: make a backup,
    // go on without it, confirm. resetRefusals covers the case where the second one is no.
    fixture.prompts.answers << true << true << true;
    QVERIFY(app.backup().reset_to_factory_defaults());
    QCOMPARE(fixture.prompts.titles(),
             (QStringList{"Werkseinstellungen", "Backup fehlgeschlagen",
                          QString::fromUtf8("Werkseinstellungen bestätigen"), "Werkseinstellungen"}));
    const QString question = fixture.prompts.asked[1].text;
    QVERIFY2(question.startsWith("Das Backup konnte nicht erstellt werden:\n\n"), qPrintable(question));
    QVERIFY(question.endsWith(QString::fromUtf8("\n\nTrotzdem auf Werkseinstellungen zurücksetzen?")));
    // The fixed beginning has 42 characters and the fixed end 47, together 89. More than 100
    // therefore means that at least 12 characters of explanation stand between them.
    QVERIFY(question.size() > 100); // the failure's description is in between
    QCOMPARE(tabKeys(fixture.configOnDisk()), QStringList{"Start"});
}

void BackupTest::resetWhenConfigCannotBeSaved() {
    AppFixture fixture;
    prepareDashboard(fixture);
    fixture.credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("k"));
    DashboardApp& app = fixture.start();
    app.notamKey().ensure(); // the reset reads the stored key into memory first
    // Taken after the key has been loaded. Otherwise the reset's own loading of the key would make
    // the memory differ from this copy, and the test would fail although the reset had undone
    // everything.
    const Json memoryBefore = app.config().config_data();
    const auto treeBefore = treeBelow(fixture.folders.documentsDir);
    QVERIFY(QFile::remove(fixture.configPath()));
    // A folder in place of the configuration file makes the save fail, as in
    // importWhenConfigCannotBeSaved. This happens after the snapshot of the documents and before
    // the reset.
    QVERIFY(QDir().mkpath(fixture.configPath()));
    QSignalSpy live(&app.backup(), &BackupManager::liveRefreshRequested);
    fixture.prompts.answers << false << true; // no backup, confirmed
    QVERIFY(!app.backup().reset_to_factory_defaults());
    QCOMPARE(fixture.prompts.titles(),
             (QStringList{"Werkseinstellungen", QString::fromUtf8("Werkseinstellungen bestätigen"),
                          "Werkseinstellungen"}));
    QCOMPARE(fixture.prompts.asked[2].kind, QStringLiteral("error"));
    const QString message = fixture.prompts.asked[2].text;
    QVERIFY2(message.startsWith("Zurücksetzen fehlgeschlagen:\n\n") &&
                 message.size() > QString("Zurücksetzen fehlgeschlagen:\n\n").size(),
             qPrintable(message));
    // Every document, the configuration in memory and the tabs shown are as they were.
    QCOMPARE(treeBelow(fixture.folders.documentsDir), treeBefore);
    QVERIFY(app.config().config_data() == memoryBefore);
    QVERIFY(app.tabs().tabOrder().contains(QStringLiteral("Büro Ärger")));
    // Live data is refreshed only for a state that really took hold, so a reset that was taken
    // back must not ask for it.
    QCOMPARE(live.count(), 0);
}

void BackupTest::resetReplacesNotamText_data() {
    QTest::addColumn<bool>("sourceFromEnvironment");
    QTest::addColumn<QString>("shown"); // empty: the text is hidden
    QTest::newRow("no source after the reset") << false << QString();
    QTest::newRow("source from the environment")
        << true << QString::fromUtf8("NOTAM 15 km: wird geprüft ...");
}

// The configuration names a source in both rows, and the reset removes it there. What is shown
// afterwards depends on the environment: with a source set there the check starts anew, without
// one the old text has to disappear.
void BackupTest::resetReplacesNotamText() {
    QFETCH(bool, sourceFromEnvironment);
    QFETCH(QString, shown);
    AppFixture fixture;
    const QString source = closedLocalAddress().toString() + "/notam?lat={lat}&lon={lon}";
    fixture.writeConfig(QByteArray::fromStdString(
        Json{{"settings", {{"notam_api_url", source.toStdString()}, {"dashboard_name_v21_migrated", true}}}}
            .dump()));
    // Has to be set before the start. The reset clears the configuration but not the environment,
    // so this source is still there afterwards.
    if (sourceFromEnvironment)
        fixture.platform.env.insert("DASHBOARD_NOTAM_API_URL", source);
    DashboardApp& app = fixture.start();
    // What the old state's last NOTAM step showed.
    app.liveInfo().set_notam_status(QStringLiteral("ok"), QStringLiteral("NOTAM 15 km: 3 aktiv"));
    QCOMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: 3 aktiv"));
    fixture.prompts.answers << false << true;
    QVERIFY(app.backup().reset_to_factory_defaults());
    // At once, before any answer of the new run.
    QCOMPARE(app.liveInfo().notam_var().get(), shown);
    // The label follows the text: an empty expectation means a hidden label, not an empty one left
    // standing in the header.
    QCOMPARE(app.header().notam_label()->isHidden(), shown.isEmpty());
}

// Builds each part by hand instead of starting the whole program, so it shows what the reset does
// with nobody else listening. The parts passed to the manager are declared before it and therefore
// outlive it.
void BackupTest::resetFromItsPartsAlone() {
    QTemporaryDir home;
    const UserFolders folders = UserFolders::under(home.filePath("daten"));
    writeFile(folders.configFile,
              R"({"tabs": {"Büro": [], "Lager": []}, "settings": {"dashboard_name": "Leitstand"}})");
    writeFile(folders.documentsDir + "/Büro/Notiz.txt", "Inhalt");
    MemoryCredentialStore credentials;
    credentials.write(QStringLiteral("notam_api_key"), QStringLiteral("k"));
    ScriptedPrompts prompts;
    FakePlatform platform;
    platform.home = home.path();
    FakeClock clock;
    QWidget window;
    // A child of the window but declared after it, so it is destroyed first and removes itself
    // from its parent. In the other order the window would try to delete an object on the stack.
    QWidget settings(&window, Qt::Dialog);
    OperationGate operations;
    ConfigDocument config(folders.configFile, credentials, false, prompts, &window, operations);
    NotamKey notamKey(config, credentials);
    BackupManager backup(config, notamKey, credentials, prompts, platform, clock, folders, &window);

    // What the others are told, in order, and the messages between.
    QStringList heard;
    connect(&backup, &BackupManager::windowResetRequested, [&] { heard << "window"; });
    connect(&backup, &BackupManager::liveRefreshRequested, [&] { heard << "live"; });
    connect(&backup, &BackupManager::vpnSyncRequested,
            [&](int delayMs) { heard << "vpn " + QString::number(delayMs); });
    // Prompts and signals go into the same list, which makes their order relative to each other
    // visible. Two separate records could not show that the closing message comes last.
    prompts.onAsk = [&](const ScriptedPrompts::Asked& asked) { heard << asked.kind + " " + asked.title; };
    prompts.answers << false << true; // no backup, confirmed
    QVERIFY(backup.reset_to_factory_defaults(&settings));

    // The window is reset first, then live data and VPN are told, and only then does the box
    // report success. By the time the user reads it, the others have already been notified.
    QCOMPARE(heard, (QStringList{"yesnocancel Werkseinstellungen",
                                 QString::fromUtf8("yesno Werkseinstellungen bestätigen"), "window", "live",
                                 "vpn 200", "information Werkseinstellungen"}));
    // The questions over the dialog they came from, the closing message over the main window.
    QCOMPARE(prompts.asked[0].parent, &settings);
    QCOMPARE(prompts.asked[1].parent, &settings);
    QCOMPARE(prompts.asked[2].parent, &window);
    QCOMPARE(tabKeys(config.config_data()), QStringList{"Start"});
    // The file is read afresh, because the document in memory could be right without having been
    // saved.
    QCOMPARE(tabKeys(Json::parse(readFile(folders.configFile).toStdString())), QStringList{"Start"});
    QCOMPARE(QDir(folders.documentsDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(!credentials.read(QStringLiteral("notam_api_key")));
}

// Creates the application object that the widgets need and runs the slots. The include below
// brings in the code generated for the class, which is needed here because its Q_OBJECT stands in
// a source file and not in a header.
QTEST_MAIN(BackupTest)
#include "test_backup.moc"
