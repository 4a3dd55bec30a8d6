// SPDX-License-Identifier: MIT
#include "core/backup_archive.h"
#include "core/backup_rules.h"
#include "core/config_store.h"
#include "core/document_install.h"
#include "core/fs_path.h"
#include "support/files.h"
#include "support/locked_file.h"
#include "support/zip_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

QByteArray readAll(const QString& path) {
    return readFile(path);
}

// The members of an archive written to disk, by raw name.
QStringList memberNames(const QList<ZipMemberInfo>& members) {
    QStringList names;
    for (const ZipMemberInfo& m : members)
        names << QString::fromUtf8(m.rawName);
    return names;
}

QDateTime dosTime(const ZipMemberInfo& m) {
    const QDate date(1980 + (m.dosDate >> 9), (m.dosDate >> 5) & 0x0f, m.dosDate & 0x1f);
    const QTime time(m.dosTime >> 11, (m.dosTime >> 5) & 0x3f, (m.dosTime & 0x1f) * 2);
    return QDateTime(date, time); // local time, as the DOS fields are
}

Json sampleConfig() {
    return Json::parse(R"({
        "tabs": {"Büro": [{"type": "file", "name": "Notiz", "path": "/alt/Dokumente/Büro/Notiz.txt"}],
                 "Start": []},
        "webcams": [],
        "vpn_profiles": [],
        "settings": {"header_color": "#123456", "notam_api_key": "geheim", "dashboard_name": "Zentrale"}
    })");
}

} // namespace

class TestBackupArchive : public QObject {
    Q_OBJECT

private slots:
    void archiveLayout();
    void emptyDocumentsFolderGivesConfigOnly();
    void failedWriteKeepsEarlierFile();
    void cancelledWriteKeepsEarlierFile();
    void unreadableDocumentFailsTheWrite_data();
    void unreadableDocumentFailsTheWrite();
    void namesThatAreNotUtf8KeepTheirBytes();
    void memberFilter_data();
    void memberFilter();
    void readSkipsPassedOverMembers();
    void sameNameMembers_data();
    void sameNameMembers();
    void namesWithoutTheUtf8Flag_data();
    void namesWithoutTheUtf8Flag();
    void hostileArchives_data();
    void hostileArchives();
    void lyingMemberSize();
    void importFileKinds_data();
    void importFileKinds();
    void installReplacesAndChecksFirst();
    void installFailureHalfWayPutsBack();
    void normalizeImported_data();
    void normalizeImported();
    void notamKeyRule();
    void remapPaths();
    void clearDocuments();
    void fileNames();
};

void TestBackupArchive::archiveLayout() {
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/Büro/Notiz.txt", "Hallo Büro");
    writeFile(documents + "/Büro/Unterordner/Plan.pdf", QByteArray(20000, 'x'));
    writeFile(documents + "/Start/a.txt", "a");
    // A drop being copied, or one a killed copy left behind, is no document.
    writeFile(documents + "/Büro/.dashboard-import-0badcafe.part", "halb");
    QVERIFY(QDir().mkpath(documents + "/Leer"));
    const QDateTime old(QDate(2021, 3, 4), QTime(5, 6, 8));
    {
        QFile f(documents + "/Start/a.txt");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QDateTime now(QDate(2024, 12, 24), QTime(18, 30, 0));
    const QString target = dir.filePath("backup.dash");
    const Result<ArchiveWrite> result = writeBackupArchive(target, sampleConfig(), documents, now);
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QVERIFY(*result == ArchiveWrite::Complete);

    const QByteArray bytes = readAll(target);
    const QList<ZipMemberInfo> members = zipMembers(bytes);
    // config.json first; files of a folder before its sub-folders; no folder members.
    QCOMPARE(memberNames(members),
             (QStringList{"config.json", "Dokumente/Büro/Notiz.txt", "Dokumente/Büro/Unterordner/Plan.pdf",
                          "Dokumente/Start/a.txt"}));
    for (const ZipMemberInfo& m : members) {
        QCOMPARE(m.method, quint16(8)); // deflate, even for a one-byte file
        const bool ascii = QString::fromUtf8(m.rawName).toLatin1() == m.rawName &&
                           !QString::fromUtf8(m.rawName).contains(QChar(0xFC));
        QCOMPARE(bool(m.flags & 0x0800), !ascii);
        QCOMPARE(bool(m.localFlags & 0x0800), !ascii);
    }
    QVERIFY(members.at(2).compressedSize < 1000); // 20000 equal bytes really were compressed
    QCOMPARE(dosTime(members.at(0)), now);
    QCOMPARE(dosTime(members.at(3)), old);

    const Result<BackupContent> content = readBackupArchive(bytes, QString(), false);
    QVERIFY2(content.ok(), qPrintable(content.error()));
    QVERIFY(!content->cancelled);
    const QByteArray expected = QByteArray::fromStdString(R"({
  "tabs": {
    "Büro": [
      {
        "type": "file",
        "name": "Notiz",
        "path": "/alt/Dokumente/Büro/Notiz.txt"
      }
    ],
    "Start": []
  },
  "webcams": [],
  "vpn_profiles": [],
  "settings": {
    "header_color": "#123456",
    "notam_api_key": "",
    "dashboard_name": "Zentrale"
  }
})");
    QCOMPARE(content->configText, expected);
}

void TestBackupArchive::emptyDocumentsFolderGivesConfigOnly() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("Dokumente/Leerer Reiter")));
    const QString target = dir.filePath("b.dash");
    const Result<ArchiveWrite> written = writeBackupArchive(
        target, deep_copy_default(), dir.filePath("Dokumente"), QDateTime::currentDateTime());
    QVERIFY(written.ok() && *written == ArchiveWrite::Complete);
    QCOMPARE(memberNames(zipMembers(readAll(target))), QStringList{"config.json"});
    // A missing documents folder too.
    const Result<ArchiveWrite> withoutFolder =
        writeBackupArchive(target, deep_copy_default(), dir.filePath("fehlt"), QDateTime::currentDateTime());
    QVERIFY(withoutFolder.ok() && *withoutFolder == ArchiveWrite::Complete);
    QCOMPARE(memberNames(zipMembers(readAll(target))), QStringList{"config.json"});
}

void TestBackupArchive::failedWriteKeepsEarlierFile() {
    QTemporaryDir dir;
    // A target in a folder that does not exist cannot be written.
    const Result<ArchiveWrite> missing =
        writeBackupArchive(dir.filePath("gibt/es/nicht/b.dash"), deep_copy_default(), QString(), QDateTime());
    QVERIFY(!missing.ok());
    QVERIFY(missing.error().contains("b.dash"));
    QCOMPARE(libzipTextIn(missing.error()), QString());

    if (QFileInfo(QStringLiteral("/")).isWritable())
        QSKIP("running as root: folder permissions do not apply");
    const QString folder = dir.filePath("nur-lesen");
    writeFile(folder + "/b.dash", "earlier");
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Result<ArchiveWrite> result =
        writeBackupArchive(folder + "/b.dash", deep_copy_default(), QString(), QDateTime::currentDateTime());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!result.ok());
    QVERIFY(!result.error().isEmpty());
    QCOMPARE(readAll(folder + "/b.dash"), QByteArray("earlier"));
}

void TestBackupArchive::cancelledWriteKeepsEarlierFile() {
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        writeFile(dir.filePath(QString("Dokumente/T/%1.bin").arg(i)), QByteArray(100000, char('a' + i)));
    const QString target = dir.filePath("b.dash");
    writeFile(target, "earlier");
    int calls = 0;
    const Result<ArchiveWrite> result =
        writeBackupArchive(target, deep_copy_default(), dir.filePath("Dokumente"),
                           QDateTime::currentDateTime(), [&](double fraction) {
                               ++calls;
                               return fraction < 0.3;
                           });
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QVERIFY(*result == ArchiveWrite::Cancelled);
    QVERIFY(calls > 0);
    QCOMPARE(readAll(target), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"b.dash"}); // no temporary file left
}

void TestBackupArchive::unreadableDocumentFailsTheWrite_data() {
    QTest::addColumn<bool>("vanishes"); // else it cannot be opened
    QTest::newRow("removed while the archive is written") << true;
    QTest::newRow("no permission to read it") << false;
}

void TestBackupArchive::unreadableDocumentFailsTheWrite() {
    QFETCH(bool, vanishes);
    if (!vanishes && QFileInfo(QStringLiteral("/")).isWritable())
        QSKIP("running as root: file permissions do not apply");
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    for (int i = 0; i < 4; ++i)
        writeFile(documents + QString("/T/%1.bin").arg(i), QByteArray(100000, char('a' + i)));
    const QString victim = documents + "/T/3.bin";
    if (!vanishes)
        QVERIFY(QFile::setPermissions(victim, QFileDevice::WriteOwner));
    const QString target = dir.filePath("b.dash");
    const Result<ArchiveWrite> result =
        writeBackupArchive(target, deep_copy_default(), documents, QDateTime::currentDateTime(), [&](double) {
            if (vanishes)
                QFile::remove(victim);
            return true;
        });
    QVERIFY(!result.ok()); // a failure, not a cancel
    QVERIFY2(result.error().contains(QDir::toNativeSeparators(victim)), qPrintable(result.error()));
    QCOMPARE(libzipTextIn(result.error()), QString());
    QVERIFY(!QFileInfo::exists(target)); // no archive that lacks a document
}

void TestBackupArchive::namesThatAreNotUtf8KeepTheirBytes() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/Start/a.txt", "a");
    // "Übersicht.txt" in Latin-1, as an older system names it.
    const QByteArray latin1 = QFile::encodeName(documents) + "/Start/\xdc"
                                                             "bersicht.txt";
    {
        std::ofstream out(latin1.toStdString(), std::ios::binary);
        out << "alt";
        QVERIFY(out.good());
    }
    const QString target = dir.filePath("b.dash");
    const Result<ArchiveWrite> result =
        writeBackupArchive(target, deep_copy_default(), documents, QDateTime::currentDateTime());
    QVERIFY2(result.ok(), qPrintable(result.error()));
    QVERIFY(*result == ArchiveWrite::Complete);
    const QList<ZipMemberInfo> members = zipMembers(readAll(target));
    QCOMPARE(members.size(), 3);
    const auto found = std::find_if(members.begin(), members.end(), [](const ZipMemberInfo& m) {
        return m.rawName == QByteArray("Dokumente/Start/\xdc"
                                       "bersicht.txt");
    });
    QVERIFY(found != members.end());
    QCOMPARE(found->flags & 0x0800, 0); // its bytes, not claimed to be UTF-8
    QCOMPARE(found->size, 3u);
    std::filesystem::remove(latin1.toStdString()); // a name QTemporaryDir cannot remove by itself
#else
    QSKIP("file names are always Unicode here");
#endif
}

void TestBackupArchive::memberFilter_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("target"); // "-": passed over
    QTest::newRow("tab note") << "Dokumente/Büro/Notiz.txt" << false << "Büro/Notiz.txt";
    QTest::newRow("deep file") << "Dokumente/A/B/C/d.pdf" << false << "A/B/C/d.pdf";
    QTest::newRow("file right below") << "Dokumente/x.txt" << false << "x.txt";
    QTest::newRow("doubled slash and dot collapse") << "Dokumente//A/./b.txt" << false << "A/b.txt";
    QTest::newRow("config is no document") << "config.json" << false << "-";
    QTest::newRow("outside Dokumente") << "Bilder/a.png" << false << "-";
    QTest::newRow("lower case dokumente") << "dokumente/A/a.txt" << false << "-";
    QTest::newRow("Dokumente as prefix of a word") << "DokumenteX/a.txt" << false << "-";
    QTest::newRow("nothing after Dokumente") << "Dokumente" << false << "-";
    QTest::newRow("folder member") << "Dokumente/A/" << false << "-";
    QTest::newRow("parent component") << "Dokumente/../../etc/passwd" << false << "-";
    QTest::newRow("parent component later") << "Dokumente/A/../../x" << false << "-";
    QTest::newRow("root") << "/Dokumente/A/x" << false << "-";
    QTest::newRow("drive first") << "C:/Dokumente/A/x" << false << "-";
    QTest::newRow("drive inside") << "Dokumente/C:/x" << false << "-";
    QTest::newRow("backslash is a name character here") << "Dokumente/A\\..\\x" << false << "A\\..\\x";
    QTest::newRow("windows: backslash separates") << "Dokumente\\A\\x.txt" << true << "A/x.txt";
    QTest::newRow("windows: backslash parent") << "Dokumente\\..\\x" << true << "-";
    QTest::newRow("windows: trailing blank becomes ..") << "Dokumente/.. /x" << true << "-";
    QTest::newRow("windows: device name") << "Dokumente/A/CON.txt" << true << "-";
    QTest::newRow("windows: stream") << "Dokumente/A/x.txt:zone" << true << "-";
    QTest::newRow("windows: plain name")
        << "Dokumente/Ä Ordner/Übersicht.docx" << true << "Ä Ordner/Übersicht.docx";
    QTest::newRow("colon is a name character here") << "Dokumente/A/10:30.txt" << false << "A/10:30.txt";
}

void TestBackupArchive::memberFilter() {
    QFETCH(QString, member);
    QFETCH(bool, windows);
    QFETCH(QString, target);
    const std::optional<QString> result = documentMemberTarget(member, windows);
    QCOMPARE(result.value_or(QStringLiteral("-")), target);
}

void TestBackupArchive::readSkipsPassedOverMembers() {
    QTemporaryDir dir;
    const QByteArray zip = makeZip({
        {"config.json", "{\"tabs\": {}}"},
        {"Dokumente/", ""},
        {"Dokumente/Büro/", ""},
        {"Dokumente/Büro/Notiz.txt", "neu"},
        {"Dokumente/../böse.txt", "x"},
        {"dokumente/klein.txt", "x"},
        {"/abs/Dokumente/x.txt", "x"},
        {"Anderes/y.txt", "y"},
        {"Dokumente/Start/\x81"
         "ber.txt",
         "cp437", false, false}, // "über" in code page 437, no UTF-8 flag
    });
    const QString staging = dir.filePath("staging");
    const Result<BackupContent> content = readBackupArchive(zip, staging, false);
    QVERIFY2(content.ok(), qPrintable(content.error()));
    QVERIFY(!content->cancelled);
    QCOMPARE(content->configText, QByteArray("{\"tabs\": {}}"));
    QByteArrayList targets;
    for (const StagedDocument& d : content->documents)
        targets << memberBytes(d.relativePath);
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    const QByteArray noFlag = "Start/über.txt";
#else
    const QByteArray noFlag = "Start/\x81"
                              "ber.txt"; // a name's bytes, as Linux takes them
#endif
    QCOMPARE(targets, (QByteArrayList{"Büro/Notiz.txt", noFlag}));
    QCOMPARE(readAll(staging + "/Büro/Notiz.txt"), QByteArray("neu"));
    // Nothing of the passed-over members went anywhere.
    QVERIFY(!QFileInfo::exists(dir.filePath("böse.txt")));
    QCOMPARE(QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"Büro", "Start"}));
    removeBelow(dir.path());
}

void TestBackupArchive::sameNameMembers_data() {
    QTest::addColumn<QByteArrayList>("members"); // "name=content", in archive order
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QByteArrayList>("staged"); // "target=content", in the order staged
    QTest::newRow("a later spelling replaces the earlier, which keeps its place")
        << QByteArrayList{"Dokumente/A/x.txt=1", "Dokumente/B/y.txt=b", "Dokumente/A//x.txt=2"} << false
        << QByteArrayList{"A/x.txt=2", "B/y.txt=b"};
    QTest::newRow("three times among others")
        << QByteArrayList{"Dokumente/A/x.txt=1", "Dokumente/C.txt=c", "Dokumente/./A/x.txt=2",
                          "Dokumente/D.txt=d", "Dokumente/A/./x.txt=3"}
        << false << QByteArrayList{"A/x.txt=3", "C.txt=c", "D.txt=d"};
    QTest::newRow("backslashes under Windows rules")
        << QByteArrayList{"Dokumente\\A\\x.txt=1", "Dokumente/A/x.txt=2"} << true
        << QByteArrayList{"A/x.txt=2"};
    QTest::newRow("backslashes are a name elsewhere")
        << QByteArrayList{"Dokumente/A\\x.txt=1", "Dokumente/A/x.txt=2"} << false
        << QByteArrayList{"A\\x.txt=1", "A/x.txt=2"};
    QTest::newRow("case differs: two documents") << QByteArrayList{"Dokumente/a.txt=1", "Dokumente/A.txt=2"}
                                                 << false << QByteArrayList{"a.txt=1", "A.txt=2"};
}

// Members that land on the same document: one staged file, with the last member's bytes.
void TestBackupArchive::sameNameMembers() {
    QFETCH(QByteArrayList, members);
    QFETCH(bool, windows);
    QFETCH(QByteArrayList, staged);
    QList<ZipInput> inputs{{"config.json", "{}"}};
    for (const QByteArray& member : members)
        inputs.append({member.left(member.indexOf('=')), member.mid(member.indexOf('=') + 1)});
    QTemporaryDir dir;
    const QString staging = dir.filePath("staging");
    const Result<BackupContent> content = readBackupArchive(makeZip(inputs), staging, windows);
    QVERIFY2(content.ok(), qPrintable(content.error()));
    QByteArrayList got;
    for (const StagedDocument& d : content->documents)
        got << memberBytes(d.relativePath) + '=' + readAll(QString::fromStdString(d.stagedPath.string()));
    QCOMPARE(got, staged);
    removeBelow(dir.path());
}

void TestBackupArchive::namesWithoutTheUtf8Flag_data() {
    QTest::addColumn<QByteArray>("member"); // stored without the UTF-8 flag
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QByteArray>(
        "target"); // the staged name's bytes below the staging folder; "-": passed over
    const QByteArray latin1 = "Start/Gr\xfc\xdf"
                              "e.txt";
    QTest::newRow("Latin-1 keeps its bytes") << "Dokumente/" + latin1 << false << latin1;
    QTest::newRow("Latin-1 folder keeps its bytes")
        << QByteArray("Dokumente/B\xfcro/a.txt") << false << QByteArray("B\xfcro/a.txt");
    QTest::newRow("valid UTF-8 is UTF-8")
        << QByteArray("Dokumente/Start/Größe.txt") << false << QByteArray("Start/Größe.txt");
    QTest::newRow("bytes beside a parent component")
        << QByteArray("Dokumente/\xfc/../../x.txt") << false << QByteArray("-");
    QTest::newRow("windows: code page 437") << QByteArray("Dokumente/Start/\x81"
                                                          "ber.txt")
                                            << true << QByteArray("Start/über.txt");
    QTest::newRow("windows: Latin-1 read as code page 437")
        << "Dokumente/" + latin1 << true << QByteArray("Start/Grⁿ▀e.txt");
    QTest::newRow("windows: valid UTF-8 is UTF-8")
        << QByteArray("Dokumente/Start/Größe.txt") << true << QByteArray("Start/Größe.txt");
}

void TestBackupArchive::namesWithoutTheUtf8Flag() {
    QFETCH(QByteArray, member);
    QFETCH(bool, windows);
    QFETCH(QByteArray, target);
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    if (!windows)
        QSKIP("names here are always Unicode");
#endif
    QTemporaryDir dir;
    const QByteArray zip =
        withoutUtf8Flags(makeZip({{"config.json", "{}"}, {member, "inhalt", false, false}}));
    QCOMPARE(zipMembers(zip).at(1).flags & 0x0800, 0);
    const QString staging = dir.filePath("staging");
    const Result<BackupContent> content = readBackupArchive(zip, staging, windows);
    QVERIFY2(content.ok(), qPrintable(content.error()));
    QVERIFY(!content->cancelled);
    QByteArrayList staged;
    for (const StagedDocument& document : content->documents)
        staged << memberBytes(document.relativePath);
    QCOMPARE(staged, target == "-" ? QByteArrayList() : QByteArrayList{target});
    if (target != "-") {
        QCOMPARE(memberBytes(content->documents.at(0).stagedPath), QFile::encodeName(staging) + "/" + target);
        QCOMPARE(readNativeFile(QFile::encodeName(staging) + "/" + target), QByteArray("inhalt"));
    }
    removeBelow(dir.path());
}

void TestBackupArchive::hostileArchives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorStart");
    const QByteArray good = makeZip({{"config.json", "{}"}, {"Dokumente/A/a.txt", QByteArray(5000, 'a')}});
    QTest::newRow("not a zip") << QByteArray("das ist Text") << "Die Datei ist kein lesbares ZIP-Archiv";
    QTest::newRow("empty") << QByteArray() << "Das Archiv enthält keine config.json.";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "Die Datei ist kein lesbares ZIP-Archiv";
    QTest::newRow("without config.json")
        << makeZip({{"Dokumente/A/a.txt", "a"}}) << "Das Archiv enthält keine config.json.";
    QTest::newRow("symbolic link") << makeZip(
                                          {{"config.json", "{}"}, {"Dokumente/A/link", "/etc/passwd", true}})
                                   << "Das Archiv enthält eine symbolische Verknüpfung (Dokumente/A/link)";

    // A member claiming to unpack to nearly 4 GiB from a few bytes: the sizes in both headers patched.
    QByteArray bomb = makeZip({{"config.json", "{}"}, {"Dokumente/A/bomb.bin", QByteArray(1000, 'z')}});
    const QList<ZipMemberInfo> members = zipMembers(bomb);
    qToLittleEndian<quint32>(0xFFFFFF00u, bomb.data() + members.at(1).localOffset + 22);
    qToLittleEndian<quint32>(0xFFFFFF00u, bomb.data() + members.at(1).centralOffset + 24);
    QTest::newRow("zip bomb") << bomb << "Das Archiv gibt ausgepackt 4294967042 Bytes an";
}

void TestBackupArchive::hostileArchives() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorStart);
    QTemporaryDir dir;
    const QString staging = dir.filePath("staging");
    QVERIFY(QDir().mkpath(staging));
    const Result<BackupContent> content = readBackupArchive(bytes, staging, false);
    QVERIFY(!content.ok()); // a failure holds no documents
    QVERIFY2(content.error().startsWith(errorStart), qPrintable(content.error()));
    // Checked before anything was extracted.
    QCOMPARE(QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBackupArchive::lyingMemberSize() {
    // The headers say 10 bytes, the data inflates to 100000.
    QByteArray zip = makeZip({{"config.json", "{}"}, {"Dokumente/A/big.bin", QByteArray(100000, 'q')}});
    const QList<ZipMemberInfo> members = zipMembers(zip);
    qToLittleEndian<quint32>(10u, zip.data() + members.at(1).localOffset + 22);
    qToLittleEndian<quint32>(10u, zip.data() + members.at(1).centralOffset + 24);
    QTemporaryDir dir;
    const Result<BackupContent> content = readBackupArchive(zip, dir.filePath("s"), false);
    QVERIFY(!content.ok());
    QVERIFY2(content.error().contains("Dokumente/A/big.bin"), qPrintable(content.error()));
    QVERIFY(QFileInfo(dir.filePath("s/A/big.bin")).size() <= 10);
}

void TestBackupArchive::importFileKinds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<int>("documents");
    QTest::newRow("backup archive named anything")
        << makeZip({{"config.json", "{\"tabs\": {\"A\": []}}"}, {"Dokumente/A/x.txt", "x"}}) << "" << 1;
    QTest::newRow("plain configuration") << QByteArray("{\"tabs\": {\"A\": []}}") << "" << 0;
    QTest::newRow("configuration with byte order mark") << QByteArray("\xEF\xBB\xBF{}") << "" << 0;
    QTest::newRow("JSON list") << QByteArray("[1, 2]") << "Ungültige Dashboard-Konfiguration." << 0;
    QTest::newRow("JSON text") << QByteArray("\"x\"") << "Ungültige Dashboard-Konfiguration." << 0;
    QTest::newRow("archive with JSON list") << makeZip({{"config.json", "[]"}, {"Dokumente/A/x.txt", "x"}})
                                            << "Ungültige Dashboard-Konfiguration." << 0;
    QTest::newRow("not JSON") << QByteArray("tabs = 1")
                              << "Die Konfiguration ist kein gültiges JSON in UTF-8." << 0;
    QTest::newRow("Latin-1 text") << QByteArray("{\"tabs\": {\"B\xfcro\": []}}")
                                  << "Die Konfiguration ist kein gültiges JSON in UTF-8." << 0;
    QTest::newRow("archive with broken JSON") << makeZip({{"config.json", "{\"tabs\": "}})
                                              << "Die Konfiguration ist kein gültiges JSON in UTF-8." << 0;
}

void TestBackupArchive::importFileKinds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, documents);
    QTemporaryDir dir;
    const QString path = dir.filePath("eingabe.json"); // the extension does not decide
    writeFile(path, bytes);
    const Result<ImportSource> source = readImportFile(path, dir.filePath("staging"), false);
    QCOMPARE(source.error(), error);
    QCOMPARE(source.ok(), error.isEmpty());
    if (source.ok()) {
        QVERIFY(!source->cancelled);
        QVERIFY(source->document.is_object());
    }
    QCOMPARE(source.ok() ? source->documents.size() : 0, documents);
}

void TestBackupArchive::installReplacesAndChecksFirst() {
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/A/x.txt", "alt");
    writeFile(documents + "/A/bleibt.txt", "bleibt");
    const QMap<QString, QByteArray> before = treeBelow(documents);
    writeFile(dir.filePath("s/A/x.txt"), "neu");
    writeFile(dir.filePath("s/B/C/y.txt"), "y");
    DocumentInstall install(documents, dir.filePath("vorher"));
    const Result<> installed = install.install(
        {{"A/x.txt", fsPath(dir.filePath("s/A/x.txt"))}, {"B/C/y.txt", fsPath(dir.filePath("s/B/C/y.txt"))}});
    QVERIFY2(installed.ok(), qPrintable(installed.error()));
    QCOMPARE(installed.error(), QString());
    QCOMPARE(readAll(documents + "/A/x.txt"), QByteArray("neu"));
    QCOMPARE(readAll(documents + "/A/bleibt.txt"), QByteArray("bleibt"));
    QCOMPARE(readAll(documents + "/B/C/y.txt"), QByteArray("y"));
    // Taken back when what follows the install fails: the old file, and no folder it made.
    install.undo();
    QCOMPARE(treeBelow(documents), before);

    // A folder where a file should go: refused before anything moves.
    QVERIFY(QDir().mkpath(documents + "/C/ordner"));
    writeFile(dir.filePath("s2/A/x.txt"), "neuer");
    writeFile(dir.filePath("s2/C/ordner"), "datei");
    const Result<> refused = DocumentInstall(documents, dir.filePath("vorher2"))
                                 .install({{"A/x.txt", fsPath(dir.filePath("s2/A/x.txt"))},
                                           {"C/ordner", fsPath(dir.filePath("s2/C/ordner"))}});
    QVERIFY(!refused.ok());
    QVERIFY(refused.error().contains("ordner"));
    QCOMPARE(readAll(documents + "/A/x.txt"), QByteArray("alt"));
}

void TestBackupArchive::installFailureHalfWayPutsBack() {
    // The third file cannot be replaced; the first two were placed by then and are taken back.
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/A/x.txt", "alt");
    writeFile(documents + "/L/gesperrt.txt", "gesperrt");
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8, 10));
    {
        QFile f(documents + "/A/x.txt");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QMap<QString, QByteArray> before = treeBelow(documents);
    writeFile(dir.filePath("s/A/x.txt"), "neu");
    writeFile(dir.filePath("s/N/tief/n.txt"), "n");
    writeFile(dir.filePath("s/L/gesperrt.txt"), "neu");
    const LockedFile locked(documents + "/L/gesperrt.txt");
    if (!locked.ok())
        QSKIP("no way to lock a file here");
    const Result<> installed = DocumentInstall(documents, dir.filePath("vorher"))
                                   .install({{"A/x.txt", fsPath(dir.filePath("s/A/x.txt"))},
                                             {"N/tief/n.txt", fsPath(dir.filePath("s/N/tief/n.txt"))},
                                             {"L/gesperrt.txt", fsPath(dir.filePath("s/L/gesperrt.txt"))}});
    QVERIFY(!installed.ok());
    const QString& error = installed.error();
    QVERIFY2(error.startsWith(QDir::toNativeSeparators(documents + "/L/gesperrt.txt") + " kann nicht"),
             qPrintable(error));
    QCOMPARE(treeBelow(documents), before);
    QCOMPARE(QFileInfo(documents + "/A/x.txt").lastModified(), old);
}

void TestBackupArchive::normalizeImported_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected"); // compact JSON, or the error text
    QTest::newRow("empty object gets sections and settings")
        << QByteArray("{}")
        << QByteArray(
               R"({"tabs":{"Start":[]},"webcams":[],"vpn_profiles":[],"settings":{"header_color":"#DDE3EA","logo_path":"","manual_location":null,"tab_colors":{"Start":"#2563EB"}}})");
    QTest::newRow("names as they stand, webcam tab dropped, colours by position")
        << QByteArray(R"({"tabs":{" A ":[],"📷 Webcams":[],"B":{}},"settings":{"tab_colors":{"B":""}}})")
        << QByteArray(
               R"({"tabs":{" A ":[],"B":[]},"settings":{"tab_colors":{"B":""," A ":"#2563EB"},"header_color":"#DDE3EA","logo_path":"","manual_location":null},"webcams":[],"vpn_profiles":[]})");
    QTest::newRow("entries")
        << QByteArray(
               R"({"tabs":{"T":[{"path":"/x/a.pdf"},{"type":5,"name":"","path":" p ","extra":1},{"path":""},{"name":"n"},"https://www.example.org/x"," /tmp/Bericht.final.pdf ","   ",3,null]},"settings":{}})")
        << QByteArray(
               R"({"tabs":{"T":[{"type":"file","name":"Ohne Name","path":"/x/a.pdf"},{"type":5,"name":"","path":" p "},{"type":"website","name":"example.org","path":"https://www.example.org/x"},{"type":"file","name":"Bericht.final","path":" /tmp/Bericht.final.pdf "}]},"settings":{"header_color":"#DDE3EA","logo_path":"","manual_location":null,"tab_colors":{"T":"#2563EB"}},"webcams":[],"vpn_profiles":[]})");
    QTest::newRow("texts that name nothing keep the empty name")
        << QByteArray(R"({"tabs":{"T":["https://","/srv/ablage/"]},"settings":{}})")
        << QByteArray(
               R"({"tabs":{"T":[{"type":"website","name":"","path":"https://"},{"type":"file","name":"","path":"/srv/ablage/"}]},"settings":{"header_color":"#DDE3EA","logo_path":"","manual_location":null,"tab_colors":{"T":"#2563EB"}},"webcams":[],"vpn_profiles":[]})");
    QTest::newRow("tabs not an object")
        << QByteArray(
               R"({"tabs":[1],"webcams":"egal","vpn_profiles":[{"x":1}],"settings":{"header_color":""}})")
        << QByteArray(
               R"({"tabs":{"Start":[]},"webcams":"egal","vpn_profiles":[{"x":1}],"settings":{"header_color":"","logo_path":"","manual_location":null,"tab_colors":{"Start":"#2563EB"}}})");
    QTest::newRow("only the webcam tab")
        << QByteArray(R"({"tabs":{"📷 Webcams":[]},"settings":{}})")
        << QByteArray(
               R"({"tabs":{"Start":[]},"settings":{"header_color":"#DDE3EA","logo_path":"","manual_location":null,"tab_colors":{"Start":"#2563EB"}},"webcams":[],"vpn_profiles":[]})");
    QTest::newRow("settings a list")
        << QByteArray(R"({"settings":[]})")
        << QByteArray("Ungültige Dashboard-Konfiguration: „settings“ ist kein JSON-Objekt.");
    QTest::newRow("settings null")
        << QByteArray(R"({"settings":null})")
        << QByteArray("Ungültige Dashboard-Konfiguration: „settings“ ist kein JSON-Objekt.");
    QTest::newRow("tab_colors a text")
        << QByteArray(R"({"settings":{"tab_colors":"rot"}})")
        << QByteArray("Ungültige Dashboard-Konfiguration: „tab_colors“ ist kein JSON-Objekt.");
}

void TestBackupArchive::normalizeImported() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const Result<Json> result = normalize_imported_config(Json::parse(input.toStdString()));
    if (expected.startsWith('{')) {
        QVERIFY2(result.ok(), qPrintable(result.error()));
        QVERIFY(result.error().isEmpty());
        QCOMPARE(QByteArray::fromStdString(result->dump()), expected);
    } else {
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), QString::fromUtf8(expected));
    }
}

void TestBackupArchive::notamKeyRule() {
    Json without = Json::parse(R"({"settings":{"notam_api_key":""}})");
    applyImportedNotamKey(without, QStringLiteral("hier-gesetzt"));
    QCOMPARE(without["settings"]["notam_api_key"].get<std::string>(), std::string("hier-gesetzt"));
    Json missing = Json::parse(R"({"settings":{}})");
    applyImportedNotamKey(missing, std::nullopt);
    QCOMPARE(missing["settings"]["notam_api_key"].get<std::string>(), std::string(""));
    Json older = Json::parse(R"({"settings":{"notam_api_key":"aus-backup"}})");
    applyImportedNotamKey(older, QStringLiteral("hier-gesetzt"));
    QCOMPARE(older["settings"]["notam_api_key"].get<std::string>(), std::string("aus-backup"));
}

void TestBackupArchive::remapPaths() {
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/Büro_Team/Plan.pdf", "p");
    writeFile(documents + "/Büro_Team/2024/Q1/Plan.pdf", "tief");
    writeFile(documents + "/Start/hier.txt", "h");
    writeFile(dir.filePath("bleibt.txt"), "b");
    const QString kept = dir.filePath("bleibt.txt");
    Json config = Json::object();
    config["tabs"] = Json::object();
    config["tabs"]["Büro/Team"] = Json::parse(R"([
        {"type": "file", "name": "Plan", "path": "/home/alt/Dokumente/Büro_Team/Plan.pdf"},
        {"type": "website", "name": "W", "path": "C:\\Users\\alt\\Dokumente\\Büro_Team\\Plan.pdf"},
        {"type": "file", "name": "fehlt", "path": "/home/alt/Dokumente/Büro_Team/fehlt.pdf"},
        {"type": "file", "name": "leer", "path": "   "},
        {"type": "file", "name": "oben", "path": "/home/alt/.."},
        {"type": "file", "name": "tief", "path": "C:\\Users\\alt\\Dokumente\\Büro_Team\\2024\\Q1\\Plan.pdf"},
        {"type": "file", "name": "Ordner", "path": "/home/alt/Dokumente/Büro_Team/2024"}
    ])");
    config["tabs"]["Start"] = Json::array();
    config["tabs"]["Start"].push_back({{"type", "file"}, {"name", "b"}, {"path", kept.toStdString()}});
    config["tabs"]["Start"].push_back({{"type", "file"}, {"name", "neu"}, {"path", "/alt/Start/neu.txt"}});
    config["tabs"]["Kaputt"] = "kein Reiter";
    const QString incoming = QDir::cleanPath(documents + "/Start/neu.txt");
    remap_document_paths_after_import(config, documents, [&](const QString& path) {
        return QFileInfo::exists(path) || QDir::cleanPath(path) == incoming;
    });
    const Json& office = config["tabs"]["Büro/Team"];
    const std::string plan = QDir::toNativeSeparators(documents + "/Büro_Team/Plan.pdf").toStdString();
    QCOMPARE(office[0]["path"].get<std::string>(), plan);
    QCOMPARE(office[1]["path"].get<std::string>(), plan); // the type does not matter; "\" separates
    QCOMPARE(office[2]["path"].get<std::string>(), std::string("/home/alt/Dokumente/Büro_Team/fehlt.pdf"));
    QCOMPARE(office[3]["path"].get<std::string>(), std::string("   "));
    QCOMPARE(office[4]["path"].get<std::string>(), std::string("/home/alt/.."));
    // Deeper in the tab's folder: the file there, not the one of the same name at the top.
    QCOMPARE(office[5]["path"].get<std::string>(),
             QDir::toNativeSeparators(documents + "/Büro_Team/2024/Q1/Plan.pdf").toStdString());
    QCOMPARE(office[6]["path"].get<std::string>(),
             QDir::toNativeSeparators(documents + "/Büro_Team/2024").toStdString());
    QCOMPARE(config["tabs"]["Start"][0]["path"].get<std::string>(), kept.toStdString());
    QCOMPARE(config["tabs"]["Start"][1]["path"].get<std::string>(),
             QDir::toNativeSeparators(documents + "/Start/neu.txt").toStdString());
    QCOMPARE(config["tabs"]["Kaputt"].get<std::string>(), std::string("kein Reiter"));
}

void TestBackupArchive::clearDocuments() {
    QTemporaryDir dir;
    const QString documents = dir.filePath("Dokumente");
    writeFile(documents + "/A/x.txt", "x");
    writeFile(documents + "/A/B/y.txt", "y");
    writeFile(documents + "/lose.txt", "l");
    writeFile(dir.filePath("draussen/z.txt"), "z");
    QVERIFY(QFile::link(dir.filePath("draussen"), documents + "/verweis"));
    clearDocumentsFolder(documents);
    QVERIFY(QFileInfo(documents).isDir());
    QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    QCOMPARE(readAll(dir.filePath("draussen/z.txt")), QByteArray("z")); // a link's target is not emptied
}

void TestBackupArchive::fileNames() {
    const QDateTime at(QDate(2025, 1, 2), QTime(3, 4, 5));
    QCOMPARE(exportBackupFileName(at), QStringLiteral("dashboard_20250102_030405.dash"));
    QCOMPARE(resetBackupFileName(at), QStringLiteral("dashboard_20250102_030405_vor_werkseinstellung.dash"));
    QCOMPARE(withBackupExtension("/b/sicherung"), QStringLiteral("/b/sicherung.dash"));
    QCOMPARE(withBackupExtension("/b/sicherung.zip"), QStringLiteral("/b/sicherung.zip"));
}

QTEST_GUILESS_MAIN(TestBackupArchive)
#include "test_backup_archive.moc"
