// SPDX-License-Identifier: MIT
#include "core/drop_parsing.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows name existing files as "@DIR@/..."; the placeholder becomes the test's temporary folder.
QString placed(QString text, const QString& dir) {
    // text is taken by value, so the replacement works on a copy and the row's own string stays as
    // written. Each occurrence is replaced, and text without the placeholder comes back unchanged.
    return text.replace(QLatin1String("@DIR@"), dir);
}

// Creates a file holding the single byte "x". A failing QVERIFY or QCOMPARE in here marks the test
// as failed but returns only from touch, so the calling function still goes on with its next line.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write returns a qint64 and QCOMPARE wants the same type on both sides, hence the cast of the
    // 1. The file is flushed and closed when the local QFile goes out of scope.
    QCOMPARE(file.write("x"), qint64(1));
}

} // namespace

// Checks the functions that turn dropped text into word lists, local paths, web addresses and
// finished entries. Most tests come as a pair: the _data slot fills a table, and Qt runs the slot
// of the same name once per row, which reads its columns with QFETCH. Several slots carry the name
// of the function they test and hide it inside the class, so those calls need the leading "::".
// Rows about existing files rely on the folder that initTestCase fills; the platform object made
// in a test supplies home folder, variables and Windows rules.
class TestDropParsing : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and deletes the folder with its contents at the end, so the
    // files made in initTestCase are there for all rows.
    QTemporaryDir m_dir;
    // Canonical path of m_dir, set in initTestCase and only read afterwards. Rows reach it through
    // placed() or as the home folder of the platform object.
    QString m_root;

private slots:
    // Qt runs this slot once, ahead of the other tests. The tests share the files made here, so a
    // test that changed or removed one would spoil the rows that follow.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A temporary folder may be reached through a symbolic link. Expected paths are built from
        // m_root, so the link is resolved here; otherwise a correct canonical result would differ
        // from the expected text.
        m_root = QDir(m_dir.path()).canonicalPath();
        QVERIFY(QDir(m_root).mkpath("Projekte"));
        QVERIFY(QDir(m_root).mkpath("Mit Blank"));
        touch(m_root + "/Bericht.pdf");
        touch(m_root + "/SETUP.EXE");
        // "Mit Blank" has to exist by now, because opening a QFile for writing creates the file
        // but not its folder.
        touch(m_root + "/Mit Blank/Plan 2024.xlsx");
    }

    // Column names and types must match the QFETCH calls in parseDropData exactly; a mismatch
    // shows up only at run time.
    void parseDropData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("braced path with blank, then plain path")
            << "{/home/anna/Mein Bericht.pdf} /home/anna/b.pdf"
            << QStringList{"/home/anna/Mein Bericht.pdf", "/home/anna/b.pdf"};
        QTest::newRow("quoted word") << "\"/tmp/a b.txt\" c.txt" << QStringList{"/tmp/a b.txt", "c.txt"};
        QTest::newRow("backslash escapes a blank") << "a\\ b c" << QStringList{"a b", "c"};
        // Without the C++ escapes the input reads "say \"hi\"". The outer quotes only group and
        // disappear, while the escaped inner ones become part of the item.
        QTest::newRow("escaped quote inside quotes") << "\"say \\\"hi\\\"\"" << QStringList{"say \"hi\""};
        // Braces are counted: the inner pair stays in the text, and only the brace that balances
        // the first one ends the item.
        QTest::newRow("nested braces kept literally") << "{a {inner} b}" << QStringList{"a {inner} b"};
        // Inside braces a backslash is an ordinary character, which is what keeps a Windows path
        // intact. Outside braces it would act as an escape, as in the row "backslash escapes a
        // blank".
        QTest::newRow("backslash inside braces kept")
            << "{C:\\Daten\\x y.pdf}" << QStringList{"C:\\Daten\\x y.pdf"};
        QTest::newRow("lines and tabs separate") << " /a\n\t/b \r\n" << QStringList{"/a", "/b"};
        // Only ordinary white space separates. A no-break space (U+00A0) can be part of a file
        // name, so splitting there would tear the path apart.
        QTest::newRow("no-break space belongs to the word")
            << QString::fromUtf8("/a\u00A0b /c") << QStringList{QString::fromUtf8("/a\u00A0b"), "/c"};
        QTest::newRow("single address")
            << "https://example.com/page" << QStringList{"https://example.com/page"};
        // The braced group is one item consisting of a blank. Such items are dropped from the
        // result, so only x remains.
        QTest::newRow("blank words inside braces are dropped") << "{ } x" << QStringList{"x"};
        // Not a valid list: the fallback scan takes over.
        QTest::newRow("unmatched brace") << "{abc" << QStringList{"{abc"};
        // The quote has no partner, so the text is no valid list. The fallback scan splits at
        // blanks and removes the leading quote, whereas an unmatched brace in the row above stays
        // in the item.
        QTest::newRow("unmatched quote") << "\"unclosed quote" << QStringList{"unclosed", "quote"};
        // A closing brace must be followed by white space or the end of the text for the list to
        // be valid. Here c follows directly, so the scan runs: it still honours the braces, giving
        // "a b", and then starts a new item at c.
        QTest::newRow("brace followed by text") << "{a b}c d" << QStringList{"a b", "c", "d"};
        QTest::newRow("brace followed by text, scan keeps backslashes")
            << "{x}y\\ z" << QStringList{"x", "y\\", "z"};
        // Both oddities in one text: the quoted group is closed and kept together although z
        // follows directly, while the brace without a partner is just the first character of the
        // word {p.
        QTest::newRow("quote followed by text") << "\"x y\"z {p q" << QStringList{"x y", "z", "{p", "q"};
        // The text parses as a list, but its one word is blank and is dropped. When the scan finds
        // nothing either, the whole text is returned as a single item, so input with visible
        // characters does not vanish.
        QTest::newRow("valid list without words, scan finds none") << "{ }" << QStringList{"{ }"};
        // A lone surrogate (stray half of an emoji) used to make the scan find nothing at all.
        QTest::newRow("lone surrogate, scan still runs")
            << QStringLiteral("{abc ") + QChar(0xD800) + QStringLiteral(" d")
            << QStringList{"{abc", QString(QChar(0xFFFD)), "d"};
        // White space alone gives an empty list. The last resort of returning the text itself, as
        // for "{ }", does not apply here.
        QTest::newRow("blank") << " \t\n " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("null") << QString() << QStringList{};
    }
    void parseDropData() {
        QFETCH(QString, data);
        QFETCH(QStringList, items);
        // Compares the items in order as well as their content, because the order of a list is the
        // order in which the files were dropped.
        QCOMPARE(parse_drop_data(data), items);
    }

    // Rows cover the forms a word can take. A plain word stays bare, a word with blanks, tabs or
    // quotes is put in braces, and a word containing a brace or a backslash is written with
    // backslash escapes instead, since braces could not enclose it reliably.
    void toToolkitList_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain words") << QStringList{"/a/b.pdf", "c"} << "/a/b.pdf c";
        QTest::newRow("blank in braces")
            << QStringList{"/home/anna/Mein Bericht.pdf"} << "{/home/anna/Mein Bericht.pdf}";
        QTest::newRow("quotes in braces") << QStringList{"\"zitat\" 1.txt"} << "{\"zitat\" 1.txt}";
        QTest::newRow("tab in braces") << QStringList{"a\tb"} << "{a\tb}";
        // An unpaired brace inside a braced word would upset the brace count. So the word is
        // escaped, and then the blank needs a backslash of its own because no braces protect it.
        QTest::newRow("opening brace escaped")
            << QStringList{"/d/Bericht {Entwurf.pdf"} << "/d/Bericht\\ \\{Entwurf.pdf";
        QTest::newRow("closing brace escaped") << QStringList{"/d/a}b.txt"} << "/d/a\\}b.txt";
        // These braces are balanced, yet they are escaped too. Left bare, the leading one would
        // open a group, and reading the list back would lose the braces from the name.
        QTest::newRow("name in braces") << QStringList{"{Plan}.pdf"} << "\\{Plan\\}.pdf";
        // The final backslash is doubled. A single one would escape whatever comes next, such as
        // the blank before the following word.
        QTest::newRow("trailing backslash") << QStringList{"/d/ende\\"} << "/d/ende\\\\";
        QTest::newRow("windows path with blank")
            << QStringList{"C:\\Daten\\a b.pdf"} << "C:\\\\Daten\\\\a\\ b.pdf";
        // An empty word needs the visible form {}; written as nothing, it would disappear between
        // the separating blanks when the list is split.
        QTest::newRow("empty word") << QStringList{""} << "{}";
        // The form is chosen for each word separately: the first and third contain a brace and are
        // escaped, while the middle one has only a blank and gets braces.
        QTest::newRow("one gesture") << QStringList{"Bericht {Entwurf.pdf", "Plan 2024.xlsx", "a}b.txt"}
                                     << "Bericht\\ \\{Entwurf.pdf {Plan 2024.xlsx} a\\}b.txt";
    }
    void toToolkitList() {
        QFETCH(QStringList, words);
        QFETCH(QString, text);
        QCOMPARE(::toToolkitList(words), text);
        // The text must also split back into the same words. If splitting fails, value_or supplies
        // a list that no row contains, so the comparison fails with readable output instead of
        // reading an empty optional.
        QCOMPARE(splitToolkitList(text).value_or(QStringList{"<no list>"}), words);
    }

    // Every name built from the characters that matter to the list syntax splits back unchanged.
    void toToolkitListRoundTrip() {
        // Seven characters: a letter, the blank, both braces, the backslash, the quote and the
        // tab. Changing their number also changes the totals expected at the end of the test.
        const QString alphabet = QStringLiteral("a {}\\\"\t");
        int checked = 0;
        for (int length = 1; length <= 4; ++length) {
            // Becomes 7 to the power of length: 7, 49, 343 and 2401 words for lengths 1 to 4.
            int combinations = 1;
            for (int i = 0; i < length; ++i)
                combinations *= int(alphabet.size());
            for (int n = 0; n < combinations; ++n) {
                QString word;
                // Reads n as a number in base 7, lowest digit first, and uses each digit as an
                // index into the alphabet. For length 2 and n = 15 the digits are 1 and 2, which
                // gives a blank followed by an opening brace. Running n through all combinations
                // therefore builds each word once.
                for (int i = 0, rest = n; i < length; ++i, rest /= int(alphabet.size()))
                    word += alphabet.at(rest % alphabet.size());
                // The word stands at the start and at the end with a plain x between. This shows
                // that it neither swallows the separator and its neighbour nor depends on
                // something following it.
                const QStringList words{word, QStringLiteral("x"), word};
                const std::optional<QStringList> back = splitToolkitList(::toToolkitList(words));
                // back is tested before it is dereferenced, since splitting returns an empty
                // optional for text that is no list. The message prints the word and its encoded
                // form, because 2800 cases share this one check.
                QVERIFY2(back && *back == words,
                         qPrintable(QStringLiteral("[%1] -> %2").arg(word, ::toToolkitList(words))));
                ++checked;
            }
        }
        // Guards against a loop that silently runs too few times; the sum is 2800.
        QCOMPARE(checked, 7 + 49 + 343 + 2401);
    }

    // path is the expected conversion and isUri the expected answer of isFileUri. Values that are
    // no local file URI must come back from the conversion unchanged.
    void fileUriToPath_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("windowsRules");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isUri");

        // Three things happen under Windows rules: the slash before the drive letter goes, %20
        // becomes a blank, and the remaining slashes turn into backslashes.
        QTest::newRow("windows drive, escaped blank")
            << "file:///C:/Daten/a%20b.pdf" << true << "C:\\Daten\\a b.pdf" << true;
        QTest::newRow("windows without drive keeps the leading slash")
            << "file:///Daten/x.txt" << true << "\\Daten\\x.txt" << true;
        QTest::newRow("linux") << "file:///home/user/a.pdf" << false << "/home/user/a.pdf" << true;
        // Without Windows rules "C:" is just a folder name, so the slash in front belongs to the
        // path and has to stay.
        QTest::newRow("linux keeps a drive-like start") << "file:///C:/x.pdf" << false << "/C:/x.pdf" << true;
        QTest::newRow("scheme in capitals, escaped blank")
            << "FILE:///home/user/a%20b.pdf" << false << "/home/user/a b.pdf" << true;
        QTest::newRow("literal blank")
            << "file:///home/user/a b.pdf" << false << "/home/user/a b.pdf" << true;
        // %C3%BC are the two UTF-8 bytes of one letter and must be decoded together. %25 becomes a
        // percent sign that is then left alone, so decoding happens only once.
        QTest::newRow("escaped UTF-8") << "file:///home/user/M%C3%BCller%25.txt" << false
                                       << QString::fromUtf8("/home/user/Müller%.txt") << true;
        QTest::newRow("localhost host")
            << "file://localhost/home/user/a.pdf" << false << "/home/user/a.pdf" << true;
        QTest::newRow("localhost host, windows")
            << "file://localhost/D:/Ablage/b.docx" << true << "D:\\Ablage\\b.docx" << true;
        // A URI naming a host other than localhost is returned untouched even under Windows rules,
        // and isFileUri says false for it. Both functions have to agree on this.
        QTest::newRow("other host is no local file")
            << "file://server/share/a.pdf" << true << "file://server/share/a.pdf" << false;
        // Without the file scheme, %20 is a legal part of a file name; decoding it would point to
        // a different file.
        QTest::newRow("plain path unchanged")
            << "/home/user/a%20b.pdf" << false << "/home/user/a%20b.pdf" << false;
        QTest::newRow("web address unchanged")
            << "https://x.de/a%20b" << false << "https://x.de/a%20b" << false;
    }
    void fileUriToPath() {
        QFETCH(QString, value);
        QFETCH(bool, windowsRules);
        QFETCH(QString, path);
        QFETCH(bool, isUri);
        QCOMPARE(::fileUriToPath(value, windowsRules), path);
        // isFileUri gets no windowsRules argument: whether a value counts as a local file URI does
        // not depend on the system, only its conversion to a path does.
        QCOMPARE(isFileUri(value), isUri);
    }

    // Names that cannot be resolved must stay in the text literally, so that a file whose name
    // contains a dollar or percent sign is still found.
    void expandUserAndVariables_data() {
        QTest::addColumn<bool>("windowsRules");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expanded");

        QTest::newRow("tilde") << false << "~/Bericht.pdf"
                               << "/home/anna/Bericht.pdf";
        QTest::newRow("tilde alone") << false << "~"
                                     << "/home/anna";
        // Only a tilde that stands alone or is followed by a separator means the home folder. ~bob
        // is left as it is.
        QTest::newRow("tilde of another user stays") << false << "~bob/x"
                                                     << "~bob/x";
        QTest::newRow("tilde inside stays") << false << "a/~/x"
                                            << "a/~/x";
        QTest::newRow("dollar and braces") << false << "$DOCS/${SUB}/x"
                                           << "/srv/docs/Ablage/x";
        QTest::newRow("unknown variable stays") << false << "$NOPE/${NOPE}/x"
                                                << "$NOPE/${NOPE}/x";
        QTest::newRow("percent is literal outside windows") << false << "%DOCS%/x"
                                                            << "%DOCS%/x";
        QTest::newRow("windows percent") << true << "%USERPROFILE%\\Dokumente"
                                         << "C:\\Users\\anna\\Dokumente";
        QTest::newRow("windows tilde with backslash") << true << "~\\Desktop\\a.pdf"
                                                      << "C:\\Users\\anna\\Desktop\\a.pdf";
        // The unknown name keeps both of its percent signs, and its closing sign must not be read
        // as the start of another name. Only then is %SUB% still recognised and replaced by
        // Ablage.
        QTest::newRow("windows unknown percent stays, next one expands") << true << "%NOPE%%SUB%"
                                                                         << "%NOPE%Ablage";
        // There is no second percent sign, so no name can be formed and the text stays whole.
        QTest::newRow("windows lone percent") << true << "50% Rabatt"
                                              << "50% Rabatt";
    }
    void expandUserAndVariables() {
        QFETCH(bool, windowsRules);
        QFETCH(QString, value);
        QFETCH(QString, expanded);
        FakePlatform platform;
        platform.windows = windowsRules;
        // Both home folders end in a separator on purpose. "~/Bericht.pdf" must not get a doubled
        // slash, and "~" alone must give "/home/anna" without a trailing one.
        platform.home = windowsRules ? "C:\\Users\\anna\\" : "/home/anna/";
        platform.env = {{"DOCS", "/srv/docs"}, {"SUB", "Ablage"}, {"USERPROFILE", "C:\\Users\\anna"}};
        QCOMPARE(::expandUserAndVariables(value, platform), expanded);
    }

    void extractBrowserUrl_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("url"); // empty: nothing found

        QTest::newRow("plain address") << "https://example.com/page"
                                       << "https://example.com/page";
        // An address list without a blank anywhere is still a list: its first line counts.
        QTest::newRow("two lines, no blank") << "https://a.example/x\nhttps://b.example/y"
                                             << "https://a.example/x";
        QTest::newRow("two bare lines") << "a.example/x\r\nb.example/y"
                                        << "https://a.example/x";
        // The braces are peeled off and the blank inside stays, so a wrapped address is taken
        // whole and not cut at the first blank as in prose.
        QTest::newRow("wrapped in braces") << "{https://example.com/a b}"
                                           << "https://example.com/a b";
        // Blanks, single quotes and double quotes are stripped in layers until the bare address is
        // left.
        QTest::newRow("quotes and blanks") << "  '\"https://example.com\"'  "
                                           << "https://example.com";
        QTest::newRow("without scheme") << "example.com/page"
                                        << "https://example.com/page";
        QTest::newRow("capital scheme kept") << "HTTPS://EXAMPLE.COM/X"
                                             << "HTTPS://EXAMPLE.COM/X";
        // Lines starting with # are comments in an address list. The second one contains an
        // address itself and must still be passed over in favour of the first real line.
        QTest::newRow("uri list with comments")
            << "# Beispiel Seite\r\n#https://comment.example/\r\nhttps://a.example/x\r\nhttps://b.example/"
            << "https://a.example/x";
        QTest::newRow("title line that is no address, then the address")
            << "Beispiel Seite\nhttps://a.example/x"
            << "https://a.example/x";
        QTest::newRow("html anchor with blanks around")
            << "  <a href=\"https://example.com/pfad?x=1&y=2\">Beispiel Seite</a>  "
            << "https://example.com/pfad?x=1&y=2";
        // The markup starts with a meta tag without a link, so looking only at the first tag would
        // find nothing. The address comes from the href of the anchor on the next line.
        QTest::newRow("html with meta first")
            << "<meta http-equiv=\"content-type\" content=\"text/html\">\n<a href=\"http://x.example/\">x</a>"
            << "http://x.example/";
        // The run starting at https ends with ").;,". These characters belong to the sentence and
        // are cut off one after another until the a remains.
        QTest::newRow("prose, trailing punctuation removed") << "Siehe (https://example.com/a).;,"
                                                             << "https://example.com/a";
        // A brace ends the run in the middle of the text, so {1} and the tag after it do not
        // become part of the address.
        QTest::newRow("run ends before braces and angle brackets") << "Link: https://example.com/q{1}<br>"
                                                                   << "https://example.com/q";
        QTest::newRow("file URI is no address") << "file:///home/anna/Bericht.pdf"
                                                << "";
        QTest::newRow("list of file URIs is no address")
            << "file:///home/anna/a.pdf\r\nfile:///home/anna/b%20c.pdf"
            << "";
        QTest::newRow("prose with a lone surrogate")
            << QChar(0xDC00) + QStringLiteral(" Siehe https://example.com/a.") << "https://example.com/a";
        QTest::newRow("lines with a lone surrogate")
            << QStringLiteral("Titel ") + QChar(0xD800) + QStringLiteral("\nhttps://a.example/x")
            << "https://a.example/x";
        QTest::newRow("no address") << "kein Link hier"
                                    << "";
        // Contrast this with the address list above: when the comment line is all there is, the
        // address in it is still found.
        QTest::newRow("only a comment line") << "# https://x.example"
                                             << "https://x.example";
        QTest::newRow("blank") << "  \n "
                               << "";
        QTest::newRow("null") << QString() << "";
    }
    void extractBrowserUrl() {
        QFETCH(QString, data);
        QFETCH(QString, url);
        FakePlatform platform;
        platform.home = m_root;
        const std::optional<QString> found = extract_browser_url_from_drop(data, platform);
        // An empty optional is mapped to an empty string for the comparison. The next line then
        // tells "nothing found" apart from an optional that holds an empty address.
        QCOMPARE(found.value_or(QString()), url);
        QCOMPARE(found.has_value(), !url.isEmpty());
    }

    // A file manager delivers absolute paths with "/", which is_probable_url alone takes for
    // addresses; an existing path must never become a website.
    void existingPathIsNoWebAddress_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("webAddress");
        QTest::newRow("existing file") << "@DIR@/Bericht.pdf" << false;
        QTest::newRow("existing folder") << "@DIR@/Projekte" << false;
        QTest::newRow("existing through tilde") << "~/Bericht.pdf" << false;
        QTest::newRow("existing through variable") << "$ABLAGE/Bericht.pdf" << false;
        // An absolute path stays a path after its file vanished; a relative one may be an address.
        QTest::newRow("missing absolute file") << "@DIR@/Fehlt.pdf" << false;
        // The tilde is expanded before the decision. The text then starts at the home folder and
        // is judged as an absolute path, although the file does not exist.
        QTest::newRow("missing home file") << "~/Fehlt.pdf" << false;
        QTest::newRow("file URI of an existing file") << "file://@DIR@/Bericht.pdf" << false;
        QTest::newRow("file URI of a missing file") << "file://@DIR@/Fehlt.pdf" << false;
        QTest::newRow("relative address-like text") << "example.com/page" << true;
        // An explicit web scheme settles the matter, whatever might exist on disk under a similar
        // name.
        QTest::newRow("explicit scheme even if a file") << "https://example.com" << true;
        QTest::newRow("blank inside") << "ab c.de" << false;
    }
    void existingPathIsNoWebAddress() {
        QFETCH(QString, value);
        QFETCH(bool, webAddress);
        FakePlatform platform;
        platform.home = m_root;
        platform.env = {{"ABLAGE", m_root}};
        const QString text = placed(value, m_root);
        QCOMPARE(isDropWebAddress(text, platform), webAddress);
        // What is no web address must not come out of the extraction either, or a dropped path
        // would still end up as a website. For rows expecting true, only the first check applies.
        if (!webAddress)
            QVERIFY(!extract_browser_url_from_drop(text, platform).has_value());
    }

    void entryTypeForPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windowsRules");
        QTest::addColumn<QString>("type");
        QTest::newRow("capital exe") << "/x/SETUP.EXE" << false << "program";
        QTest::newRow("shell script") << "run.sh" << false << "program";
        QTest::newRow("command") << "Start.Command" << false << "program";
        QTest::newRow("app bundle") << "/Applications/Rechner.app" << false << "program";
        QTest::newRow("no suffix") << "/x/readme" << false << "file";
        // Only the text after the last dot decides, so "exe" in the middle does not make a program
        // of a PDF.
        QTest::newRow("last suffix counts") << "setup.exe.pdf" << false << "file";
        // A name that starts with its only dot has no suffix: .exe is the whole name here.
        QTest::newRow("leading dot only") << "/x/.exe" << false << "file";
        // With Windows rules the backslash separates folders, so ".exe" belongs to the folder
        // Tools.exe. Without splitting there, the dot in the folder name would be mistaken for the
        // start of a suffix.
        QTest::newRow("windows separators") << "C:\\Tools.exe\\liesmich" << true << "file";
        QTest::newRow("windows program") << "C:\\Tools\\install.msi" << true << "program";
    }
    void entryTypeForPath() {
        QFETCH(QString, path);
        QFETCH(bool, windowsRules);
        QFETCH(QString, type);
        QCOMPARE(::entryTypeForPath(path, windowsRules), type);
    }

    // An empty type means that no entry may be built. In name and path the rows state the finished
    // values; @DIR@ is filled in for both the dropped value and the expected path.
    void buildEntryFromDrop_data() {
        QTest::addColumn<bool>("windowsRules");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("type"); // empty: no entry
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");

        QTest::newRow("address without scheme") << false << "  example.com/page "
                                                << "website"
                                                << "example.com"
                                                << "https://example.com/page";
        QTest::newRow("address with www and port") << false << "https://www.example.com:8443/x"
                                                   << "website"
                                                   << "example.com"
                                                   << "https://www.example.com:8443/x";
        QTest::newRow("existing file") << false << "@DIR@/Bericht.pdf"
                                       << "file"
                                       << "Bericht"
                                       << "@DIR@/Bericht.pdf";
        // The trailing slash is removed first; otherwise the last part of the path, which becomes
        // the name, would be empty. A folder gets the type "file".
        QTest::newRow("existing folder in place") << false << "@DIR@/Projekte/"
                                                  << "file"
                                                  << "Projekte"
                                                  << "@DIR@/Projekte";
        QTest::newRow("existing program") << false << "@DIR@/SETUP.EXE"
                                          << "program"
                                          << "SETUP"
                                          << "@DIR@/SETUP.EXE";
        QTest::newRow("blanks in the path") << false << "@DIR@/Mit Blank/Plan 2024.xlsx"
                                            << "file"
                                            << "Plan 2024"
                                            << "@DIR@/Mit Blank/Plan 2024.xlsx";
        QTest::newRow("tilde") << false << "~/Bericht.pdf"
                               << "file"
                               << "Bericht"
                               << "@DIR@/Bericht.pdf";
        // The variable is expanded and "Projekte/.." cancels out, so the stored path does not
        // depend on variables or on the way it was written.
        QTest::newRow("variable and dot-dot made absolute") << false << "${ABLAGE}/Projekte/../Bericht.pdf"
                                                            << "file"
                                                            << "Bericht"
                                                            << "@DIR@/Bericht.pdf";
        QTest::newRow("file URI, escaped blanks") << false << "file://@DIR@/Mit%20Blank/Plan%202024.xlsx"
                                                  << "file"
                                                  << "Plan 2024"
                                                  << "@DIR@/Mit Blank/Plan 2024.xlsx";
        // Decoding succeeds but the file is not there, so nothing is built, and the URI must not
        // be taken for a web address instead.
        QTest::newRow("file URI of a missing file gives nothing") << false << "file://@DIR@/Fehlt.pdf"
                                                                  << ""
                                                                  << ""
                                                                  << "";
        QTest::newRow("text that is neither") << false << "irgendein Text"
                                              << ""
                                              << ""
                                              << "";
        QTest::newRow("word without dot") << false << "readme"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("blank") << false << "   "
                               << ""
                               << ""
                               << "";
        // With Windows rules a path starting with a drive letter is accepted by its form alone.
        // The file need not exist, unlike in the rows above.
        QTest::newRow("windows drive program, not existing") << true << "C:\\Daten\\Tool.exe"
                                                             << "program"
                                                             << "Tool"
                                                             << "C:\\Daten\\Tool.exe";
        QTest::newRow("windows drive with blank") << true << "D:\\Neuer Ordner\\a b.pdf"
                                                  << "file"
                                                  << "a b"
                                                  << "D:\\Neuer Ordner\\a b.pdf";
        QTest::newRow("windows network path") << true << "\\\\server\\freigabe\\Bericht.pdf"
                                              << "file"
                                              << "Bericht"
                                              << "\\\\server\\freigabe\\Bericht.pdf";
        // A share root has no last part that could serve as a name, so the whole path is used. Its
        // trailing backslash stays.
        QTest::newRow("windows share root named by its path") << true << "\\\\server\\freigabe\\"
                                                              << "file"
                                                              << "\\\\server\\freigabe\\"
                                                              << "\\\\server\\freigabe\\";
        QTest::newRow("windows leading backslash before drive removed") << true << "\\C:\\Daten\\a.pdf"
                                                                        << "file"
                                                                        << "a"
                                                                        << "C:\\Daten\\a.pdf";
        QTest::newRow("windows file URI of a drive path") << true << "file:///C:/Daten/a%20b.pdf"
                                                          << "file"
                                                          << "a b"
                                                          << "C:\\Daten\\a b.pdf";
        QTest::newRow("windows variable expanded") << true << "%USERPROFILE%\\Dokumente\\Plan.xlsx"
                                                   << "file"
                                                   << "Plan"
                                                   << "C:\\Users\\anna\\Dokumente\\Plan.xlsx";
        QTest::newRow("windows tilde") << true << "~\\Desktop\\start.bat"
                                       << "program"
                                       << "start"
                                       << "C:\\Users\\anna\\Desktop\\start.bat";
        // The name as the next start reads it: a blank name would come back as "Ohne Name".
        QTest::newRow("windows share file with a blank name") << true << "\\\\srv\\share\\ .pdf"
                                                              << "file"
                                                              << "Ohne Name"
                                                              << "\\\\srv\\share\\ .pdf";
        // The unknown variable stays in the text, which then starts neither with a drive nor with
        // a share and is rejected.
        QTest::newRow("windows unknown variable gives nothing") << true << "%NOPE%\\x y.pdf"
                                                                << ""
                                                                << ""
                                                                << "";
        QTest::newRow("windows relative path gives nothing") << true << "Ordner\\x y.pdf"
                                                             << ""
                                                             << ""
                                                             << "";
    }
    void buildEntryFromDrop() {
        QFETCH(bool, windowsRules);
        QFETCH(QString, value);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, path);
        FakePlatform platform;
        platform.windows = windowsRules;
        platform.home = windowsRules ? "C:\\Users\\anna" : m_root;
        platform.env = {{"ABLAGE", m_root}, {"USERPROFILE", "C:\\Users\\anna"}};

        const std::optional<Json> entry = build_entry_from_drop(placed(value, m_root), platform);
        // Whether an entry exists is checked first. The early return after it ends the rows that
        // expect nothing and protects the dereference of entry further down.
        QCOMPARE(entry.has_value(), !type.isEmpty());
        if (!entry)
            return;
        // Rows write existing paths with "/", while an entry holds the separators of the system
        // the test runs on, so the expected path is converted too.
        const Json expected = {{"type", type.toStdString()},
                               {"name", name.toStdString()},
                               {"path", QDir::toNativeSeparators(placed(path, m_root)).toStdString()}};
        // Comparing the dumped text covers the complete object: an additional key in the entry
        // would fail as well, and both versions are printed.
        QCOMPARE(QString::fromStdString(entry->dump()), QString::fromStdString(expected.dump()));
    }

    // Fixes the log format: type, name and path in this order, each value in double quotes and
    // separated by one blank.
    void entryLogText() {
        const Json entry = {{"type", "file"}, {"name", "Bericht"}, {"path", "/a/Bericht.pdf"}};
        QCOMPARE(::entryLogText(entry), QString("type=\"file\" name=\"Bericht\" path=\"/a/Bericht.pdf\""));
    }
};

// Creates only a core application, so these tests run without a display. The generated moc file
// has to be included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestDropParsing)
#include "test_drop_parsing.moc"
