// SPDX-License-Identifier: MIT
#include "core/entry_rules.h"
#include "support/fake_platform.h"
#include "support/json_compare.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Malformed text throws, so a typing slip in a test string surfaces as an exception and not as a
// null value that might pass for data.
Json parse(const char* text) {
    return Json::parse(text);
}

// Compact lists for the move tables: "N" is the tab's note, "M" a second note further down,
// any other word a website entry of that name.
Json entries(const QString& words) {
    // Set up as an array from the start, because a default-constructed value is null. An empty
    // word list then gives [], which is what the "empty" row of the note-position table has to
    // hand over.
    Json list = Json::array();
    // Empty parts are skipped, so an empty string yields no entries instead of one website with an
    // empty name.
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("N"))
            list.push_back({{"type", "file"}, {"name", "Notiz"}, {"path", "/daten/Projekte/Notiz.txt"}});
        else if (word == QLatin1String("M"))
            list.push_back({{"type", "file"}, {"name", "Notiz"}, {"path", "/daten/Alt/notiz.txt"}});
        else
            list.push_back({{"type", "website"}, {"name", word.toStdString()}, {"path", "example.org"}});
    }
    return list;
}

// Turns a list back into the words that entries() takes, so a table row can state its result in
// the same notation. Both notes carry the name "Notiz", and only "Alt" in the path marks the
// second one: "/daten/Alt/notiz.txt" gives "M", any other path gives "N". The elements must be
// objects, as value() throws on anything else.
QString names(const Json& list) {
    QStringList result;
    for (const Json& item : list) {
        const QString name = QString::fromStdString(item.value("name", std::string()));
        const QString path = QString::fromStdString(item.value("path", std::string()));
        result << (name == QLatin1String("Notiz") ? (path.contains(QLatin1String("Alt")) ? "M" : "N") : name);
    }
    return result.join(QLatin1Char(' '));
}

// True only if the file opened and write() took the whole array; a failed write returns -1 and
// never equals the size. An existing file is truncated first. The QFile closes on return, so
// callers can read the file straight away.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker in place of an empty array keeps "file is missing" apart from "file is empty"; the
// empty-note row of writeNoteFile relies on that. The file is opened without text mode, so line
// ends come back exactly as stored.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists plain files only, sorted by name, so the result can be compared with a sorted list of
// expected names. Subfolders are left out.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// What the user is told when the system refuses a rename.
const QString ACCESS_REFUSED_TEXT =
    QString::fromUtf8("Die Datei kann nicht umbenannt werden.\n\nSie ist möglicherweise geöffnet oder "
                      "Windows verweigert den Zugriff.");

} // namespace

// Qt Test runs the private slots in the order declared here. A slot with a matching _data slot
// runs once per row, and QFETCH picks the columns by name and type. Many slots bear the name of
// the free function they check, which hides that function inside the class; hence the leading "::"
// in the calls. List rules are checked on in-memory JSON, file rules in a fresh temporary folder
// per row, and FakePlatform selects Windows or POSIX behaviour whatever system the tests run on.
class TestEntryRules : public QObject {
    Q_OBJECT

private slots:
    void isFixedNoteEntry_data();
    void isFixedNoteEntry();
    void enforceNotePositionZero_data();
    void enforceNotePositionZero();
    void moveLink_data();
    void moveLink();
    void moveLinkToEdge_data();
    void moveLinkToEdge();
    void contextMenuItems_data();
    void contextMenuItems();
    void newLinkEntry_data();
    void newLinkEntry();

    void isManagedFile_data();
    void isManagedFile();
    void managedFileName_data();
    void managedFileName();
    void renameManagedFile_data();
    void renameManagedFile();
    void renameDisplayNameOnly_data();
    void renameDisplayNameOnly();
    void renameRefusedByTheSystem_data();
    void renameRefusedByTheSystem();
    void renameInReadOnlyFolder();

    void readNoteFile_data();
    void readNoteFile();
    void writeNoteFile_data();
    void writeNoteFile();
    void writeNoteFileFailure();
    void applyNoteSaved_data();
    void applyNoteSaved();
    void applyNoteSavedTwiceKeepsOneNote();
};

// The last component of the path alone decides. Type and name have no say, letter case and
// surrounding blanks are ignored, and both slashes separate. Anything without a text path,
// including values that are not objects, must give false and not throw.
void TestEntryRules::isFixedNoteEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("isNote");
    QTest::newRow("note file") << R"({"type":"file","name":"Notiz","path":"/d/Projekte/Notiz.txt"})" << true;
    QTest::newRow("capitals") << R"({"type":"file","name":"x","path":"/d/NOTIZ.TXT"})" << true;
    QTest::newRow("lower case") << R"({"path":"/d/notiz.txt"})" << true;
    // The raw string keeps both backslashes and the JSON parser makes one of each pair, so the
    // path under test is C:\Daten\Reiter\Notiz.txt.
    QTest::newRow("backslashes") << R"({"path":"C:\\Daten\\Reiter\\Notiz.txt"})" << true;
    // The \n is a JSON escape here, so the parsed path ends in a blank and a real line feed.
    QTest::newRow("surrounding blanks") << R"({"path":"  /d/Notiz.txt \n"})" << true;
    QTest::newRow("bare file name") << R"({"path":"notiz.txt"})" << true;
    QTest::newRow("website type still counts") << R"({"type":"website","path":"/d/Notiz.txt"})" << true;
    QTest::newRow("longer name") << R"({"path":"/d/Notizen.txt"})" << false;
    QTest::newRow("name before") << R"({"path":"/d/Meine Notiz.txt"})" << false;
    QTest::newRow("other extension") << R"({"path":"/d/Notiz.txt.bak"})" << false;
    // Here "Notiz.txt" is a folder in the middle of the path and the last component is "Bild.png",
    // so a search for the name anywhere in the path would be wrong.
    QTest::newRow("folder named like the note") << R"({"path":"/d/Notiz.txt/Bild.png"})" << false;
    QTest::newRow("name alone is not enough") << R"({"name":"Notiz","path":"/d/Plan.pdf"})" << false;
    QTest::newRow("no path") << R"({"type":"file","name":"Notiz"})" << false;
    QTest::newRow("path not text") << R"({"path":7})" << false;
    // The last three rows pass a string, an array and null. Lists can hold such elements, as the
    // applyNoteSaved rows show, so the check has to cope with them.
    QTest::newRow("text item") << R"("/d/Notiz.txt")" << false;
    QTest::newRow("list item") << R"(["/d/Notiz.txt"])" << false;
    QTest::newRow("null") << R"(null)" << false;
}

void TestEntryRules::isFixedNoteEntry() {
    QFETCH(QString, entry);
    QFETCH(bool, isNote);
    QCOMPARE(is_fixed_note_entry(Json::parse(entry.toStdString())), isNote);
}

// The result says whether the list was altered: it is false when the note already leads and when
// there is no note to move. The other entries keep their relative order.
void TestEntryRules::enforceNotePositionZero_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    QTest::newRow("already first") << "N a b"
                                   << "N a b" << false;
    QTest::newRow("moved to front") << "a b N c"
                                    << "N a b c" << true;
    QTest::newRow("last") << "a b N"
                          << "N a b" << true;
    // M at index 1 is the first note found, so it goes to the front and gives "M a b N". The N at
    // index 3 stays although it is a note as well.
    QTest::newRow("only the first note moves") << "a M b N"
                                               << "M a b N" << true;
    QTest::newRow("no note") << "a b"
                             << "a b" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestEntryRules::enforceNotePositionZero() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, changed);
    Json list = entries(before);
    // The list is changed in place, so the return value and the list contents are checked
    // separately.
    QCOMPARE(::enforceNotePositionZero(list), changed);
    QCOMPARE(names(list), after);
}

// Only the sign of delta counts: negative moves the entry one place towards the front, zero or
// positive one place towards the end. A move that would leave the list, touch a leading note or
// start from a bad index returns false and leaves the order as it was.
void TestEntryRules::moveLink_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    QTest::newRow("forward") << "a b c" << 1 << -1 << "b a c" << true;
    QTest::newRow("backward") << "a b c" << 1 << 1 << "a c b" << true;
    // Delta 0 falls on the backward side: "a" goes from index 0 to 1, giving "b a c".
    QTest::newRow("zero counts as backward") << "a b c" << 0 << 0 << "b a c" << true;
    // From index 2 a delta of -5 leads to index 1 and not to the front, so "a b c" becomes "a c
    // b".
    QTest::newRow("large delta moves one place") << "a b c" << 2 << -5 << "a c b" << true;
    QTest::newRow("first cannot go forward") << "a b c" << 0 << -1 << "a b c" << false;
    QTest::newRow("last cannot go backward") << "a b c" << 2 << 1 << "a b c" << false;
    QTest::newRow("index past the end") << "a b c" << 3 << -1 << "a b c" << false;
    QTest::newRow("negative index") << "a b c" << -1 << 1 << "a b c" << false;
    QTest::newRow("single entry") << "a" << 0 << 1 << "a" << false;
    // Index 0 belongs to the leading note, so index 1 is the foremost place for any other entry
    // and the move is refused.
    QTest::newRow("behind the note stays") << "N a b" << 1 << -1 << "N a b" << false;
    QTest::newRow("behind the note goes back") << "N a b" << 1 << 1 << "N b a" << true;
    QTest::newRow("last behind the note") << "N a b" << 2 << -1 << "N b a" << true;
    QTest::newRow("note itself") << "N a b" << 0 << 1 << "N a b" << false;
    // Index 2 is M. A note entry cannot be moved itself, even when it does not stand at the front.
    QTest::newRow("a later note is not moved") << "N a M b" << 2 << 1 << "N a M b" << false;
    // Only the note at the front blocks the way. "b" at index 3 trades places with M at index 2,
    // giving "N a b M".
    QTest::newRow("a later note can be passed") << "N a M b" << 3 << -1 << "N a b M" << true;
}

void TestEntryRules::moveLink() {
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(int, delta);
    QFETCH(QString, after);
    QFETCH(bool, changed);
    Json list = entries(before);
    QCOMPARE(::moveLink(list, index, delta), changed);
    QCOMPARE(names(list), after);
}

// Unlike moveLink, the result tells whether the request was valid, not whether the order changed.
// An entry that already stands at its edge gives true; a note, a bad index or a list with a single
// entry gives false.
void TestEntryRules::moveLinkToEdge_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("toFront");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("performed");
    QTest::newRow("to front") << "a b c" << 2 << true << "c a b" << true;
    QTest::newRow("to end") << "a b c" << 0 << false << "b c a" << true;
    // With a note in the lead, "front" means index 1: "c" goes from index 3 to 1, and "a" and "b"
    // each move up by one.
    QTest::newRow("front behind the note") << "N a b c" << 3 << true << "N c a b" << true;
    // "a" already stands at index 1, the foremost place behind the note. The order stays the same,
    // yet the result is true.
    QTest::newRow("right behind the note, no change") << "N a b" << 1 << true << "N a b" << true;
    QTest::newRow("last to end, no change") << "a b c" << 2 << false << "a b c" << true;
    QTest::newRow("end with a note") << "N a b c" << 1 << false << "N b c a" << true;
    QTest::newRow("note itself") << "N a b" << 0 << false << "N a b" << false;
    // A lone entry is refused, unlike the two "no change" rows, where the list has other entries
    // to move past.
    QTest::newRow("single entry") << "a" << 0 << true << "a" << false;
    QTest::newRow("index past the end") << "a b" << 2 << true << "a b" << false;
    QTest::newRow("negative index") << "a b" << -1 << false << "a b" << false;
}

void TestEntryRules::moveLinkToEdge() {
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(bool, toFront);
    QFETCH(QString, after);
    QFETCH(bool, performed);
    Json list = entries(before);
    QCOMPARE(::moveLinkToEdge(list, index, toFront), performed);
    QCOMPARE(names(list), after);
}

// The items depend on count, index and isNote alone. "-" marks a separator. A note gets neither
// the rename nor the move group, a single entry has no move group, the first entry lacks the
// forward items and the last one the backward items.
void TestEntryRules::contextMenuItems_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("isNote");
    QTest::addColumn<QString>("items");
    QTest::newRow("single entry") << 1 << 0 << false << "Öffnen|-|Umbenennen|-|Löschen";
    QTest::newRow("note of three") << 3 << 0 << true << "Öffnen|-|Löschen";
    // Same items as for a note among three entries, so for a note the count makes no difference.
    QTest::newRow("note alone") << 1 << 0 << true << "Öffnen|-|Löschen";
    QTest::newRow("first of three") << 3 << 0 << false
                                    << "Öffnen|-|Umbenennen|-|Nach hinten|Ganz nach hinten|-|Löschen";
    // Index 1 of 3 has a neighbour on both sides and so gets all four move items. The arguments do
    // not say what stands at index 0.
    QTest::newRow("right behind the note")
        << 3 << 1 << false
        << "Öffnen|-|Umbenennen|-|Nach vorne|Ganz nach vorne|Nach hinten|Ganz nach hinten|-|Löschen";
    QTest::newRow("last of three") << 3 << 2 << false
                                   << "Öffnen|-|Umbenennen|-|Nach vorne|Ganz nach vorne|-|Löschen";
    QTest::newRow("second of two") << 2 << 1 << false
                                   << "Öffnen|-|Umbenennen|-|Nach vorne|Ganz nach vorne|-|Löschen";
}

void TestEntryRules::contextMenuItems() {
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(bool, isNote);
    QFETCH(QString, items);
    // Joined into one string, so that order, separators and number of items are checked by a
    // single comparison.
    QCOMPARE(entryContextMenuItems(count, index, isNote).join(QLatin1Char('|')), items);
}

// Name and path are trimmed before they are checked and stored. Either one being blank refuses the
// entry, and an empty type becomes "file".
void TestEntryRules::newLinkEntry_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("trimmed") << "website"
                             << "  Wiki "
                             << " wiki.example.org\t"
                             << R"({"type":"website","name":"Wiki","path":"wiki.example.org"})";
    QTest::newRow("no type gives file") << ""
                                        << "Plan"
                                        << "/d/Plan.pdf"
                                        << R"({"type":"file","name":"Plan","path":"/d/Plan.pdf"})";
    QTest::newRow("blank name") << "website"
                                << "   "
                                << "example.org"
                                << "";
    QTest::newRow("blank path") << "file"
                                << "Plan"
                                << " "
                                << "";
}

void TestEntryRules::newLinkEntry() {
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const std::optional<Json> entry = ::newLinkEntry(type, name, path);
    // The refusal rows end here, because the lines below read the optional's value.
    if (expected.isEmpty()) {
        QVERIFY(!entry);
        return;
    }
    QVERIFY(entry);
    // Compared as text, so the order of the keys (type, name, path) is checked along with the
    // values.
    QCOMPARE(QString::fromStdString(entry->dump()), expected);
}

// A file is managed when its resolved path lies below the documents folder, at any depth. The
// folder itself is not, and neither is a neighbour whose name merely starts the same way. Links
// and ".." are followed before the comparison.
void TestEntryRules::isManagedFile_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("path"); // "@/" is the test's folder, which holds "Dokumente"
    QTest::addColumn<bool>("managed");
    QTest::newRow("file in a tab folder") << false << "@/Dokumente/Projekte/Bericht.pdf" << true;
    // Only Dokumente/Projekte is created, so neither "Alt" nor "2023" exists. The answer must hold
    // with several missing levels at the end of the path.
    QTest::newRow("deeper down") << false << "@/Dokumente/Projekte/Alt/2023/Bericht.pdf" << true;
    // Weg.pdf is never created. Qt returns an empty canonical path for a missing file, so the
    // answer cannot rest on resolving the file itself.
    QTest::newRow("vanished file in a tab folder") << false << "@/Dokumente/Projekte/Weg.pdf" << true;
    QTest::newRow("the documents folder itself") << false << "@/Dokumente" << false;
    QTest::newRow("the documents folder with a slash") << false << "@/Dokumente/" << false;
    // A bare prefix test would accept this path, since ".../Dokumente2" starts with
    // ".../Dokumente". The match has to end at a separator.
    QTest::newRow("folder beside it, longer name") << false << "@/Dokumente2/Projekte/Bericht.pdf" << false;
    QTest::newRow("folder beside it, itself") << false << "@/Dokumente2" << false;
    QTest::newRow("folder beside it, other suffix") << false << "@/Dokumente-alt/Bericht.pdf" << false;
    // As text the path starts with the documents folder, but once ".." is resolved it lies in
    // Extern. The next row is the reverse case.
    QTest::newRow("out again through ..") << false << "@/Dokumente/../Extern/Bericht.pdf" << false;
    QTest::newRow("in through ..") << false << "@/Extern/../Dokumente/Projekte/Bericht.pdf" << true;
    QTest::newRow("through a link into a tab folder") << false << "@/Verweis/Bericht.pdf" << true;
    QTest::newRow("other letter case on posix") << false << "@/DOKUMENTE/Projekte/Bericht.pdf" << false;
    // Same path as in the row above; only the platform flag differs. Under Windows rules letter
    // case is ignored, so DOKUMENTE counts as the documents folder although no folder of that
    // spelling was created.
    QTest::newRow("other letter case under windows") << true << "@/DOKUMENTE/Projekte/Bericht.pdf" << true;
    QTest::newRow("folder beside it under windows") << true << "@/DOKUMENTE2/Bericht.pdf" << false;
    QTest::newRow("empty path") << false << "" << false;
}

void TestEntryRules::isManagedFile() {
    QFETCH(bool, windows);
    QFETCH(QString, path);
    QFETCH(bool, managed);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The temporary folder may itself be reached through a link on some systems. Starting from the
    // canonical path keeps the placed paths and the documents folder in one spelling, so a row
    // tests only what its name says.
    const QString base = QDir(home.path()).canonicalPath();
    for (const char* folder : {"Dokumente/Projekte", "Dokumente2/Projekte", "Dokumente-alt", "Extern"})
        QVERIFY(QDir(base).mkpath(folder));
    QVERIFY(writeFile(base + "/Dokumente/Projekte/Bericht.pdf", "inhalt"));
    QVERIFY(writeFile(base + "/Dokumente2/Projekte/Bericht.pdf", "inhalt"));
    // The first argument is the target and the second the link, so Verweis points to
    // Dokumente/Projekte and Verweis/Bericht.pdf is the managed file.
    QVERIFY(QFile::link(base + "/Dokumente/Projekte", base + "/Verweis"));
    FakePlatform platform;
    platform.windows = windows;
    QString placed = path;
    // The rows are written before the folder exists, so the placeholder is filled in here. The
    // empty path has no placeholder and stays empty.
    placed.replace("@/", base + "/");
    QCOMPARE(::isManagedFile(placed, base + "/Dokumente", platform), managed);
}

// A new name that has an extension of its own is taken as it is; otherwise the last extension of
// the current name is appended. A dot at the very start does not begin an extension, in either
// name.
void TestEntryRules::managedFileName_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension kept") << "Bericht.pdf"
                                    << "Jahresbericht"
                                    << "Jahresbericht.pdf";
    QTest::newRow("own extension wins") << "Bericht.pdf"
                                        << "Bericht.docx"
                                        << "Bericht.docx";
    // Everything after the last dot counts as the extension, here "1", so ".pdf" is not appended.
    // Users meet the same rule in the "new extension used" row of renameManagedFile.
    QTest::newRow("version number is an extension") << "Bericht.pdf"
                                                    << "Bericht 2.1"
                                                    << "Bericht 2.1";
    // Only ".gz" is carried over; ".tar" belongs to the part of the name that is replaced.
    QTest::newRow("only the last extension") << "archiv.tar.gz"
                                             << "sicherung"
                                             << "sicherung.gz";
    QTest::newRow("no extension") << "LIESMICH"
                                  << "README"
                                  << "README";
    // ".profil" has no extension to pass on, so "konto" stays bare.
    QTest::newRow("leading dot is no extension") << ".profil"
                                                 << "konto"
                                                 << "konto";
    // The dot in ".versteckt" stands first, so the name counts as having no extension and gets
    // ".pdf".
    QTest::newRow("leading-dot new name gets it") << "Bericht.pdf"
                                                  << ".versteckt"
                                                  << ".versteckt.pdf";
}

void TestEntryRules::managedFileName() {
    QFETCH(QString, current);
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    QCOMPARE(::managedFileName(current, newName), expected);
}

// Each row runs a rename on real files. With an empty warning the file must end up under
// expectedFileName; with a warning it must keep its old name.
void TestEntryRules::renameManagedFile_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("otherFiles");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("warning");          // empty: the rename goes ahead
    QTest::addColumn<QString>("expectedFileName"); // the file's name afterwards
    const QStringList none;
    const QString invalid = QString::fromUtf8("Der Dateiname enthält ungültige Zeichen.");
    QTest::newRow("extension appended") << "Bericht.pdf" << none << "Jahresbericht"
                                        << ""
                                        << "Jahresbericht.pdf";
    QTest::newRow("answer trimmed") << "Bericht.pdf" << none << "  Jahresbericht \t"
                                    << ""
                                    << "Jahresbericht.pdf";
    QTest::newRow("new extension used") << "Bericht.pdf" << none << "Bericht 2.1"
                                        << ""
                                        << "Bericht 2.1";
    // On a file system that ignores case, BERICHT.pdf already "exists" as the very file being
    // renamed. That must not be taken for a name conflict.
    QTest::newRow("case only") << "Bericht.pdf" << none << "BERICHT"
                               << ""
                               << "BERICHT.pdf";
    // With the extension added, the target is the current file itself. This counts as a successful
    // rename and not as "existiert bereits".
    QTest::newRow("same name") << "Bericht.pdf" << none << "Bericht"
                               << ""
                               << "Bericht.pdf";
    QTest::newRow("umlauts") << "Bericht.pdf" << none << "Übersicht März"
                             << ""
                             << "Übersicht März.pdf";
    // The conflict is looked for after the extension is added: the user typed "Jahresbericht",
    // while the message names "Jahresbericht.pdf".
    QTest::newRow("target exists") << "Bericht.pdf" << QStringList{"Jahresbericht.pdf"} << "Jahresbericht"
                                   << "Eine Datei mit diesem Namen existiert bereits:\n\nJahresbericht.pdf"
                                   << "Bericht.pdf";
    // The forbidden characters are refused whatever the platform: FakePlatform keeps its defaults
    // in this test, and a colon or question mark is refused just as a slash is.
    QTest::newRow("slash") << "Bericht.pdf" << none << "a/b" << invalid << "Bericht.pdf";
    QTest::newRow("colon") << "Bericht.pdf" << none << "a:b" << invalid << "Bericht.pdf";
    QTest::newRow("question mark") << "Bericht.pdf" << none << "wer?" << invalid << "Bericht.pdf";
    QTest::newRow("backslash") << "Bericht.pdf" << none << "a\\b" << invalid << "Bericht.pdf";
    QTest::newRow("angle, quote, bar, star") << "Bericht.pdf" << none << "<\"|*>" << invalid << "Bericht.pdf";
    // The answer is trimmed first, so blanks alone count as no name and give a message of their
    // own.
    QTest::newRow("empty answer") << "Bericht.pdf" << none << "   "
                                  << "Bitte einen Namen eingeben."
                                  << "Bericht.pdf";
}

void TestEntryRules::renameManagedFile() {
    QFETCH(QString, fileName);
    QFETCH(QStringList, otherFiles);
    QFETCH(QString, newName);
    QFETCH(QString, warning);
    QFETCH(QString, expectedFileName);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.filePath("Dokumente");
    const QString tab = root + "/Projekte";
    QVERIFY(QDir().mkpath(tab));
    QVERIFY(writeFile(tab + "/" + fileName, "inhalt"));
    for (const QString& other : otherFiles)
        QVERIFY(writeFile(tab + "/" + other, "anderes"));
    const Json entry = {
        {"type", "file"}, {"name", "Bericht"}, {"path", (tab + "/" + fileName).toStdString()}};

    FakePlatform platform;
    const RenameOutcome outcome = renameEntry(entry, newName, root, platform);

    // The complete folder listing is compared. It shows that the old name is gone, that no stray
    // file was left and that the other files are still there.
    QStringList expectedFiles = otherFiles;
    expectedFiles << expectedFileName;
    expectedFiles.sort();
    QCOMPARE(filesIn(tab), expectedFiles);
    // The contents tell the files apart: the renamed file holds "inhalt", the others "anderes". In
    // the "target exists" row this proves that neither file was overwritten.
    QCOMPARE(readBytes(tab + "/" + expectedFileName), QByteArray("inhalt"));
    if (warning.isEmpty()) {
        QVERIFY(!outcome.message);
        QVERIFY(outcome.apply && outcome.fileRenamed && outcome.selectTab);
        // After a file rename the displayed name is the full file name with its extension:
        // "Bericht" becomes "Jahresbericht.pdf". Even the "same name" row turns "Bericht" into
        // "Bericht.pdf".
        QCOMPARE(QString::fromStdString(outcome.entry["name"]), expectedFileName);
        // The entry stores the canonical path. It can be worked out only now that the file has its
        // new name, as Qt returns an empty string for a missing file.
        QCOMPARE(QString::fromStdString(outcome.entry["path"]),
                 QFileInfo(tab + "/" + expectedFileName).canonicalFilePath());
        QCOMPARE(QString::fromStdString(outcome.entry["type"]), QString("file"));
    } else {
        // QVERIFY leaves the test function when it fails, so the lines below never read an empty
        // message.
        QVERIFY(outcome.message);
        QCOMPARE(int(outcome.message->kind), int(EntryMessage::Kind::Warning));
        QCOMPARE(outcome.message->title, QString("Umbenennen"));
        QCOMPARE(outcome.message->text, warning);
        QVERIFY(!outcome.apply);
        // A refused rename hands back the entry as it came in, with name, type and path unchanged.
        QCOMPARE(outcome.entry, entry);
    }
}

// These renames change the displayed name and touch no file: websites, unknown types, files
// outside the documents folder and files that no longer exist. Besides the values listed below,
// "outside-vanished" gives a path in Extern without a file.
void TestEntryRules::renameDisplayNameOnly_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("where"); // "managed", "outside", "vanished", "none"
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("selectTab");
    QTest::newRow("website") << "website"
                             << "none"
                             << " Intranet "
                             << "Intranet" << true;
    // Trimming covers Unicode blanks too: the no-break space U+00A0 goes, as does the tab.
    QTest::newRow("website, no-break spaces and tab trimmed")
        << "website"
        << "none" << QString::fromUtf8("\u00A0Wiki\t") << "Wiki" << true;
    // The path names an existing managed file, but the type is not "file", so the file keeps its
    // name. The next row shows the same for an unknown type.
    QTest::newRow("website pointing into the documents") << "website"
                                                         << "managed"
                                                         << "Neu"
                                                         << "Neu" << true;
    QTest::newRow("unknown type") << "ordner"
                                  << "managed"
                                  << "Neu"
                                  << "Neu" << true;
    // Slash, colon and question mark are allowed here, because the text is only displayed and
    // never becomes a file name.
    QTest::newRow("file outside, bad characters") << "file"
                                                  << "outside"
                                                  << "a/b: wer?"
                                                  << "a/b: wer?" << true;
    QTest::newRow("program outside") << "Program"
                                     << "outside"
                                     << "Werkzeug"
                                     << "Werkzeug" << true;
    // The only row with selectTab false: the new name is applied, but the tab is not to be
    // selected when a managed file is gone. A vanished file outside the documents folder, in the
    // last row, still gives true.
    QTest::newRow("managed file vanished") << "file"
                                           << "vanished"
                                           << "Neu"
                                           << "Neu" << false;
    QTest::newRow("file outside vanished") << "file"
                                           << "outside-vanished"
                                           << " Neu "
                                           << "Neu" << true;
}

void TestEntryRules::renameDisplayNameOnly() {
    QFETCH(QString, type);
    QFETCH(QString, where);
    QFETCH(QString, newName);
    QFETCH(QString, expectedName);
    QFETCH(bool, selectTab);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.filePath("Dokumente");
    QVERIFY(QDir().mkpath(root + "/Projekte"));
    QVERIFY(QDir().mkpath(home.filePath("Extern")));
    QString path = "intranet.example.org";
    if (where == "managed" || where == "vanished")
        path = root + "/Projekte/Bericht.pdf";
    else if (where.startsWith("outside"))
        path = home.filePath("Extern/Bericht.pdf");
    // The exact comparison matters: "vanished" and "outside-vanished" have a path by now but get
    // no file.
    if (where == "managed" || where == "outside")
        QVERIFY(writeFile(path, "inhalt"));

    const Json entry = {{"type", type.toStdString()}, {"name", "Alt"}, {"path", path.toStdString()}};
    FakePlatform platform;
    const RenameOutcome outcome = renameEntry(entry, newName, root, platform);

    QVERIFY(!outcome.message);
    QVERIFY(outcome.apply);
    QVERIFY(!outcome.fileRenamed);
    QCOMPARE(outcome.selectTab, selectTab);
    // Starting from a copy of the entry and replacing only the name proves that type and path come
    // back untouched.
    Json expected = entry;
    expected["name"] = expectedName.toStdString();
    QCOMPARE(outcome.entry, expected);
    // A file that exists must still have its old name afterwards, alone in its folder.
    if (where == "managed" || where == "outside")
        QCOMPARE(filesIn(QFileInfo(path).absolutePath()), QStringList{"Bericht.pdf"});
}

// The two access errors lead to the fixed German text; any other error is shown with the system's
// own message. The codes travel as int because std::errc is not registered as a column type.
void TestEntryRules::renameRefusedByTheSystem_data() {
    QTest::addColumn<int>("errc");
    QTest::addColumn<bool>("accessText");
    QTest::newRow("permission denied") << int(std::errc::permission_denied) << true;
    QTest::newRow("operation not permitted") << int(std::errc::operation_not_permitted) << true;
    QTest::newRow("device busy") << int(std::errc::device_or_resource_busy) << false;
    QTest::newRow("name too long") << int(std::errc::filename_too_long) << false;
}

void TestEntryRules::renameRefusedByTheSystem() {
    QFETCH(int, errc);
    QFETCH(bool, accessText);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.filePath("Dokumente");
    QVERIFY(QDir().mkpath(root + "/Projekte"));
    const QString path = root + "/Projekte/Bericht.pdf";
    QVERIFY(writeFile(path, "inhalt"));
    const Json entry = {{"type", "file"}, {"name", "Bericht"}, {"path", path.toStdString()}};

    QStringList calls;
    const std::error_code refusal = std::make_error_code(std::errc(errc));
    // Stands in for the real rename: it records both paths and reports the chosen error, so each
    // error can be produced without a file system that really fails that way. The file on disk
    // stays where it is.
    const FileRenamer refuse = [&](const QString& from, const QString& to) {
        calls << from << to;
        return refusal;
    };
    FakePlatform platform;
    const RenameOutcome outcome = renameEntry(entry, "Jahresbericht", root, platform, refuse);

    // Exactly two strings mean exactly one call, with no second try after the refusal. The target
    // already carries the extension. The extra parentheses are needed because the comma inside the
    // braces would otherwise split the macro's arguments.
    QCOMPARE(calls, (QStringList{path, root + "/Projekte/Jahresbericht.pdf"}));
    QVERIFY(outcome.message);
    QCOMPARE(int(outcome.message->kind), int(EntryMessage::Kind::Error));
    QCOMPARE(outcome.message->title, QString("Umbenennen"));
    // The message is taken from the same error code, as its wording differs between systems.
    QCOMPARE(outcome.message->text,
             accessText ? ACCESS_REFUSED_TEXT : QString::fromStdString(refusal.message()));
    QVERIFY(!outcome.apply);
    QCOMPARE(outcome.entry, entry);
}

// The counterpart to the simulated errors: no renamer is passed, so the refusal comes from the
// file system itself.
void TestEntryRules::renameInReadOnlyFolder() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString root = home.filePath("Dokumente");
    const QString tab = root + "/Projekte";
    QVERIFY(QDir().mkpath(tab));
    QVERIFY(writeFile(tab + "/Bericht.pdf", "inhalt"));
    // Renaming changes the folder and not the file, so it is the folder that loses its write
    // permission.
    QVERIFY(QFile::setPermissions(tab, QFile::ReadOwner | QFile::ExeOwner));
    // Some accounts can write regardless of the permission bits, so the permission query is backed
    // up by really trying to create a file. The attempt runs only when the query says "not
    // writable".
    const bool writable = QFileInfo(tab).isWritable() || QFile(tab + "/probe").open(QIODevice::WriteOnly);
    if (writable) {
        // The permission is given back before skipping too, as QSKIP leaves the function and the
        // temporary folder has to be removable afterwards.
        QFile::setPermissions(tab, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("This account may write into read-only folders (administrator); access cannot be refused.");
    }
    const Json entry = {
        {"type", "file"}, {"name", "Bericht"}, {"path", (tab + "/Bericht.pdf").toStdString()}};
    FakePlatform platform;
    const RenameOutcome outcome = renameEntry(entry, "Jahresbericht", root, platform);
    // This must come before the checks: a failing one returns at once, and the temporary folder
    // could then not delete the file inside the read-only folder.
    QFile::setPermissions(tab, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(outcome.message);
    QCOMPARE(outcome.message->text, ACCESS_REFUSED_TEXT);
    QCOMPARE(filesIn(tab), QStringList{"Bericht.pdf"});
}

// A limit of -1 reads the whole file. A missing file counts as an empty note without an error,
// while a folder in its place or bytes that are not UTF-8 give an error and no text. CR LF and a
// lone CR both become LF.
void TestEntryRules::readNoteFile_data() {
    QTest::addColumn<QByteArray>("bytes"); // "<none>": no file; "<folder>": a folder in its place
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("utf-8") << QByteArray("Grüße\nan alle") << qint64(-1) << QString("Grüße\nan alle")
                           << false;
    QTest::newRow("windows line ends")
        << QByteArray("a\r\nb\r\n") << qint64(-1) << QString("a\nb\n") << false;
    QTest::newRow("old mac line ends") << QByteArray("a\rb") << qint64(-1) << QString("a\nb") << false;
    // The three marker bytes are dropped and do not turn up as an invisible first character.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFNotiz") << qint64(-1) << QString("Notiz")
                                     << false;
    // The literal is split because a hex escape takes in every hex digit that follows: "\xDFe"
    // would be read as one oversized escape, since "e" is such a digit.
    QTest::newRow("latin-1 bytes") << QByteArray("Gr\xFC\xDF"
                                                 "e")
                                   << qint64(-1) << QString() << true;
    QTest::newRow("missing file") << QByteArray("<none>") << qint64(-1) << QString() << false;
    QTest::newRow("folder in its place") << QByteArray("<folder>") << qint64(-1) << QString() << true;
    // "ß" takes bytes 4 and 5.
    QTest::newRow("first bytes, cut between characters")
        << QByteArray("Grüße") << qint64(4) << QString("Grü") << false;
    // Five bytes end after the first of the two bytes of "ß". The incomplete character is dropped
    // without an error, unlike the invalid bytes in the latin-1 row.
    QTest::newRow("first bytes, cut inside a character")
        << QByteArray("Grüße") << qint64(5) << QString("Grü") << false;
    // The note is 7 bytes long, so a limit of 100 changes nothing.
    QTest::newRow("first bytes of a short note")
        << QByteArray("Grüße") << qint64(100) << QString("Grüße") << false;
}

void TestEntryRules::readNoteFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = noteFilePath(dir.path());
    QCOMPARE(path, dir.path() + "/Notiz.txt");
    if (bytes == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (bytes != "<none>")
        QVERIFY(writeFile(path, bytes));

    const NoteText note = ::readNoteFile(path, maxBytes);
    QCOMPARE(note.text, text);
    // Only the presence of an error text is checked, not its wording.
    QCOMPARE(!note.error.isEmpty(), error);
}

// Line ends on disk follow the platform: CR LF under Windows, LF elsewhere. The text is UTF-8
// without a byte order mark, and reading it back gives LF in either case.
void TestEntryRules::writeNoteFile_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("posix") << false << QString("Grüße\nZeile 2\n")
                           << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e\nZeile 2\n")
                           << QString("Grüße\nZeile 2\n");
    QTest::newRow("windows") << true << QString("a\nb") << QByteArray("a\r\nb") << QString("a\nb");
    // The CR LF already in the text must stay a single line end; replacing each LF blindly would
    // store "a\r\r\nb".
    QTest::newRow("windows, pasted crlf")
        << true << QString("a\r\nb") << QByteArray("a\r\nb") << QString("a\nb");
    QTest::newRow("posix, pasted crlf")
        << false << QString("a\r\nb") << QByteArray("a\nb") << QString("a\nb");
    // An empty text must still create the file; if it did not, readBytes() would return its
    // "<missing>" marker.
    QTest::newRow("empty") << false << QString() << QByteArray() << QString();
}

void TestEntryRules::writeNoteFile() {
    QFETCH(bool, windows);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The tab folder does not exist yet: writing creates it.
    const QString path = noteFilePath(dir.filePath("Dokumente/Neuer Reiter"));
    FakePlatform platform;
    platform.windows = windows;

    // An empty string means success; on failure the function returns the error text, as
    // writeNoteFileFailure shows.
    QCOMPARE(::writeNoteFile(path, text, platform), QString());
    QCOMPARE(readBytes(path), bytes);
    // Reading through the real counterpart checks the pair together: what was written as CR LF
    // comes back as LF.
    QCOMPARE(::readNoteFile(path).text, readBack);
}

void TestEntryRules::writeNoteFileFailure() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file where the tab folder should be.
    QVERIFY(writeFile(dir.filePath("Reiter"), "kein Ordner"));
    FakePlatform platform;
    // The note's path lies below "Reiter", which is a file, so the folder can neither be found nor
    // created.
    const QString error = ::writeNoteFile(noteFilePath(dir.filePath("Reiter")), "Text", platform);
    QVERIFY(!error.isEmpty());
    // The file in the way must survive: the failed write may not delete or replace it to make room
    // for a folder.
    QCOMPARE(readBytes(dir.filePath("Reiter")), QByteArray("kein Ordner"));
}

// Saving puts a fresh note entry at the front and removes what it replaces: entries with the same
// path, and .txt entries whose name starts with "notiz". Everything else stays in its order.
void TestEntryRules::applyNoteSaved_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // without the leading note entry
    const QString note = R"({"type":"file","name":"Notiz","path":"/d/Projekte/Notiz.txt"})";
    QTest::newRow("empty list") << false << "[]"
                                << "[]";
    // Anything that is not an array is treated as an empty list, so its contents are dropped and
    // only the new note remains.
    QTest::newRow("not a list") << false << R"({"a":1})"
                                << "[]";
    QTest::newRow("existing note anywhere")
        << false << R"([{"type":"website","name":"A","path":"a.org"},)" + note + "]"
        << R"([{"type":"website","name":"A","path":"a.org"}])";
    // The stored path differs as text, but with "." and ".." resolved it is the note's own path,
    // so the entry is replaced although its name is "x".
    QTest::newRow("same file under another spelling")
        << false << R"([{"type":"file","name":"x","path":"/d/Projekte/../Projekte/./Notiz.txt"}])"
        << "[]";
    // Under POSIX rules this is a different file, and the name "x" does not mark it as an earlier
    // note, so it stays. The next row removes the same kind of entry under Windows rules.
    QTest::newRow("other letter case kept on posix")
        << false << R"([{"type":"file","name":"x","path":"/d/projekte/notiz.txt"}])"
        << R"([{"type":"file","name":"x","path":"/d/projekte/notiz.txt"}])";
    QTest::newRow("other letter case removed under windows")
        << true << R"([{"type":"file","name":"x","path":"/D/PROJEKTE/notiz.txt"}])"
        << "[]";
    // Both the name and the ending are compared without regard to case, and leading blanks in the
    // name are ignored: " notizblock" with "Block.TXT" goes even though it lies in another folder.
    // "Plan" ends in .txt but lacks the name, so it stays.
    QTest::newRow("earlier notes removed")
        << false
        << R"([{"type":"file","name":"Notizen","path":"/d/Projekte/Notizen.txt"},)"
           R"({"type":"file","name":" notizblock","path":"/e/Block.TXT"},)"
           R"({"type":"file","name":"Plan","path":"/d/Plan.txt"}])"
        << R"([{"type":"file","name":"Plan","path":"/d/Plan.txt"}])";
    QTest::newRow("notiz-named but no text file")
        << false << R"([{"type":"file","name":"Notizen","path":"/d/Notizen.pdf"}])"
        << R"([{"type":"file","name":"Notizen","path":"/d/Notizen.pdf"}])";
    // The file name alone does not remove an entry: this note lies in another folder and its
    // displayed name does not start with "notiz".
    QTest::newRow("other tab's note with another name")
        << false << R"([{"type":"file","name":"Einkauf","path":"/d/Alt/Notiz.txt"}])"
        << R"([{"type":"file","name":"Einkauf","path":"/d/Alt/Notiz.txt"}])";
    // The object goes although it has no type, as name and path are enough. The string, the number
    // and null are kept in their order.
    QTest::newRow("non-records stay in order")
        << false << R"(["https://a.org", 5, {"name":"Notiz alt","path":"/x/n.txt"}, null])"
        << R"(["https://a.org",5,null])";
}

void TestEntryRules::applyNoteSaved() {
    QFETCH(bool, windows);
    QFETCH(QString, before);
    QFETCH(QString, after);
    FakePlatform platform;
    platform.windows = windows;
    const Json result =
        ::applyNoteSaved(Json::parse(before.toStdString()), "/d/Projekte/Notiz.txt", platform);

    // Guards the lines below: result[0] and begin() + 1 need an array with at least one element.
    QVERIFY(result.is_array() && !result.empty());
    QCOMPARE(result[0], parse(R"({"type":"file","name":"Notiz","path":"/d/Projekte/Notiz.txt"})"));
    // Copies all but the first element. Parentheses are needed, since braces would build a list
    // holding the two iterators. With the note alone the range is empty and gives [].
    Json rest(result.begin() + 1, result.end());
    // The expected text is parsed and dumped again, so blanks in the table, as in "[1, 2]" against
    // "[1,2]", do not matter.
    QCOMPARE(QString::fromStdString(rest.dump()),
             QString::fromStdString(Json::parse(after.toStdString()).dump()));
}

// Saving again must change nothing. The first pass removes "Notizen" and adds the note; the second
// finds that note by its path, takes it out and puts an equal one back in front.
void TestEntryRules::applyNoteSavedTwiceKeepsOneNote() {
    FakePlatform platform;
    const Json start = parse(R"([{"type":"website","name":"A","path":"a.org"},
                                 {"type":"file","name":"Notizen","path":"/d/Projekte/Notizen.txt"}])");
    const Json once = ::applyNoteSaved(start, "/d/Projekte/Notiz.txt", platform);
    const Json twice = ::applyNoteSaved(once, "/d/Projekte/Notiz.txt", platform);
    QCOMPARE(twice, once);
    QCOMPARE(names(twice), QString("N A"));
}

// Starts the tests with a core application object only, so they run without a display.
QTEST_GUILESS_MAIN(TestEntryRules)
#include "test_entry_rules.moc"
