// SPDX-License-Identifier: MIT
#include "core/platform/platform.h"
#include "core/user_folders.h"
#include "support/capture_stdout.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// QVERIFY leaves only this helper when it fails, so the calling test is marked as failed but runs
// on. ReadWrite without Truncate keeps the content, and setFileTime needs an open file. The file
// must still be writable when this is called.
void setTimes(const QString& path, const QDateTime& modified, const QDateTime& accessed) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(accessed, QFileDevice::FileAccessTime));
}

// Every file and folder below dir, relative to it, sorted.
QStringList tree(const QString& dir) {
    QStringList items;
    // Hidden brings in dot files such as ".versteckt", and System also lists links whose target is
    // missing. Links to folders are listed but not entered, because FollowSymlinks is not set.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, so two listings can only be compared once they are sorted.
    items.sort();
    return items;
}

// Runs the migration and collects its console output; checks come after the capture ends so
// that a failing check is still printed.
struct MigrationRun {
    // The migration's own return value; false means the next start has to try again.
    bool done;
    // Everything the run wrote to stdout: empty after a success, one line for each failed item
    // otherwise.
    QByteArray printed;
};
MigrationRun migrate(const UserFolders& folders, const QString& legacy) {
    bool done = false;
    // The lambda fills the local variable by reference, so both results are complete before the
    // struct is built and no check runs inside the capture.
    const QByteArray printed = captureStdout([&] { done = migrate_legacy_user_data(folders, legacy); });
    return {done, printed};
}

// Exactly one line break, and that at the end, rules out a second message as well as an unfinished
// line.
bool isOneMigrationLine(const QByteArray& printed) {
    return printed.startsWith("AppData Migration: ") && printed.endsWith('\n') && printed.count('\n') == 1;
}

// The marker lies in the data folder itself, not in the documents folder, so listings of the
// documents folder never contain it.
QString markerOf(const UserFolders& folders) {
    return QDir(folders.userDataDir).filePath(MIGRATION_MARKER_NAME);
}

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot ending in _data fills a
// table, and the slot of the same name then runs once per row and reads the columns with QFETCH.
// Tests that write files do so in a temporary home of their own, so they share no files and can
// run alone. A failing check returns from the slot at once, which is why changed permissions and
// variables have to be put back before the checks or by a guard.
class TestUserFolders : public QObject {
    Q_OBJECT

private slots:
    void sanitizeFolderName_data();
    void sanitizeFolderName();

    void dataFolderLocation_data();
    void dataFolderLocation();
    void homeFromUserDatabase_data();
    void homeFromUserDatabase();
    void baseDirCreatesLayout();
    void tabDocumentsDir();
    void uncreatableDataFolder_data();
    void uncreatableDataFolder();
    void writeProbe();
    void readOnlyDataFolder();

    void migrationCopiesTreeAndWritesMarker();
    void migrationKeepsExistingTargets();
    void secondStartCopiesNothing();
    void failedMigrationIsRetried_data();
    void failedMigrationIsRetried();
    void noLegacyFolderWritesOnlyMarker();
    void legacyFolderIsDocumentsFolder_data();
    void legacyFolderIsDocumentsFolder();

    void legacyFolderBesideProgram();

private:
    // A fresh data folder with its layout in a temporary home; legacy folder beside it.
    struct Setup {
        // Deletes the whole tree when the Setup goes out of scope, so the two paths below are
        // valid only as long as this object lives.
        QTemporaryDir home;
        UserFolders folders;
        // Only a path: the constructor does not create this folder, and a test without legacy data
        // relies on that.
        QString legacy;
        Setup() {
            folders = UserFolders::under(home.filePath("AppData/Orvantis/Dashboard"));
            legacy = home.filePath("Programm/Dokumente");
            // Creates the layout up front, so a test can list the data folder before the migration
            // and compare it afterwards.
            get_dashboard_base_dir(folders);
        }
    };
};

// The rows pin three rules together: a run of forbidden characters becomes one underscore, dots
// and white space go from both ends, and a name with nothing left becomes "Reiter".
void TestUserFolders::sanitizeFolderName_data() {
    QTest::addColumn<QString>("tabName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Projekte"
                           << "Projekte";
    QTest::newRow("umlauts and emoji kept") << "Grüße 📷"
                                            << "Grüße 📷";
    QTest::newRow("surrounding white space") << " \tProjekte\n "
                                             << "Projekte";
    // All nine characters form one run, so one underscore remains. An underscore is not trimmed,
    // so the fallback name is not used here.
    QTest::newRow("only forbidden characters") << "<>:\"/\\|?*"
                                               << "_";
    QTest::newRow("two forbidden in a row") << "a<>b"
                                            << "a_b";
    QTest::newRow("two forbidden apart") << "a<x>b"
                                         << "a_x_b";
    // Digits keep the characters apart, so each one must yield its own underscore and a character
    // missing from the pattern shows up in the result.
    QTest::newRow("each forbidden character") << "1<2>3:4\"5/6\\7|8?9*0"
                                              << "1_2_3_4_5_6_7_8_9_0";
    // The colon and the slash each give an underscore, while the blank after the colon stays and
    // is not swallowed by the run.
    QTest::newRow("blanks between forbidden are no run") << "Kunden: A/B"
                                                         << "Kunden_ A_B";
    QTest::newRow("underscores at the ends stay") << "*Wichtig*"
                                                  << "_Wichtig_";
    QTest::newRow("leading dot, trailing dot and blank") << ".Name. "
                                                         << "Name";
    QTest::newRow("dots and blanks after replacement") << ". <Test> ."
                                                       << "_Test_";
    QTest::newRow("inner dots stay") << "v2.1 Archiv"
                                     << "v2.1 Archiv";
    QTest::newRow("dots and blanks only") << ". . .."
                                          << "Reiter";
    QTest::newRow("parent folder") << ".."
                                   << "Reiter";
    QTest::newRow("empty") << ""
                           << "Reiter";
    QTest::newRow("blanks only") << "   "
                                 << "Reiter";
    // The leading dots are trimmed and both slashes become underscores. The inner ".." stays, but
    // without separators around it the result is a single folder name.
    QTest::newRow("path escape") << "../../etc"
                                 << "_.._etc";
    // A lone surrogate used to make the pattern match nothing, so the slashes stayed.
    QTest::newRow("path escape with a lone high surrogate")
        << QStringLiteral("../../etc") + QChar(0xD800) << QStringLiteral("_.._etc") + QChar(0xFFFD);
    // The stray half becomes U+FFFD, and both separators after it must still be replaced.
    QTest::newRow("lone low surrogate first, separators after")
        << QChar(0xDC00) + QStringLiteral("a/b\\c") << QChar(0xFFFD) + QStringLiteral("a_b_c");
    // The four bytes are one character outside the basic plane, held by QString as two surrogates.
    // As a valid pair they must not be turned into replacement characters.
    QTest::newRow("surrogate pair kept")
        << QString::fromUtf8("a/\xF0\x9F\x93\xB7") << QString::fromUtf8("a_\xF0\x9F\x93\xB7");
    QTest::newRow("device name kept") << "CON"
                                      << "CON";
    // The literal is split because B is a hex digit: written as one piece, "\x01B" would be a
    // single character instead of a control character followed by B.
    QTest::newRow("control character kept") << "A\x01"
                                               "B"
                                            << "A\x01"
                                               "B";
}

void TestUserFolders::sanitizeFolderName() {
    QFETCH(QString, tabName);
    QFETCH(QString, expected);
    QCOMPARE(sanitize_folder_name(tabName), expected);
}

void TestUserFolders::dataFolderLocation_data() {
    // An unset variable and an empty one are different states of the environment, so a flag is
    // needed beside the value. Both have to lead to the home folder.
    QTest::addColumn<bool>("hasLocalAppData");
    QTest::addColumn<QString>("localAppData");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LOCALAPPDATA") << true << "/daten/lokal"
                                  << "/daten/lokal/Orvantis/Dashboard";
    // The separator at the end must not show up as a double slash in the joined path.
    QTest::newRow("trailing separator") << true << "/daten/lokal/"
                                        << "/daten/lokal/Orvantis/Dashboard";
    QTest::newRow("not set: home") << false << ""
                                   << "/home/anna/Orvantis/Dashboard";
    QTest::newRow("set but empty: home") << true << ""
                                         << "/home/anna/Orvantis/Dashboard";
    QTest::newRow("no home either: none") << false << ""
                                          << "";
}

void TestUserFolders::dataFolderLocation() {
    QFETCH(bool, hasLocalAppData);
    QFETCH(QString, localAppData);
    QFETCH(QString, expected);
    FakePlatform platform;
    // An empty expectation stands for the case without a home folder, so the fake platform gets
    // none in that row.
    platform.home = expected.isEmpty() ? "" : "/home/anna";
    if (hasLocalAppData)
        platform.env.insert("LOCALAPPDATA", localAppData);
    const UserFolders folders = UserFolders::forPlatform(platform);
    QCOMPARE(folders.userDataDir, expected);
    // Without a base the other paths must be empty too. Plain joining would give "/Dokumente", a
    // folder at the root of the file system.
    if (expected.isEmpty()) {
        for (const QString& path : {folders.configFile, folders.documentsDir, folders.cacheDir})
            QVERIFY2(path.isEmpty(), qPrintable(path));
        return;
    }
    QCOMPARE(folders.configFile, expected + "/dashboard_config.json");
    QCOMPARE(folders.documentsDir, expected + "/Dokumente");
    QCOMPARE(folders.cacheDir, expected + "/Cache");
    QCOMPARE(folders.backupDir, expected + "/Backup");
}

void TestUserFolders::homeFromUserDatabase_data() {
    QTest::addColumn<bool>("set");
    QTest::newRow("HOME unset") << false;
    QTest::newRow("HOME empty") << true;
}

// Without HOME the user database names the home folder, never the root of the file system.
void TestUserFolders::homeFromUserDatabase() {
#ifndef Q_OS_UNIX
    QSKIP("the user database is a Unix rule");
#else
    QFETCH(bool, set);
    // The effective user counts here, not the one who logged in. The record belongs to the C
    // library and must not be freed.
    const struct passwd* user = getpwuid(geteuid());
    if (!user || !user->pw_dir || !*user->pw_dir)
        QSKIP("this user has no home folder in the user database");
    const QByteArray saved = qgetenv("HOME");
    // HOME applies to the whole process and a failed QCOMPARE leaves the method at once. The guard
    // puts the saved value back on that way out too, so later tests do not see the changed one.
    const auto restore = qScopeGuard([&] { qputenv("HOME", saved); });
    if (set)
        qputenv("HOME", "");
    else
        qunsetenv("HOME");
    const QString home = systemPlatform().homeFolder();
    // The database entry may end with a slash, so it is cleaned before it is compared.
    QCOMPARE(home, QDir::cleanPath(QFile::decodeName(user->pw_dir)));
    QCOMPARE(UserFolders::forPlatform(systemPlatform()).userDataDir, home + "/Orvantis/Dashboard");

    // A HOME that is set wins over the user database, and its trailing slash is dropped.
    qputenv("HOME", "/home/anna/");
    QCOMPARE(systemPlatform().homeFolder(), QString("/home/anna"));
#endif
}

void TestUserFolders::baseDirCreatesLayout() {
    QTemporaryDir home;
    // Several parents are missing at once, so the call has to create the whole chain and not just
    // the last folder.
    const UserFolders folders = UserFolders::under(home.filePath("nicht/da/Orvantis/Dashboard"));
    // A text that no error could produce: if it is still there after the call, success leaves the
    // caller's string alone.
    QString error = "unverändert";
    QCOMPARE(get_dashboard_base_dir(folders, &error), folders.userDataDir);
    QCOMPARE(error, QString("unverändert"));
    for (const QString& dir :
         {folders.userDataDir, folders.documentsDir, folders.cacheDir, folders.backupDir})
        QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
    // Only folders belong to the layout; the configuration file is just a path at this point.
    QVERIFY(!QFileInfo::exists(folders.configFile));

    // A folder removed while the program runs is created again on the next call.
    QVERIFY(QDir(folders.cacheDir).removeRecursively());
    QCOMPARE(get_dashboard_base_dir(folders), folders.userDataDir);
    QVERIFY(QFileInfo(folders.cacheDir).isDir());
}

void TestUserFolders::tabDocumentsDir() {
    QTemporaryDir home;
    const UserFolders folders = UserFolders::under(home.filePath("Orvantis/Dashboard"));
    QString error;
    // The blanks around the name are trimmed and the slash becomes an underscore, so "  Kunden/A "
    // leads to one folder "Kunden_A" and not to a folder A inside Kunden.
    const QString dir = get_tab_documents_dir(folders, "  Kunden/A ", &error);
    QCOMPARE(dir, folders.documentsDir + "/Kunden_A");
    QVERIFY(error.isEmpty());
    QVERIFY(QFileInfo(dir).isDir());
    QVERIFY(QFileInfo(folders.backupDir).isDir()); // the layout comes with it

    // Names that differ only in forbidden characters share one folder.
    QCOMPARE(get_tab_documents_dir(folders, "Kunden:A"), dir);
    // "<>" is one run and gives one underscore, hence "Kunden_A" again and not a second folder
    // "Kunden__A".
    QCOMPARE(get_tab_documents_dir(folders, "Kunden<>A"), dir);

    // A file where the tab's folder belongs.
    writeFile(folders.documentsDir + "/Blockiert", "x");
    // An empty path is the sign of failure, and the reason arrives in the error string.
    QCOMPARE(get_tab_documents_dir(folders, "Blockiert", &error), QString());
    // The message shows the path with the separators of the platform, so the expected part is
    // converted the same way.
    const QString blocked = QDir::toNativeSeparators(folders.documentsDir + "/Blockiert");
    QVERIFY2(error.contains(blocked), qPrintable(error));
}

void TestUserFolders::uncreatableDataFolder_data() {
    QTest::addColumn<QString>("inTheWay"); // relative to the temporary home
    // False only for the cache row: the migration writes into the documents folder and puts its
    // marker in the data folder, but needs nothing from the cache.
    QTest::addColumn<bool>("migrationFails");
    QTest::newRow("parent is a file") << "AppData/Orvantis" << true;
    QTest::newRow("data folder is a file") << "AppData/Orvantis/Dashboard" << true;
    QTest::newRow("documents folder is a file") << "AppData/Orvantis/Dashboard/Dokumente" << true;
    QTest::newRow("cache folder is a file") << "AppData/Orvantis/Dashboard/Cache" << false;
}

void TestUserFolders::uncreatableDataFolder() {
    QFETCH(QString, inTheWay);
    QFETCH(bool, migrationFails);
    QTemporaryDir home;
    // An ordinary file occupies the path, so no folder can be created there or below it.
    writeFile(home.filePath(inTheWay), "kein Ordner");
    const UserFolders folders = UserFolders::under(home.filePath("AppData/Orvantis/Dashboard"));

    QString error;
    QCOMPARE(get_dashboard_base_dir(folders, &error), QString());
    QVERIFY2(error.startsWith("Ordner kann nicht angelegt werden: "), qPrintable(error));
    QVERIFY(!error.contains('\n'));
    QString tabError;
    QCOMPARE(get_tab_documents_dir(folders, "Projekte", &tabError), QString());
    // The tab folder needs the complete layout first and passes its error on unchanged. This holds
    // even in the cache row, where the documents folder itself is not blocked.
    QCOMPARE(tabError, error);

    // Where the migration needs the broken folder it reports it in one line and leaves no marker,
    // so the next start tries again; the unused cache folder does not stop it.
    writeFile(home.filePath("Programm/Dokumente/plan.txt"), "Plan");
    const MigrationRun run = migrate(folders, home.filePath("Programm/Dokumente"));
    QCOMPARE(run.done, !migrationFails);
    if (migrationFails) {
        QVERIFY2(isOneMigrationLine(run.printed), run.printed.constData());
        QVERIFY(!QFileInfo(markerOf(folders)).isFile());
    } else {
        QCOMPARE(run.printed, QByteArray());
        QCOMPARE(readFile(folders.documentsDir + "/plan.txt"), QByteArray("Plan"));
    }
}

void TestUserFolders::writeProbe() {
    QTemporaryDir home;
    const UserFolders folders = UserFolders::under(home.filePath("Orvantis/Dashboard"));
    QVERIFY(!get_dashboard_base_dir(folders).isEmpty());
    QCOMPARE(checkDataFolderWritable(folders), QString());
    // Hidden is listed too, so a probe file with a leading dot would be noticed. The folders of
    // the layout do not count, as only files are asked for.
    QCOMPARE(QDir(folders.userDataDir).entryList(QDir::Files | QDir::Hidden), QStringList()); // probe removed

    // The parent "Datei" becomes a plain file on the next line, so this data folder cannot exist
    // and the check must report that in its return value.
    const UserFolders missing = UserFolders::under(home.filePath("Datei/Dashboard"));
    writeFile(home.filePath("Datei"), "kein Ordner");
    QVERIFY(checkDataFolderWritable(missing).startsWith("Datenordner nicht beschreibbar: "));
}

void TestUserFolders::readOnlyDataFolder() {
#ifdef Q_OS_WIN
    QSKIP("read-only folders do not stop writing files on Windows");
#else
    if (geteuid() == 0)
        QSKIP("permissions do not stop root from writing");
    QTemporaryDir home;
    const UserFolders folders = UserFolders::under(home.filePath("Orvantis/Dashboard"));
    QVERIFY(!get_dashboard_base_dir(folders).isEmpty());
    // Without the write bit no new entry can be made directly in this folder, though it can still
    // be entered and listed.
    QVERIFY(QFile::setPermissions(folders.userDataDir, QFile::ReadOwner | QFile::ExeOwner));
    const QString error = checkDataFolderWritable(folders);
    // The legacy folder does not exist, so there is nothing to copy and writing the marker is the
    // only step that can fail.
    const MigrationRun run = migrate(folders, home.filePath("nicht-da"));
    // Write permission comes back before the results are checked. A failing check would return
    // first and leave a folder that the temporary directory cannot clear.
    QVERIFY(
        QFile::setPermissions(folders.userDataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY2(error.startsWith("Datenordner nicht beschreibbar: "), qPrintable(error));
    // The marker cannot be written: reported, and tried again at the next start.
    QVERIFY(!run.done);
    QVERIFY2(isOneMigrationLine(run.printed), run.printed.constData());
    QVERIFY(!QFileInfo::exists(markerOf(folders)));
#endif
}

void TestUserFolders::migrationCopiesTreeAndWritesMarker() {
    Setup s;
    // The milliseconds are not zero, so a copy that rounds times to whole seconds fails the
    // comparison.
    const QDateTime planModified(QDate(2019, 3, 4), QTime(5, 6, 7, 890));
    const QDateTime planAccessed(QDate(2020, 1, 2), QTime(3, 4, 5, 670));
    const QDateTime imageModified(QDate(2018, 12, 24), QTime(18, 0, 0, 5));
    // The length has to be given because the data contains zero bytes: without it the array would
    // end at the first one, after 8 of the 11 bytes.
    const QByteArray image("\x89PNG\r\n\x1a\n\0\0\xff", 11);
    writeFile(s.legacy + "/Projekte/plan.txt", "Plan für März");
    writeFile(s.legacy + "/Projekte/Bilder/logo.png", image);
    writeFile(s.legacy + "/Grüße/Notiz.txt", "Hallo");
    writeFile(s.legacy + "/.versteckt", "");
    // Folders without files show up only in the comparison of the trees, which proves that empty
    // ones are copied too.
    QVERIFY(QDir().mkpath(s.legacy + "/Leer/Unterordner"));
    // The times are set after writing, which would change them, and before the write permission is
    // removed, since setTimes opens the file for writing.
    setTimes(s.legacy + "/Projekte/plan.txt", planModified, planAccessed);
    setTimes(s.legacy + "/Projekte/Bilder/logo.png", imageModified, imageModified);
    // A read-only file keeps its times and stays read-only in the copy.
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(s.legacy + "/Projekte/Bilder/logo.png", readOnly));
    // Taken before the run and used twice: as the expected content of the target, and at the end
    // to show that the source has lost nothing.
    const QStringList legacyTree = tree(s.legacy);

    const MigrationRun run = migrate(s.folders, s.legacy);
    QVERIFY(run.done);
    QCOMPARE(run.printed, QByteArray());

    QCOMPARE(tree(s.folders.documentsDir), legacyTree);
    // Times first: reading a file may move its access time.
    const QFileInfo plan(s.folders.documentsDir + "/Projekte/plan.txt");
    QCOMPARE(plan.fileTime(QFileDevice::FileModificationTime), planModified);
    QCOMPARE(plan.fileTime(QFileDevice::FileAccessTime), planAccessed);
    const QFileInfo logo(s.folders.documentsDir + "/Projekte/Bilder/logo.png");
    QCOMPARE(logo.fileTime(QFileDevice::FileModificationTime), imageModified);
    // The "User" flags describe the current user, not the file; leave them out.
    const QFileDevice::Permissions userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(logo.permissions() & ~userFlags, readOnly);
    QCOMPARE(readFile(plan.filePath()), QByteArray("Plan für März"));
    QCOMPARE(readFile(logo.filePath()), image);
    QCOMPARE(readFile(s.folders.documentsDir + "/Grüße/Notiz.txt"), QByteArray("Hallo"));

    // The text is spelled out instead of using the constant, so a change to the constant fails
    // here.
    QCOMPARE(readFile(markerOf(s.folders)), QByteArray("Dashboard V2.1 AppData migration completed"));
    // Copied, not moved.
    QCOMPARE(tree(s.legacy), legacyTree);
    QCOMPARE(readFile(s.legacy + "/Projekte/plan.txt"), QByteArray("Plan für März"));
}

void TestUserFolders::migrationKeepsExistingTargets() {
    Setup s;
    writeFile(s.legacy + "/Projekte/plan.txt", "alt");
    writeFile(s.legacy + "/Projekte/budget.xlsx", "Budget");
    writeFile(s.folders.documentsDir + "/Projekte/plan.txt", "neu");
    // A link to a share that is not mounted right now is the user's too.
    writeFile(s.legacy + "/Projekte/archiv.pdf", "alt");
    // Nothing is ever created at this path, so the link dangles. QFileInfo::exists() is false for
    // such a link, so a test for existence alone would take the place as free.
    const QString share = s.home.filePath("netz/archiv.pdf");
    // Creating links can be refused by the system. Then only the check of the link is left out and
    // the rest of the test still counts.
    const bool links = QFile::link(share, s.folders.documentsDir + "/Projekte/archiv.pdf");

    QVERIFY(migrate_legacy_user_data(s.folders, s.legacy));
    QCOMPARE(readFile(s.folders.documentsDir + "/Projekte/plan.txt"), QByteArray("neu"));
    QCOMPARE(readFile(s.folders.documentsDir + "/Projekte/budget.xlsx"), QByteArray("Budget"));
    // For an ordinary file symLinkTarget() is empty, so this also fails if the copy has replaced
    // the link.
    if (links)
        QCOMPARE(QFileInfo(s.folders.documentsDir + "/Projekte/archiv.pdf").symLinkTarget(), share);
}

void TestUserFolders::secondStartCopiesNothing() {
    Setup s;
    writeFile(s.legacy + "/erste.txt", "1");
    QVERIFY(migrate_legacy_user_data(s.folders, s.legacy));
    QCOMPARE(tree(s.folders.documentsDir), QStringList{"erste.txt"});

    // Added after the marker was written. The file must stay behind, which shows that the marker
    // ends the second run before any copying.
    writeFile(s.legacy + "/zweite.txt", "2");
    const MigrationRun second = migrate(s.folders, s.legacy);
    QVERIFY(second.done);
    QCOMPARE(second.printed, QByteArray());
    QCOMPARE(tree(s.folders.documentsDir), QStringList{"erste.txt"});
}

void TestUserFolders::failedMigrationIsRetried_data() {
    // Each flag prepares one independent cause of failure, so rows can combine them. With two
    // flags set, two messages are expected from a single run.
    QTest::addColumn<bool>("blockedFolder");
    QTest::addColumn<bool>("brokenLink");
    QTest::addColumn<bool>("closedFolder");
    QTest::newRow("file in the way of a folder") << true << false << false;
    QTest::newRow("legacy file cannot be read") << false << true << false;
    QTest::newRow("both at once") << true << true << false;
    QTest::newRow("legacy folder cannot be listed") << false << false << true;
}

void TestUserFolders::failedMigrationIsRetried() {
    QFETCH(bool, blockedFolder);
    QFETCH(bool, brokenLink);
    QFETCH(bool, closedFolder);
#ifdef Q_OS_UNIX
    if (closedFolder && geteuid() == 0)
        QSKIP("root lists folders without read permission");
#else
    if (closedFolder)
        QSKIP("needs folder permissions");
#endif
    Setup s;
    // Files on both sides of the failing items in any order of the walk.
    const QStringList others{"a.txt", "m/n.txt", "Projektarchiv/p.txt", "z.txt", "zz/tief/unten.txt"};
    for (const QString& name : others)
        writeFile(s.legacy + "/" + name, name.toUtf8());
    // The target is missing at first, so reading b.txt through the link fails. Writing this file
    // later repairs the link without touching the legacy folder.
    const QString linkTarget = s.home.filePath("anderswo/b.txt");
    int failures = 0;
    if (blockedFolder) {
        writeFile(s.legacy + "/Projekte/plan.txt", "Plan");
        writeFile(s.legacy + "/Projekte/Unter/tief.txt", "tief");
        writeFile(s.folders.documentsDir + "/Projekte", "im Weg");
        ++failures; // the folder only: what it holds cannot come either
    }
    if (brokenLink) {
        if (!QFile::link(linkTarget, s.legacy + "/b.txt"))
            QSKIP("symbolic links are not available here");
        ++failures;
    }
    const QString closed = s.legacy + "/Geschlossen";
    if (closedFolder) {
        writeFile(closed + "/vertrag.pdf", "Vertrag");
        // Without read permission the folder cannot be listed. Its content stays intact and can be
        // copied once the permission is back.
        QVERIFY(QFile::setPermissions(closed, QFile::WriteOwner | QFile::ExeOwner));
        ++failures;
    }

    const MigrationRun failed = migrate(s.folders, s.legacy);
    // Reopened before the first check, so that the folder can be removed even if a check ends the
    // test early. The second run needs it as well.
    if (closedFolder)
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!failed.done);
    // Every message ends with a line break, so splitting gives one part more than there are
    // messages, the last one empty. Two failures, for example, give three parts.
    const QList<QByteArray> lines = failed.printed.split('\n');
    QCOMPARE(lines.size(), failures + 1);
    QCOMPARE(lines.last(), QByteArray());
    for (int i = 0; i < failures; ++i)
        QVERIFY2(lines.at(i).startsWith("AppData Migration: "), failed.printed.constData());
    if (blockedFolder)
        QVERIFY2(failed.printed.contains("Projekte"), failed.printed.constData());
    if (brokenLink)
        QVERIFY2(failed.printed.contains("b.txt"), failed.printed.constData());
    if (closedFolder)
        QVERIFY2(failed.printed.contains("Geschlossen"), failed.printed.constData());
    QVERIFY(!QFileInfo::exists(markerOf(s.folders)));
    // Everything else came over in spite of the failures.
    for (const QString& name : others)
        QCOMPARE(readFile(s.folders.documentsDir + "/" + name), name.toUtf8());

    // Once the causes are gone the next start copies only what failed and finishes the job.
    writeFile(s.folders.documentsDir + "/a.txt", "seitdem bearbeitet");
    if (blockedFolder)
        QVERIFY(QFile::remove(s.folders.documentsDir + "/Projekte"));
    if (brokenLink)
        writeFile(linkTarget, "B");
    const MigrationRun retry = migrate(s.folders, s.legacy);
    QVERIFY(retry.done);
    QCOMPARE(retry.printed, QByteArray());
    QCOMPARE(readFile(markerOf(s.folders)), MIGRATION_MARKER_TEXT.toUtf8());
    QCOMPARE(readFile(s.folders.documentsDir + "/a.txt"), QByteArray("seitdem bearbeitet"));
    if (blockedFolder) {
        QCOMPARE(readFile(s.folders.documentsDir + "/Projekte/plan.txt"), QByteArray("Plan"));
        QCOMPARE(readFile(s.folders.documentsDir + "/Projekte/Unter/tief.txt"), QByteArray("tief"));
    }
    if (brokenLink)
        QCOMPARE(readFile(s.folders.documentsDir + "/b.txt"), QByteArray("B"));
    if (closedFolder)
        QCOMPARE(readFile(s.folders.documentsDir + "/Geschlossen/vertrag.pdf"), QByteArray("Vertrag"));
}

void TestUserFolders::noLegacyFolderWritesOnlyMarker() {
    Setup s;
    // Lists the whole data folder and not just the documents, so an extra file or folder anywhere
    // in it would be noticed.
    const QStringList before = tree(s.folders.userDataDir);
    const MigrationRun run = migrate(s.folders, s.legacy);
    QVERIFY(run.done);
    QCOMPARE(run.printed, QByteArray());
    QStringList expected = before;
    expected << MIGRATION_MARKER_NAME;
    // tree() returns sorted lists, so the marker's name has to be moved to its sorted place before
    // the comparison.
    expected.sort();
    QCOMPARE(tree(s.folders.userDataDir), expected);
    QCOMPARE(readFile(markerOf(s.folders)), QByteArray("Dashboard V2.1 AppData migration completed"));
}

void TestUserFolders::legacyFolderIsDocumentsFolder_data() {
    QTest::addColumn<QString>("spelling");
    QTest::newRow("same path") << "same";
    QTest::newRow("roundabout path") << "dots";
    QTest::newRow("link to it") << "link";
}

void TestUserFolders::legacyFolderIsDocumentsFolder() {
    QFETCH(QString, spelling);
    Setup s;
    writeFile(s.folders.documentsDir + "/Projekte/plan.txt", "Plan");
    // A dangling link fails any copy, so a walk of the folder would show up as a failure.
    if (!QFile::link(s.home.filePath("nirgends"), s.folders.documentsDir + "/Projekte/verwaist.txt"))
        QSKIP("symbolic links are not available here");
    QString legacy = s.folders.documentsDir;
    // The roundabout path differs from the documents folder as text but leads to the same place,
    // so comparing the strings as they are would miss it.
    if (spelling == "dots") {
        legacy = s.folders.userDataDir + "/Cache/../Dokumente/";
    } else if (spelling == "link") {
        legacy = s.home.filePath("Programm/Dokumente");
        // QFile::link does not create missing parents, so the folder that will hold the link is
        // made first.
        QVERIFY(QDir().mkpath(s.home.filePath("Programm")));
        QVERIFY(QFile::link(s.folders.documentsDir, legacy));
    }
    // The dangling link is part of this list, so the comparison after the run also shows that it
    // was neither removed nor replaced.
    const QStringList before = tree(s.folders.documentsDir);

    const MigrationRun run = migrate(s.folders, legacy);
    QVERIFY2(run.done, run.printed.constData());
    QCOMPARE(run.printed, QByteArray());
    QCOMPARE(tree(s.folders.documentsDir), before);
    QCOMPARE(readFile(markerOf(s.folders)), MIGRATION_MARKER_TEXT.toUtf8());
}

void TestUserFolders::legacyFolderBesideProgram() {
    // The test program runs from the build tree, whose program folder is its own folder.
    QCOMPARE(legacyDocumentsDir(), QCoreApplication::applicationDirPath() + "/Dokumente");
}

// Creates a QCoreApplication without a GUI, so the tests run without a display. The application
// object has to exist for applicationDirPath() in the last test.
QTEST_GUILESS_MAIN(TestUserFolders)
#include "test_user_folders.moc"
