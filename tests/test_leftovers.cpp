// SPDX-License-Identifier: MIT
// What the next start removes of the temporaries a killed copy left behind, and what it must leave.
#include "core/file_import.h"
#include "core/leftovers.h"
#include "core/temporary_hold.h"
#include "core/user_folders.h"
#include "core/vpn_auth_file.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <optional>

namespace {

// Puts one candidate temporary into a throwaway folder tree, runs removeLeftovers over the known
// places, and compares the returned list with what is left on disk. Whether an item goes depends
// on its place and name, on its modification time against the given start, and on whether it is
// held. Age settles the time by moving it to one side of the start, and TemporaryHold settles the
// hold. The later tests instead pass a start 60 seconds ahead, so that what they have just written
// counts as old and its age cannot be what protects it.
enum class Age { LeftBehind, ThisStart };

// Gives a file or folder a modification time before or after the start.
void setAge(const QString& path, Age age, const QDateTime& startedAt) {
    // The distances of 30 s before and 2 s after the start leave room for file systems that store
    // times coarsely.
    const QDateTime when = age == Age::LeftBehind ? startedAt.addSecs(-30) : startedAt.addSecs(2);
    std::error_code ec;
    // The file clock may count from another epoch than QDateTime, so the moment is carried over as
    // a distance from now. For LeftBehind that is about -30 s, plus what has passed since
    // startedAt.
    const auto now = std::filesystem::file_time_type::clock::now();
    const auto offset = std::chrono::milliseconds(QDateTime::currentDateTimeUtc().msecsTo(when));
    std::filesystem::last_write_time(std::filesystem::path(path.toStdString()), now + offset, ec);
    // A failure here leaves only this helper. The test is marked as failed, but its caller runs
    // on.
    QVERIFY2(!ec, ec.message().c_str());
}

} // namespace

// The slots share nothing: each run, and each row of the sweep table, has its own QTemporaryDir.
class TestLeftovers : public QObject {
    Q_OBJECT
private slots:
    void sweep_data();
    void sweep();
    void keepsWhatALinkPointsTo();
    void holdEndsWithItsOwner();
    void programsOwnTemporariesAreHeld();
};

// Most names come in a group: once old and free, which is removed, then held or newer than the
// start, which stays. The remaining rows change the name or the folder and must stay although they
// are old and free.
void TestLeftovers::sweep_data() {
    QTest::addColumn<QString>("place"); // data, backup or temp
    QTest::addColumn<QString>("path");  // relative; a final "/" makes a folder with a file inside
    QTest::addColumn<bool>("thisStart");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("removed");

    QTest::newRow("drop copy in a tab folder")
        << "data"
        << "Dokumente/Kunden/.dashboard-import-0badcafe.part" << false << false << true;
    QTest::newRow("drop copy held by a running copy")
        << "data"
        << "Dokumente/Kunden/.dashboard-import-0badcafe.part" << false << true << false;
    QTest::newRow("drop copy of this start")
        << "data"
        << "Dokumente/Kunden/.dashboard-import-0badcafe.part" << true << false << false;
    // The name matches, but the file lies one level below the tab's folder Kunden. The sweep must
    // not descend into folders that users made there.
    QTest::newRow("drop copy below a tab's own folder")
        << "data"
        << "Dokumente/Kunden/Archiv/.dashboard-import-0badcafe.part" << false << false << false;
    // Only the leading dot is missing compared with the first row, and that is enough to keep the
    // file.
    QTest::newRow("user file of a similar name")
        << "data"
        << "Dokumente/Kunden/dashboard-import-0badcafe.part" << false << false << false;
    QTest::newRow("import staging folder") << "data"
                                           << ".import-AbC123/" << false << false << true;
    QTest::newRow("import staging folder in use") << "data"
                                                  << ".import-AbC123/" << false << true << false;
    QTest::newRow("import staging folder of this start") << "data"
                                                         << ".import-AbC123/" << true << false << false;
    QTest::newRow("unfinished export") << "backup"
                                       << "Backup 2024.dash.Xy12Ab" << false << false << true;
    QTest::newRow("unfinished export being written") << "backup"
                                                     << "Backup 2024.dash.Xy12Ab" << true << false << false;
    // Without the extra suffix after ".dash" this is a complete export, kept although it is old
    // and nobody holds it.
    QTest::newRow("finished export") << "backup"
                                     << "Backup 2024.dash" << false << false << false;
    QTest::newRow("unfinished automatic backup")
        << "backup"
        << "automatisch/dashboard_20250310_080000.dash.Xy12Ab" << false << false << true;
    QTest::newRow("automatic backup")
        << "backup"
        << "automatisch/dashboard_20250310_080000.dash" << false << false << false;
    QTest::newRow("credentials file") << "temp"
                                      << "dashboard_openvpn_3k9x2.txt" << false << false << true;
    QTest::newRow("credentials file of a connected copy")
        << "temp"
        << "dashboard_openvpn_3k9x2.txt" << false << true << false;
    // The temp folder is shared with other programs, so the "dashboard_" prefix has to be part of
    // the match.
    QTest::newRow("another program's file") << "temp"
                                            << "openvpn_3k9x2.txt" << false << false << false;
}

void TestLeftovers::sweep() {
    QFETCH(QString, place);
    QFETCH(QString, path);
    QFETCH(bool, thisStart);
    QFETCH(bool, held);
    QFETCH(bool, removed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const UserFolders folders = UserFolders::under(root.filePath("Orvantis/Dashboard"));
    const QString backup = root.filePath("Documents/backup/dashboard");
    const QString temp = root.filePath("tmp");
    const QString base = place == "data" ? folders.userDataDir : place == "backup" ? backup : temp;
    const bool folder = path.endsWith('/');
    // The final "/" is cut off so that the target equals the path removeLeftovers reports:
    // ".import-AbC123/" becomes ".import-AbC123".
    const QString target = QDir(base).filePath(folder ? path.chopped(1) : path);
    // A folder gets a nested file, so removing it has to work recursively.
    writeFile(folder ? target + "/Dokumente/Kunden/Bericht.pdf" : target, "Inhalt");
    // What is not the program's temporary stays, whatever its age.
    const QString userFile = folders.documentsDir + "/Kunden/Bericht.pdf";
    writeFile(userFile, "Bericht");

    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // The time is set after writing, because creating something inside a folder would renew the
    // folder's own time.
    setAge(target, thisStart ? Age::ThisStart : Age::LeftBehind, startedAt);
    setAge(userFile, Age::LeftBehind, startedAt);
    // The optional keeps the hold alive until the test ends, well past the sweep. On rows without
    // a hold it stays empty.
    std::optional<TemporaryHold> hold;
    if (held)
        hold.emplace(target);

    // Every row sweeps all places, not just its own, so the returned list also shows that nothing
    // else was taken.
    QList<LeftoverPlace> places = dataLeftoverPlaces(folders, backup);
    places << vpnCredentialsPlace(temp);
    const QStringList gone = removeLeftovers(places, startedAt);

    QCOMPARE(!QFileInfo::exists(target), removed);
    QCOMPARE(gone, removed ? QStringList{target} : QStringList{});
    QCOMPARE(readFile(userFile), QByteArray("Bericht"));
}

// A link named like a leftover is neither followed nor taken for one.
void TestLeftovers::keepsWhatALinkPointsTo() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString temp = root.filePath("tmp");
    const QString victim = root.filePath("Wichtig/Daten.txt");
    writeFile(victim, "Daten");
    writeFile(root.filePath("Wichtig/Ordner/a.txt"), "a");
    QVERIFY(QDir().mkpath(temp));
    const QString fileLink = temp + "/dashboard_openvpn_abc.txt";
    const QString folderLink = root.filePath("Orvantis/Dashboard/.import-AbC123");
    QVERIFY(QDir().mkpath(QFileInfo(folderLink).path()));
    QVERIFY(QFile::link(victim, fileLink));
    QVERIFY(QFile::link(root.filePath("Wichtig/Ordner"), folderLink));
    // Seen from this start both links and their targets are old, so age cannot be what keeps them.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);

    QList<LeftoverPlace> places =
        dataLeftoverPlaces(UserFolders::under(root.filePath("Orvantis/Dashboard")), {});
    places << vpnCredentialsPlace(temp);
    // The empty list covers the links themselves. The two reads after it show that nothing was
    // deleted through them, for instance Ordner/a.txt behind the folder link.
    QCOMPARE(removeLeftovers(places, later), QStringList());
    QCOMPARE(readFile(victim), QByteArray("Daten"));
    QCOMPARE(readFile(root.filePath("Wichtig/Ordner/a.txt")), QByteArray("a"));
}

// A hold is given up with its owner, as the kernel gives it up with a killed process.
void TestLeftovers::holdEndsWithItsOwner() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString file = root.filePath("dashboard_openvpn_abc.txt");
    writeFile(file, "anna\ngeheim\n");
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    {
        TemporaryHold first(file);
        // Moving must hand the hold over without releasing it. The sweep in the next line would
        // otherwise take the file.
        TemporaryHold moved(std::move(first));
        QCOMPARE(removeLeftovers({vpnCredentialsPlace(root.path())}, later), QStringList());
    }
    // The same call with the same start now removes the file; the only difference is that the
    // block has ended.
    QCOMPARE(removeLeftovers({vpnCredentialsPlace(root.path())}, later), QStringList{file});
}

// The drop copy in flight and the credentials file of a connection are held by their maker, so a
// sweep (of another copy) passes over them even when it takes them for old.
void TestLeftovers::programsOwnTemporariesAreHeld() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const UserFolders folders = UserFolders::under(root.filePath("Orvantis/Dashboard"));
    const QList<LeftoverPlace> places = dataLeftoverPlaces(folders, {}) << vpnCredentialsPlace(root.path());
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);

    const QString source = root.filePath("Quelle/Plan.pdf");
    // Three chunks give the copy several steps, so progress can be reported while the .part file
    // is still being written.
    writeFile(source, QByteArray(3 * COPY_CHUNK_SIZE, 'p'));
    QStringList sweptWhileCopying;
    int partsSeen = 0;
    FakePlatform platform;
    const FileImport imported =
        import_file_into_tab(source, folders.documentsDir + "/Kunden", platform, [&](qint64 done, qint64) {
            if (done > 0) {
                // The name starts with a dot, so QDir::Hidden is needed to see it on Unix. The
                // count shows that a part file really was there when the sweep ran.
                partsSeen += QDir(folders.documentsDir + "/Kunden")
                                 .entryList({".dashboard-import-*.part"}, QDir::Files | QDir::Hidden)
                                 .size();
                sweptWhileCopying << removeLeftovers(places, later);
            }
            return true;
        });
    QVERIFY2(imported.error.isEmpty(), qPrintable(imported.error));
    // Without this check the test would also pass if the sweep had never met a part file.
    QVERIFY(partsSeen > 0);
    QCOMPARE(sweptWhileCopying, QStringList());
    QCOMPARE(QFileInfo(folders.documentsDir + "/Kunden/Plan.pdf").size(), 3 * COPY_CHUNK_SIZE);

    const Result<QString> created = vpn_auth_file::create(root.path(), "anna", "geheim");
    QVERIFY2(created.ok(), qPrintable(created.error()));
    const QString credentials = created.value();
    QVERIFY(!credentials.isEmpty());
    QCOMPARE(removeLeftovers(places, later), QStringList());
    QVERIFY(QFileInfo::exists(credentials));
    // Removing the file must also release its hold, as the last sweep shows by taking a new file
    // of the same name.
    const Result<> removed = vpn_auth_file::remove(credentials);
    QVERIFY2(removed.ok(), qPrintable(removed.error()));
    // Its slot's hold went with it: a file of that name now is nobody's.
    writeFile(credentials, "alt");
    QCOMPARE(removeLeftovers(places, later), QStringList{credentials});
}

// An application object without a GUI is enough, as no widget is created here.
QTEST_GUILESS_MAIN(TestLeftovers)
#include "test_leftovers.moc"
