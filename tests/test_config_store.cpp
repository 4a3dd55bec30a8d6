// SPDX-License-Identifier: MIT
#include "core/config_store.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "support/capture_stdout.h"
#include "support/fake_platform.h"
#include "support/file_size_limit.h"
#include "support/slow_secret_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// TEST_FIXTURES_DIR is joined to "/config/" while compiling, so the build must define it as a
// string literal, without a slash at its end.
QString fixture(const QString& name) {
    return QStringLiteral(TEST_FIXTURES_DIR "/config/") + name;
}

// A file that cannot be opened gives a marker text, not empty bytes. Without that difference the
// empty file row of brokenFileIsKeptAside would also match a kept file that does not exist.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<fehlt>";
    return file.readAll();
}

// True only if the file opened and took every byte. Older content is cut off first, and the file
// is closed on return, so the store under test can open it right away.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Throws on invalid JSON, so it is meant for texts known to be valid. Input that may be broken
// goes through parseConfigText or the library call that does not throw.
Json parse(const QByteArray& text) {
    return Json::parse(text.constData(), text.constData() + text.size());
}

// Compact text of a value: compares order as well as content and reads well in a failure.
QString text(const Json& value) {
    return QString::fromStdString(value.dump());
}

// Keys in the order the document holds them, which is what the key order tests compare. For a list
// the library gives the indexes as keys: "0", "1" and so on.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

// The value types of a document, numbers told apart by kind (signed, unsigned, floating point).
QString kinds(const Json& value) {
    // Calls itself for nested values, writing the library's type number and, for a list or object,
    // its items in brackets. {"a": [1, -1]} becomes 1(a:2(0:6,1:5,),): object, list, unsigned,
    // signed. Needed next to text(), since a signed and an unsigned 1 print alike.
    QString result = QString::number(int(value.type()));
    if (value.is_structured()) {
        result += '(';
        for (const auto& item : value.items())
            result += QString::fromStdString(item.key()) + ':' + kinds(item.value()) + ',';
        result += ')';
    }
    return result;
}

// A literal with the NUL bytes it holds, without the one that ends it.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    // N counts the closing NUL, hence N - 1. Passing the length matters: from a plain pointer
    // QByteArray would stop at the first NUL, so bytes("a\0b") would hold one byte instead of
    // three.
    return QByteArray(text, N - 1);
}

// The time put into the name of a kept broken file; brokenFileIsKeptAside expects it there as
// 20240305-070809.
const QDateTime kFixedTime(QDate(2024, 3, 5), QTime(7, 8, 9));

} // namespace

// Tests for reading, normalising and saving the configuration and for where the NOTAM key is kept.
// Qt Test finds the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending runs once for each row. There are no data members; tests that touch the disk
// build their own temporary folder and credential store, so one test leaves no files or keys for
// the next.
class TestConfigStore : public QObject {
    Q_OBJECT

private slots:
    void defaultDocument();
    void defaultCopiesAreIndependent();

    void normalize_data();
    void normalize();
    void normalizeKeepsKeyOrder_data();
    void normalizeKeepsKeyOrder();
    void normalizeWholeFiles_data();
    void normalizeWholeFiles();
    void wideObjectsLoadWhole();

    void parserAgreesWithLibrary_data();
    void parserAgreesWithLibrary();

    void saveWritesExactText();
    void saveThenLoadGivesSameDocument_data();
    void saveThenLoadGivesSameDocument();

    void missingFileGivesDefaults();
    void nameChosenOnFirstRunSurvivesRestart();
    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();

    void notamKeyInOldFileMovesToStore();
    void notamKeyStaysInFileUntilStoreTakesIt_data();
    void notamKeyStaysInFileUntilStoreTakesIt();
    void notamKeyNeverReachesFile();
    void emptyNotamKeyRemovesStoreEntry();

    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

    void notamEnvironment();
    void notamGetters_data();
    void notamGetters();
};

void TestConfigStore::defaultDocument() {
    // The full default text, with indentation by four blanks, key order and no line break at the
    // end. A new or moved default must be changed here and also in the rows that list whole
    // settings: "name reset without flag" and "settings: present first, then the missing
    // defaults".
    const QByteArray expected = R"({
    "tabs": {
        "Start": []
    },
    "webcams": [],
    "vpn_profiles": [],
    "settings": {
        "header_color": "#DDE3EA",
        "dashboard_name": "",
        "logo_path": "",
        "manual_location": null,
        "notam_api_url": "",
        "notam_api_key": "",
        "notam_api_key_header": "Authorization",
        "openvpn_path": "",
        "openvpn_gui_path": "",
        "startup_tab_mode": "last",
        "startup_tab": "Start",
        "last_active_tab": "Start",
        "tab_view_modes": {},
        "tab_colors": {
            "Start": "#2563EB"
        }
    }
})";
    QCOMPARE(serialize_config(DEFAULT_CONFIG()), expected);
    QCOMPARE(serialize_config(deep_copy_default()), expected);
    // The flag says that the one-time name reset has already run, so it has to come from
    // normalisation and not from the defaults. The name reset rows of normalize_data show it being
    // added.
    QVERIFY(!DEFAULT_CONFIG()["settings"].contains("dashboard_name_v21_migrated"));
}

void TestConfigStore::defaultCopiesAreIndependent() {
    Json first = deep_copy_default();
    Json second = deep_copy_default();
    // Changes are made below the top level and in both copies, each in a different section. A copy
    // sharing its nested values would pass a look at the top level and fail here.
    first["tabs"]["Start"].push_back("https://a.example");
    first["settings"]["tab_colors"]["Start"] = "#000000";
    second["webcams"].push_back({{"name", "x"}, {"url", "https://x.example"}});
    QCOMPARE(text(second["tabs"]["Start"]), QStringLiteral("[]"));
    QCOMPARE(text(second["settings"]["tab_colors"]), QStringLiteral(R"({"Start":"#2563EB"})"));
    QCOMPARE(text(first["webcams"]), QStringLiteral("[]"));
    // The defaults are asked for again after the changes, so a copy that still reached into them
    // would be noticed.
    QCOMPARE(text(DEFAULT_CONFIG()["tabs"]), QStringLiteral(R"({"Start":[]})"));
    QCOMPARE(text(DEFAULT_CONFIG()["webcams"]), QStringLiteral("[]"));
    QCOMPARE(text(DEFAULT_CONFIG()["settings"]["tab_colors"]), QStringLiteral(R"({"Start":"#2563EB"})"));
}

// Each row holds a whole input document, the path rules, a JSON pointer and the value expected at
// that place. Only that place is compared, so a row need not list the sections and defaults that
// normalisation adds around it.
void TestConfigStore::normalize_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("windowsRules");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QByteArray>("expected");

    // Keeps the rows short. The path rules come last and default to false because a single row,
    // the Windows path one, turns them on.
    const auto row = [](const char* name, const QByteArray& input, const char* pointer,
                        const QByteArray& expected, bool windowsRules = false) {
        QTest::newRow(name) << input << windowsRules << QString::fromUtf8(pointer) << expected;
    };

    // Sections and tabs
    row("tabs not an object", R"({"tabs": ["a"]})", "/tabs", R"({"Start": []})");
    row("tabs empty", R"({"tabs": {}})", "/tabs", R"({"Start": []})");
    // The webcam tab is not kept among the stored tabs. As nothing else is left here, the result
    // falls back to the Start tab, just as for an empty object.
    row("only the webcam tab", R"({"tabs": {"📷 Webcams": ["https://cam.example"]}})", "/tabs",
        R"({"Start": []})");
    // The name is compared with the webcam tab after trimming, so blanks around it do not let it
    // through. A remains, hence no Start tab is added.
    row("webcam tab name with blanks", R"({"tabs": {" 📷 Webcams ": [], "A": []}})", "/tabs", R"({"A": []})");
    row("blank tab name dropped", R"({"tabs": {" \t ": [], " A ": []}})", "/tabs", R"({"A": []})");
    row("tab value not a list", R"({"tabs": {"A": "x", "B": {"path": "/p"}}})", "/tabs",
        R"({"A": [], "B": []})");
    // " A " trims to "A", which already exists. The later entries replace the earlier ones, but
    // the tab stays where "A" first stood, so the order is A, B and the only file left is
    // zuletzt.txt.
    row("names trimming alike: first place, last entries",
        R"({"tabs": {"A": ["/a/erst.txt"], "B": [], " A ": ["/a/zuletzt.txt"]}})", "/tabs",
        R"({"A": [{"type": "file", "name": "zuletzt", "path": "/a/zuletzt.txt"}], "B": []})");
    row("tab names are case-sensitive", R"({"tabs": {"a": [], "A": []}})", "/tabs", R"({"a": [], "A": []})");
    // Reading UTF-8 drops a leading byte order mark, so a name never keeps one in front.
    row("byte order mark in front of a name dropped",
        R"({"tabs": {"\ufeffA": [], " \ufeff B": [], "C\ufeff": []}})", "/tabs",
        R"({"A": [], "B": [], "C\ufeff": []})");

    // Entry objects
    row("entry rebuilt in key order, unknown keys dropped",
        R"({"tabs": {"A": [{"path": " /x/y.txt ", "icon": "i.png", "name": " Y ", "type": " file "}]}})",
        "/tabs/A", R"([{"type": "file", "name": "Y", "path": "/x/y.txt"}])");
    row("entry type missing or empty",
        R"({"tabs": {"A": [{"name": "a", "path": "/a"}, {"type": "", "name": "b", "path": "/b"}, {"type": null, "name": "c", "path": "/c"}]}})",
        "/tabs/A",
        R"([{"type": "file", "name": "a", "path": "/a"}, {"type": "file", "name": "b", "path": "/b"}, {"type": "file", "name": "c", "path": "/c"}])");
    // A missing name is replaced by a placeholder and the entry survives. A missing path, in the
    // next row but one's neighbour below, costs the whole entry, since there would be nothing to
    // open.
    row("entry name missing or blank",
        R"({"tabs": {"A": [{"type": "file", "path": "/a"}, {"type": "file", "name": "  ", "path": "/b"}]}})",
        "/tabs/A",
        R"([{"type": "file", "name": "Ohne Name", "path": "/a"}, {"type": "file", "name": "Ohne Name", "path": "/b"}])");
    row("entry without path or with blank path dropped",
        R"({"tabs": {"A": [{"type": "file", "name": "a"}, {"type": "website", "name": "b", "path": " \n "}, {"type": "file", "name": "c", "path": null}]}})",
        "/tabs/A", "[]");
    row("other entry types kept", R"({"tabs": {"A": [{"type": "ordner", "name": "a", "path": "/a"}]}})",
        "/tabs/A", R"([{"type": "ordner", "name": "a", "path": "/a"}])");
    // Numbers in an entry's fields are turned into text instead of being treated as missing: 2024
    // becomes "2024" and the path 7 becomes "7".
    row("non-text fields as text", R"({"tabs": {"A": [{"type": "file", "name": 2024, "path": 7}]}})",
        "/tabs/A", R"([{"type": "file", "name": "2024", "path": "7"}])");
    // Only objects and non-blank texts can become entries. The list ["/x"] is dropped whole; its
    // inner text is not picked out.
    row("numbers, lists and null items dropped", R"({"tabs": {"A": [1, 2.5, null, true, ["/x"], "  "]}})",
        "/tabs/A", "[]");

    // Text items
    row("text item web address",
        R"({"tabs": {"A": ["https://www.tagesschau.de/inland", " HTTP://user:pw@www.Shop.de:8080/?q#f "]}})",
        "/tabs/A",
        R"([{"type": "website", "name": "tagesschau.de", "path": "https://www.tagesschau.de/inland"},
            {"type": "website", "name": "Shop.de", "path": "HTTP://user:pw@www.Shop.de:8080/?q#f"}])");
    row("text item host www. in capitals kept", R"({"tabs": {"A": ["https://WWW.Amt.de"]}})", "/tabs/A",
        R"([{"type": "website", "name": "WWW.Amt.de", "path": "https://WWW.Amt.de"}])");
    row("text item address without host", R"({"tabs": {"A": ["https://", "http://:8080/x"]}})", "/tabs/A",
        R"([{"type": "website", "name": "Ohne Name", "path": "https://"},
            {"type": "website", "name": "Ohne Name", "path": "http://:8080/x"}])");
    // Only the last suffix is cut, so Jahr.2023.final.pdf becomes Jahr.2023.final. A dot at the
    // very start does not begin a suffix, which keeps .profile whole.
    row("text item file path",
        R"({"tabs": {"A": ["/home/jörg/Berichte/Jahr.2023.final.pdf", "/home/jörg/.profile", "ohne_endung"]}})",
        "/tabs/A",
        R"([{"type": "file", "name": "Jahr.2023.final", "path": "/home/jörg/Berichte/Jahr.2023.final.pdf"},
            {"type": "file", "name": ".profile", "path": "/home/jörg/.profile"},
            {"type": "file", "name": "ohne_endung", "path": "ohne_endung"}])");
    row("text item address without scheme is a file", R"({"tabs": {"A": ["www.example.com"]}})", "/tabs/A",
        R"([{"type": "file", "name": "www.example", "path": "www.example.com"}])");
    // This row and the next have the same input and differ only in the path rules. Without Windows
    // rules the backslash is an ordinary character, so the folders stay in the name; with them
    // only Plan remains.
    row("text item Windows path elsewhere", R"({"tabs": {"A": ["C:\\Daten\\Plan.xlsx"]}})", "/tabs/A",
        R"([{"type": "file", "name": "C:\\Daten\\Plan", "path": "C:\\Daten\\Plan.xlsx"}])");
    row("text item Windows path on Windows", R"({"tabs": {"A": ["C:\\Daten\\Plan.xlsx"]}})", "/tabs/A",
        R"([{"type": "file", "name": "Plan", "path": "C:\\Daten\\Plan.xlsx"}])", true);
    // Nothing follows the last slash, so there is no file name to use. The path itself is kept
    // with its slash.
    row("text item folder path without a file name", R"({"tabs": {"A": ["/srv/ablage/"]}})", "/tabs/A",
        R"([{"type": "file", "name": "Ohne Name", "path": "/srv/ablage/"}])");
    // The suffix is cut first and the rest trimmed afterwards. " .txt" leaves a single blank,
    // which trims to nothing and gives the placeholder; trimming first would have left ".txt", a
    // name kept whole like .profile. The path is trimmed only at its outer ends: "/d/ " becomes
    // "/d/", but "/d/ a.txt" keeps its inner blank.
    row("text item name trimmed",
        R"({"tabs": {"A": ["/d/ a.txt", "/d/\tBericht .pdf", "/d/ .txt", "/d/ "]}})", "/tabs/A",
        R"([{"type": "file", "name": "a", "path": "/d/ a.txt"}, {"type": "file", "name": "Bericht", "path": "/d/\tBericht .pdf"},
            {"type": "file", "name": "Ohne Name", "path": "/d/ .txt"}, {"type": "file", "name": "Ohne Name", "path": "/d/"}])");

    // Header colour
    row("header colour missing", R"({"settings": {}})", "/settings/header_color", R"("#DDE3EA")");
    row("header colour kept", R"({"settings": {"header_color": "#112233", "accent_color": "#445566"}})",
        "/settings/header_color", R"("#112233")");
    // A header colour that is present but empty, null, false or zero is replaced by accent_color
    // if there is one, else by the default. The rows down to 0.0 go through these cases.
    row("header colour empty, accent present",
        R"({"settings": {"header_color": "", "accent_color": "#445566"}})", "/settings/header_color",
        R"("#445566")");
    row("header colour empty, no accent", R"({"settings": {"header_color": ""}})", "/settings/header_color",
        R"("#DDE3EA")");
    row("header colour null", R"({"settings": {"header_color": null, "accent_color": "#445566"}})",
        "/settings/header_color", R"("#445566")");
    row("header colour false", R"({"settings": {"header_color": false}})", "/settings/header_color",
        R"("#DDE3EA")");
    row("header colour zero", R"({"settings": {"header_color": 0, "accent_color": "#445566"}})",
        "/settings/header_color", R"("#445566")");
    row("header colour 0.0", R"({"settings": {"header_color": 0.0}})", "/settings/header_color",
        R"("#DDE3EA")");
    // A missing key is not the same as an empty one: it is filled with the default colour, without
    // a look at accent_color.
    row("header colour missing ignores accent", R"({"settings": {"accent_color": "#445566"}})",
        "/settings/header_color", R"("#DDE3EA")");

    // Settings defaults and wrong types
    row("settings not an object", R"({"settings": "kaputt"})", "/settings/startup_tab_mode", R"("last")");
    // A list in place of the settings is discarded as a whole, and the settings are built anew,
    // including a colour for the Start tab.
    row("settings list becomes object", R"({"settings": [1, 2]})", "/settings/tab_colors",
        R"({"Start": "#2563EB"})");
    row("present settings kept",
        R"({"settings": {"startup_tab_mode": "fixed", "startup_tab": "Mail", "logo_path": "/l.png"}})",
        "/settings/startup_tab", R"("Mail")");
    row("manual location kept",
        R"({"settings": {"manual_location": {"city": "Köln", "lat": 50.94, "lon": 6.96}}})",
        "/settings/manual_location", R"({"city": "Köln", "lat": 50.94, "lon": 6.96})");
    // The inner object has b before a, so the row also shows that unknown values are neither
    // sorted nor rebuilt.
    row("unknown setting kept", R"({"settings": {"mein_wert": [1, {"b": 2, "a": 1}]}})",
        "/settings/mein_wert", R"([1, {"b": 2, "a": 1}])");
    // View modes are not matched against the tabs: this document has no tab named Weg, and its
    // entry stays all the same.
    row("view modes kept", R"({"settings": {"tab_view_modes": {"Start": "Große Symbole", "Weg": "Liste"}}})",
        "/settings/tab_view_modes", R"({"Start": "Große Symbole", "Weg": "Liste"})");
    row("view modes not an object", R"({"settings": {"tab_view_modes": "Liste"}})",
        "/settings/tab_view_modes", "{}");

    // Tab colours
    row("three tabs without colours", R"({"tabs": {"A": [], "B": [], "C": []}})", "/settings/tab_colors",
        R"({"A": "#2563EB", "B": "#0F766E", "C": "#7C3AED"})");
    // The palette has eight colours and the position is taken modulo eight, so the ninth tab, at
    // position 8, gets the first colour again.
    row("ninth tab wraps around",
        R"({"tabs": {"1": [], "2": [], "3": [], "4": [], "5": [], "6": [], "7": [], "8": [], "9": []}})",
        "/settings/tab_colors",
        R"({"1": "#2563EB", "2": "#0F766E", "3": "#7C3AED", "4": "#C2410C", "5": "#BE123C",
            "6": "#0369A1", "7": "#4D7C0F", "8": "#7E22CE", "9": "#2563EB"})");
    // Positions are counted after unusable tabs are gone. If the blank name still counted, A would
    // get the second colour instead of the first.
    row("colour by position after dropped tabs", R"({"tabs": {"  ": [], "A": [], "B": []}})",
        "/settings/tab_colors", R"({"A": "#2563EB", "B": "#0F766E"})");
    // Only A lacks a colour. It is appended behind the present ones but gets the colour of its own
    // tab position, the first. Presence alone decides: the empty text and the number 5 are not
    // replaced, and Alt stays although no such tab exists.
    row("present colours kept, even empty or odd, old tabs' kept",
        R"({"tabs": {"A": [], "B": [], "C": []}, "settings": {"tab_colors": {"Alt": "#101010", "B": "", "C": 5}}})",
        "/settings/tab_colors", R"({"Alt": "#101010", "B": "", "C": 5, "A": "#2563EB"})");
    row("tab colours not an object",
        R"({"tabs": {"A": [], "B": []}, "settings": {"tab_colors": ["#000000"]}})", "/settings/tab_colors",
        R"({"A": "#2563EB", "B": "#0F766E"})");

    // Webcams and VPN profiles
    row("webcams not a list", R"({"webcams": {"name": "a", "url": "https://a"}})", "/webcams", "[]");
    row("webcams cleaned",
        R"({"webcams": [{"url": " cam.example/live ", "name": " Hafen ", "id": 3}, {"name": "Ohne Adresse"},
                        {"name": " ", "url": "https://x"}, {"name": "Alpen", "url": "HTTPS://alpen.example"},
                        {"name": "Alt", "url": "ftp://alt.example"}, "https://nur.text", null]})",
        "/webcams",
        R"([{"name": "Hafen", "url": "https://cam.example/live"}, {"name": "Alpen", "url": "HTTPS://alpen.example"},
            {"name": "Alt", "url": "https://ftp://alt.example"}])");
    row("vpn profiles not a list", R"({"vpn_profiles": "buero.ovpn"})", "/vpn_profiles", "[]");
    // The same pattern as for webcams: both fields trimmed and required, unknown keys dropped,
    // name before path. The path gets no prefix.
    row("vpn profiles cleaned",
        R"({"vpn_profiles": [{"path": " /etc/openvpn/büro.ovpn ", "name": " Büro ", "status": "up"},
                             {"name": "Ohne Pfad"}, {"name": "", "path": "/x.ovpn"}, ["/y.ovpn"]]})",
        "/vpn_profiles", R"([{"name": "Büro", "path": "/etc/openvpn/büro.ovpn"}])");

    // One-time name reset
    row("name reset without flag", R"({"settings": {"dashboard_name": "Leitstelle"}})", "/settings",
        R"({"dashboard_name": "", "header_color": "#DDE3EA", "logo_path": "", "manual_location": null,
            "notam_api_url": "", "notam_api_key": "", "notam_api_key_header": "Authorization", "openvpn_path": "",
            "openvpn_gui_path": "", "startup_tab_mode": "last", "startup_tab": "Start", "last_active_tab": "Start",
            "tab_view_modes": {}, "tab_colors": {"Start": "#2563EB"}, "dashboard_name_v21_migrated": true})");
    // The counterpart to the row above: with the flag set to true the name belongs to the user and
    // must survive each load.
    row("name kept with flag",
        R"({"settings": {"dashboard_name": "Leitstelle", "dashboard_name_v21_migrated": true}})",
        "/settings/dashboard_name", R"("Leitstelle")");
    // The value of the flag counts, not its presence; false still leads to the reset.
    row("name reset with flag false",
        R"({"settings": {"dashboard_name": "Leitstelle", "dashboard_name_v21_migrated": false}})",
        "/settings/dashboard_name", R"("")");
    // Whatever stood in the flag before, normalisation leaves the boolean true there and not the
    // old text.
    row("flag set by reset", R"({"settings": {"dashboard_name_v21_migrated": "ja"}})",
        "/settings/dashboard_name_v21_migrated", "true");

    // Unknown keys elsewhere
    row("unknown section kept", R"({"zusatz": {"z": 1, "a": [true, null, "ü"]}})", "/zusatz",
        R"({"z": 1, "a": [true, null, "ü"]})");
}

void TestConfigStore::normalize() {
    QFETCH(QByteArray, input);
    QFETCH(bool, windowsRules);
    QFETCH(QString, pointer);
    QFETCH(QByteArray, expected);
    // The rules are passed in explicitly, so the Windows rows give the same result on each
    // platform the tests run on.
    const Json result = normalize_config(parse(input), windowsRules);
    // The pointer must be known to exist before it is used: looking up a missing place in a
    // constant document is not allowed. The check also prints the whole result when the place is
    // absent.
    const Json::json_pointer at(pointer.toStdString());
    QVERIFY2(result.contains(at), qPrintable(text(result)));
    // Both sides are printed in compact form, so blanks and line breaks in a row's expected text
    // do not matter, while key order does.
    QCOMPARE(text(result[at]), text(parse(expected)));
}

void TestConfigStore::normalizeKeepsKeyOrder_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QStringList>("keys");

    // An empty pointer stands for the whole document, so this row compares the top-level keys.
    // Present sections keep the file's order, and the missing webcams and vpn_profiles follow in
    // the order of the defaults.
    QTest::newRow("missing sections appended in their order")
        << QByteArray(R"({"zusatz": 1, "settings": {}, "tabs": {"A": []}})") << QString()
        << QStringList{"zusatz", "settings", "tabs", "webcams", "vpn_profiles"};
    QTest::newRow("empty document") << QByteArray("{}") << QString()
                                    << QStringList{"tabs", "webcams", "vpn_profiles", "settings"};
    QTest::newRow("tabs in file order") << QByteArray(R"({"tabs": {"Z": [], "Ä": [], "A": [], "M": []}})")
                                        << QStringLiteral("/tabs") << QStringList{"Z", "Ä", "A", "M"};
    // Keys from the file come first in their own order, then the missing defaults in theirs.
    // dashboard_name is the exception: second among the defaults, it lands behind tab_colors here,
    // directly before the flag that goes with it.
    QTest::newRow("settings: present first, then the missing defaults")
        << QByteArray(R"({"settings": {"eigenes": 1, "startup_tab": "A", "header_color": "#010101"}})")
        << QStringLiteral("/settings")
        << QStringList{
               "eigenes",         "startup_tab",      "header_color",     "logo_path",
               "manual_location", "notam_api_url",    "notam_api_key",    "notam_api_key_header",
               "openvpn_path",    "openvpn_gui_path", "startup_tab_mode", "last_active_tab",
               "tab_view_modes",  "tab_colors",       "dashboard_name",   "dashboard_name_v21_migrated"};
    // C keeps its place at the front although it is the last tab; A and B are added behind it in
    // tab order.
    QTest::newRow("new tab colours after present ones")
        << QByteArray(
               R"({"tabs": {"A": [], "B": [], "C": []}, "settings": {"tab_colors": {"C": "#000000"}}})")
        << QStringLiteral("/settings/tab_colors") << QStringList{"C", "A", "B"};
    QTest::newRow("unknown nested keys untouched")
        << QByteArray(R"({"zusatz": {"b": 1, "a": 2, "c": {"z": 0, "y": 0}}})") << QStringLiteral("/zusatz")
        << QStringList{"b", "a", "c"};
}

void TestConfigStore::normalizeKeepsKeyOrder() {
    QFETCH(QByteArray, input);
    QFETCH(QString, pointer);
    QFETCH(QStringList, keys);
    const Json result = normalize_config(parse(input));
    QCOMPARE(keysOf(result[Json::json_pointer(pointer.toStdString())]), keys);
}

void TestConfigStore::normalizeWholeFiles_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong types in every section") << "wrong_types.json"
                                                  << "wrong_types.expected.json";
}

void TestConfigStore::normalizeWholeFiles() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    // The store gets a copy in the temporary folder, so the fixture itself cannot be changed by
    // the test.
    QVERIFY(QFile::copy(fixture(input), path));
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    const Json loaded = store.load_config();
    // The serialised bytes are compared, so indentation, key order and number format of the
    // expected file count as well as its values.
    QCOMPARE(serialize_config(loaded), readAll(fixture(expected)));
    // Wrong types inside a readable object are repaired in place. Only a file that cannot be read
    // as an object counts as broken and would be named here.
    QVERIFY(store.brokenFile().isEmpty());
}

void TestConfigStore::wideObjectsLoadWhole() {
    // One object with a great many keys, repeated names at the end: every tab arrives, in order.
    constexpr int kTabs = 100000;
    QByteArray source = R"({"tabs": {)";
    // Each tab ends with a comma, and the entry added after the loop completes the list. Searching
    // all earlier keys for each new one would take about 100000² / 2, five billion comparisons, so
    // at this size such a step shows up in the running time.
    for (int i = 0; i < kTabs; ++i)
        source += "\"Reiter " + QByteArray::number(i) + "\": [\"/d/" + QByteArray::number(i) + ".txt\"],";
    // Trims to "Reiter 5", a name already present. That is why the number of tabs stays kTabs and
    // tab 5 ends up with neu.txt alone, in its old place.
    source += R"(" Reiter 5 ": ["/d/neu.txt"]}, "settings": {"tab_colors": {}}})";
    const std::optional<Json> parsed = parseConfigText(source);
    QVERIFY(parsed);
    const Json result = normalize_config(*parsed);
    const Json& tabs = result["tabs"];
    QCOMPARE(int(tabs.size()), kTabs);
    QCOMPARE(QString::fromStdString(tabs.begin().key()), QStringLiteral("Reiter 0"));
    QCOMPARE(QString::fromStdString((--tabs.end()).key()), QStringLiteral("Reiter 99999"));
    QCOMPARE(text(tabs["Reiter 5"]), QStringLiteral(R"([{"type":"file","name":"neu","path":"/d/neu.txt"}])"));
    // 99999 modulo 8 is 7, so the last tab gets the eighth colour of the palette.
    QCOMPARE(text(result["settings"]["tab_colors"]["Reiter 99999"]), QStringLiteral(R"("#7E22CE")"));
    QCOMPARE(int(result["settings"]["tab_colors"].size()), kTabs);
}

void TestConfigStore::parserAgreesWithLibrary_data() {
    QTest::addColumn<QByteArray>("input");
    // Where the reader deliberately refuses what the library takes; empty: both agree.
    QTest::addColumn<QString>("refusedWhereLibraryTakesIt");

    QTest::newRow("nested") << QByteArray(R"( {"a": [1, {"b": null}, [], {}], "c": "d"} )") << QString();
    // The surrogate pair must be joined to one character, the camera. A NUL is allowed here
    // because it is written as an escape; a raw one in a text is refused further down.
    QTest::newRow("escapes") << QByteArray(R"({"s": "\"\\\/\b\f\n\r\t \u00e4 \u20AC \ud83d\udcf7 \u0000"})")
                             << QString();
    // The last three bytes are U+2028, a line separator. JSON allows it unescaped inside a text,
    // unlike the raw line break tested below.
    QTest::newRow("utf-8 as is") << QByteArray("{\"s\": \"Grüße 📷 \xe2\x80\xa8\"}") << QString();
    // Covers the borders between the number kinds. 18446744073709551615 is the largest unsigned
    // 64-bit value and -9223372036854775808 the smallest signed one; the two numbers just beyond
    // them have to become floating point, which kinds() checks.
    QTest::newRow("numbers")
        << QByteArray(
               R"({"n": [0, -0, 12, -12, 1.5, -0.25, 1e3, 1E-3, 2.5e+2, 18446744073709551615,
                             -9223372036854775808, 18446744073709551616, -9223372036854775809, 1.7976931348623157e308]})")
        << QString();
    // Here the reader must match the library on the value that wins and on the place the key
    // takes.
    QTest::newRow("duplicate keys") << QByteArray(R"({"a": 1, "b": 2, "a": {"x": 3}})") << QString();
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": 1}") << QString();
    QTest::newRow("white space everywhere") << QByteArray(" \t\r\n{ \"a\" : [ 1 , 2 ] } \n") << QString();
    // Valid JSON, yet not a configuration. The test counts it as not taken on the library's side
    // too, so both must say no.
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QString();
    QTest::newRow("text only") << QByteArray(R"("Konfiguration")") << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("truncated") << QByteArray(R"({"a": [1, 2)") << QString();
    QTest::newRow("trailing comma") << QByteArray(R"({"a": 1,})") << QString();
    QTest::newRow("trailing text") << QByteArray(R"({"a": 1} x)") << QString();
    QTest::newRow("two documents") << QByteArray(R"({"a": 1}{"b": 2})") << QString();
    QTest::newRow("single quotes") << QByteArray("{'a': 1}") << QString();
    QTest::newRow("comment") << QByteArray("{\"a\": 1 // Kommentar\n}") << QString();
    QTest::newRow("leading zero") << QByteArray(R"({"a": 01})") << QString();
    QTest::newRow("bare dot") << QByteArray(R"({"a": 1.})") << QString();
    QTest::newRow("plus sign") << QByteArray(R"({"a": +1})") << QString();
    QTest::newRow("NaN") << QByteArray(R"({"a": NaN})") << QString();
    QTest::newRow("capital literal") << QByteArray(R"({"a": True})") << QString();
    QTest::newRow("raw line break in text") << QByteArray("{\"a\": \"x\ny\"}") << QString();
    QTest::newRow("bad escape") << QByteArray(R"({"a": "\x41"})") << QString();
    QTest::newRow("lone high surrogate") << QByteArray(R"({"a": "\ud83d"})") << QString();
    QTest::newRow("lone low surrogate") << QByteArray(R"({"a": "\udcf7"})") << QString();
    QTest::newRow("latin-1 byte") << QByteArray("{\"a\": \"B\xfcro\"}") << QString();
    // The bytes C0 AF spell a slash in two bytes where one is enough. UTF-8 forbids such longer
    // forms, so the text is invalid although the bits could be decoded.
    QTest::newRow("overlong encoding") << QByteArray("{\"a\": \"\xc0\xaf\"}") << QString();
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\": \"\xed\xa0\x80\"}") << QString();
    QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\": \"\xf4\x90\x80\x80\"}") << QString();
    QTest::newRow("cut multi-byte sequence") << QByteArray("{\"a\": \"\xe2\x82\"}") << QString();
    QTest::newRow("invalid byte in key") << QByteArray("{\"\xff\": 1}") << QString();
    // Infinity cannot be written as JSON, so a number too large for a double makes the whole
    // document unreadable instead of being rounded.
    QTest::newRow("number beyond the double range") << QByteArray(R"({"a": 1e400})") << QString();
    QTest::newRow("negative number beyond the range") << QByteArray(R"({"a": -1e400})") << QString();
    // Equal to 1e399, which is still far too large; the zero in front must not be mistaken for a
    // zero value.
    QTest::newRow("beyond the range with a leading zero") << QByteArray(R"({"a": 0.1e400})") << QString();
    // The largest double is about 1.7976931348623157e308. This number lies more than half a step
    // above it, so it would round to infinity. The row "largest double and rounding to it" has
    // 1.7976931348623158e308, less than half a step above, which rounds back and is accepted.
    QTest::newRow("just beyond the largest double")
        << QByteArray(R"({"a": 1.797693134862316e308})") << QString();
    // A one followed by 400 zeros. It fits no integer type, is therefore read as floating point
    // and exceeds that range as well.
    QTest::newRow("integer of 400 digits")
        << QByteArray("{\"a\": 1" + QByteArray(400, '0') + "}") << QString();
    // The exponent itself fits no integer type, so a reader that first converted it to one would
    // overflow. The matching case with a minus sign is among the values that become zero.
    QTest::newRow("exponent beyond any integer")
        << QByteArray(R"({"a": 1e99999999999999999999999})") << QString();
    QTest::newRow("largest double and rounding to it")
        << QByteArray(R"({"a": [1.7976931348623157e308, 1.7976931348623158e308]})") << QString();
    // Too small is treated differently from too large: these values are accepted and become zero.
    // 2.4e-324 is just under half of the smallest double, about 4.94e-324, and so rounds down.
    QTest::newRow("below the smallest double: zero")
        << QByteArray(R"({"a": [1e-400, -1e-400, 2.4e-324, 0.0001e-320, 1e-99999999999999999999]})")
        << QString();
    // The other side of that border: 2.5e-324 is just over half of the smallest double and rounds
    // up to it. 1e-310 is in the range where doubles lose precision but are not yet zero.
    QTest::newRow("smallest doubles") << QByteArray(R"({"a": [4.9e-324, 2.5e-324, 1e-310]})") << QString();
    // Zero stays zero whatever the exponent, so judging the range by the exponent alone would
    // wrongly refuse these.
    QTest::newRow("zero with a huge exponent")
        << QByteArray(R"({"a": [0e400, 0.000e99999, -0.0e400]})") << QString();
    QTest::newRow("NUL inside the document") << bytes("{\"a\": 1\0}") << QString();
    QTest::newRow("NUL in a text") << bytes("{\"a\": \"x\0y\"}") << QString();
    // The library takes a NUL as the end of its input and never sees the second document. The
    // reader looks at the full length and refuses it, so data behind the NUL is not lost without
    // notice.
    QTest::newRow("NUL after the document")
        << bytes("{\"a\": 1}\0{\"b\": 2}") << QStringLiteral("text after the document");
    QTest::newRow("NUL bytes at the end")
        << bytes("{\"a\": 1}\n\0\0\0\0") << QStringLiteral("text after the document");
}

void TestConfigStore::parserAgreesWithLibrary() {
    QFETCH(QByteArray, input);
    QFETCH(QString, refusedWhereLibraryTakesIt);
    // The conversion goes by length, so the library gets the bytes behind a NUL too and both
    // parsers start from the same input.
    const std::string source = input.toStdString();
    // The last argument turns exceptions off; invalid input then gives a discarded value that can
    // be asked about in the next step.
    const Json reference = Json::parse(source, nullptr, false);
    const std::optional<Json> parsed = parseConfigText(input);
    const bool libraryTakesIt = !reference.is_discarded() && reference.is_object();
    // For a deliberate difference both sides are checked. If the library began to refuse such
    // input as well, the first check would fail and show that the row no longer describes a
    // difference.
    if (!refusedWhereLibraryTakesIt.isEmpty()) {
        QVERIFY(libraryTakesIt);
        QVERIFY(!parsed);
        return;
    }
    QCOMPARE(parsed.has_value(), libraryTakesIt);
    if (parsed) {
        // The printed text covers content and key order; the kinds catch a number stored as
        // another type that prints the same.
        QCOMPARE(QString::fromStdString(parsed->dump()), QString::fromStdString(reference.dump()));
        QCOMPARE(kinds(*parsed), kinds(reference));
    }
}

void TestConfigStore::saveWritesExactText() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);

    Json document = deep_copy_default();
    // The explicit array is needed because the library turns a braced list of pairs that begin
    // with a text into an object. That is wanted for the inner braces, the entry, but the tab
    // itself must be a list.
    document["tabs"]["Übersicht"] = Json::array({{{"type", "website"},
                                                  {"name", "Straßen.NRW"},
                                                  {"path", "https://www.strassen.nrw.de/?a=1&b=\"2\""}}});
    document["webcams"].push_back({{"name", "Köln Dom"}, {"url", "https://cam.example/köln"}});
    document["settings"]["startup_tab"] = WEBCAM_TAB_KEY.toStdString();
    // Saving has to split this off: the expected text below has an empty key, and the last check
    // of the test finds the value in the credential store.
    document["settings"]["notam_api_key"] = "streng-geheim";
    document["settings"]["tab_colors"]["Übersicht"] = "#0F766E";
    document["settings"]["manual_location"] = {{"city", "Düsseldorf"}, {"lat", 51.2277}, {"lon", 6.7735}};
    document["settings"]["dashboard_name_v21_migrated"] = true;

    // save_config returns an error text, so the empty string means success. The other tests rely
    // on the same convention.
    QCOMPARE(store.save_config(document), QString());
    const QByteArray expected = R"({
    "tabs": {
        "Start": [],
        "Übersicht": [
            {
                "type": "website",
                "name": "Straßen.NRW",
                "path": "https://www.strassen.nrw.de/?a=1&b=\"2\""
            }
        ]
    },
    "webcams": [
        {
            "name": "Köln Dom",
            "url": "https://cam.example/köln"
        }
    ],
    "vpn_profiles": [],
    "settings": {
        "header_color": "#DDE3EA",
        "dashboard_name": "",
        "logo_path": "",
        "manual_location": {
            "city": "Düsseldorf",
            "lat": 51.2277,
            "lon": 6.7735
        },
        "notam_api_url": "",
        "notam_api_key": "",
        "notam_api_key_header": "Authorization",
        "openvpn_path": "",
        "openvpn_gui_path": "",
        "startup_tab_mode": "last",
        "startup_tab": "📷 Webcams",
        "last_active_tab": "Start",
        "tab_view_modes": {},
        "tab_colors": {
            "Start": "#2563EB",
            "Übersicht": "#0F766E"
        },
        "dashboard_name_v21_migrated": true
    }
})";
    const QByteArray written = readAll(path);
    QCOMPARE(written, expected);
    // The camera and the umlauts as UTF-8 bytes, not as escape sequences.
    QVERIFY(written.contains("\xF0\x9F\x93\xB7 Webcams"));
    // The literal is cut in two because a hex escape takes in all hex digits that follow: the b of
    // "bersicht" would otherwise become part of \x9C.
    QVERIFY(written.contains("\xC3\x9C"
                             "bersicht"));
    QVERIFY(!written.contains("\\u"));
    QVERIFY(!written.endsWith('\n'));
    QCOMPARE(credentials.read(NOTAM_KEY_CREDENTIAL), std::optional<QString>(QStringLiteral("streng-geheim")));
}

void TestConfigStore::saveThenLoadGivesSameDocument_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("wrong types in every section") << readAll(fixture("wrong_types.json"));
    // These items get their names derived on the first load. The saved entries are then read as
    // objects and trimmed again, so a name left with blanks by the first pass would change in the
    // second.
    QTest::newRow("plain-text items with blanks around their names")
        << QByteArray(R"({"tabs": {"A": ["/d/ a.txt", "/d/ .txt", "/d/b .txt", "C:\\x\\ y.doc", "https://",
                                         "https:// www.a.de", "https://www.%20.de", "/srv/ablage/"]}})");
}

// Loads, saves, loads again through a second store and saves once more. Document and bytes must be
// the same both times: normalising what was already normalised may not change anything, or the
// file would drift with each start.
void TestConfigStore::saveThenLoadGivesSameDocument() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    QVERIFY(writeFile(path, content));
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    Json first = store.load_config();
    store.load_notam_key(first);
    // Goes into the credential store on saving, while the file keeps an empty key. The second
    // document can therefore equal the first only after load_notam_key has fetched the key again.
    first["settings"]["notam_api_key"] = "k";
    QCOMPARE(store.save_config(first), QString());
    const QByteArray firstBytes = readAll(path);

    ConfigStore again(path, credentials);
    Json second = again.load_config();
    again.load_notam_key(second);
    QCOMPARE(text(second), text(first));
    QCOMPARE(again.save_config(second), QString());
    QCOMPARE(readAll(path), firstBytes);
}

void TestConfigStore::missingFileGivesDefaults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    MemoryCredentialStore credentials;
    credentials.write(NOTAM_KEY_CREDENTIAL, "aus-dem-speicher");
    ConfigStore store(path, credentials);
    Json loaded;
    // Missing files are normal on a first run, so nothing may be printed. An unreadable file, in
    // contrast, is reported; see brokenFileIsKeptAside.
    const QByteArray console = captureStdout([&] {
        loaded = store.load_config();
        store.load_notam_key(loaded);
    });

    QCOMPARE(console, QByteArray());
    // Loading alone must not create the file.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(text(loaded["tabs"]), QStringLiteral(R"({"Start":[]})"));
    QCOMPARE(text(loaded["settings"]["tab_colors"]), QStringLiteral(R"({"Start":"#2563EB"})"));
    QCOMPARE(text(loaded["webcams"]), QStringLiteral("[]"));
    QCOMPARE(text(loaded["vpn_profiles"]), QStringLiteral("[]"));
    QCOMPARE(text(loaded["settings"]["header_color"]), QStringLiteral(R"("#DDE3EA")"));
    QCOMPARE(text(loaded["settings"]["notam_api_key"]), QStringLiteral(R"("aus-dem-speicher")"));
    QCOMPARE(keysOf(loaded), keysOf(DEFAULT_CONFIG()));
}

void TestConfigStore::nameChosenOnFirstRunSurvivesRestart() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    MemoryCredentialStore credentials;
    {
        ConfigStore store(path, credentials);
        Json document = store.load_config();
        // A name saved without the migration flag would be cleared by the one-time reset on the
        // next load. The first run has no file to migrate, so this checks that the flag is there
        // by the time the document is read back.
        document["settings"]["dashboard_name"] = "Leitstelle Nord";
        QCOMPARE(store.save_config(document), QString());
    }
    ConfigStore restarted(path, credentials);
    QCOMPARE(text(restarted.load_config()["settings"]["dashboard_name"]),
             QStringLiteral(R"("Leitstelle Nord")"));
}

void TestConfigStore::brokenFileIsKeptAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("earlierKeptFile");

    QTest::newRow("cut off mid-write") << readAll(fixture("truncated.json")) << false;
    QTest::newRow("a list, not an object") << readAll(fixture("list.json")) << false;
    QTest::newRow("Latin-1 instead of UTF-8") << readAll(fixture("latin1.json")) << false;
    QTest::newRow("empty file") << QByteArray() << false;
    // The brackets match, so the nesting depth alone makes the document unreadable. A reader that
    // used one stack frame per level, without a limit, could run out of stack at 100000 levels.
    QTest::newRow("nested beyond reason")
        << QByteArray(R"({"tabs": )") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false;
    QTest::newRow("number beyond the double range")
        << QByteArray(
               R"({"tabs": {"A": []}, "settings": {"manual_location": {"lat": 1e400, "lon": 0.1e400}}})")
        << false;
    // The library alone would accept this document, as the NUL rows of
    // parserAgreesWithLibrary_data show. Here the file has to be treated as broken and its bytes
    // kept in full.
    QTest::newRow("NUL bytes after the document") << bytes("{\"tabs\": {\"A\": []}}\0\0\0") << false;
    QTest::newRow("earlier kept file not overwritten") << readAll(fixture("truncated.json")) << true;
}

void TestConfigStore::brokenFileIsKeptAside() {
    QFETCH(QByteArray, content);
    QFETCH(bool, earlierKeptFile);
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    // The kept file gets the whole original name plus the time from the fixed clock, so it lies
    // beside the configuration.
    const QString keptName = path + ".defekt-20240305-070809";
    QVERIFY(writeFile(path, content));
    if (earlierKeptFile)
        QVERIFY(writeFile(keptName, "früher aufbewahrt"));

    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    // Set before loading, so the name is predictable whether the time is taken on the load or on
    // the save.
    store.setClock([] { return kFixedTime; });
    Json loaded;
    const QByteArray console = captureStdout([&] { loaded = store.load_config(); });
    QCOMPARE(console, "Konfiguration unlesbar, Standardwerte verwendet: " + path.toUtf8() + "\n");
    QCOMPARE(text(loaded["tabs"]), QStringLiteral(R"({"Start":[]})"));
    QCOMPARE(text(loaded["settings"]["header_color"]), QStringLiteral(R"("#DDE3EA")"));
    // Until something is saved the file stays as it is.
    QCOMPARE(readAll(path), content);

    // The first save moves the unreadable content to the kept name and then writes the new
    // document under the old one. With the name already taken, "-2" is added, and the earlier file
    // stays as it was.
    QCOMPARE(store.save_config(loaded), QString());
    const QString kept = earlierKeptFile ? keptName + "-2" : keptName;
    QCOMPARE(readAll(kept), content);
    if (earlierKeptFile)
        QCOMPARE(readAll(keptName), QByteArray("früher aufbewahrt"));
    QCOMPARE(readAll(path), serialize_config(loaded));

    // Kept once: later saves leave the kept file alone and make no new one.
    const int files = QDir(dir.path()).entryList(QDir::Files).size();
    loaded["tabs"]["Neu"] = Json::array();
    QCOMPARE(store.save_config(loaded), QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), files);
    QCOMPARE(readAll(kept), content);
}

void TestConfigStore::notamKeyInOldFileMovesToStore() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    QVERIFY(QFile::copy(fixture("older_version.json"), path));
    // A copied file can take over the permissions of its source, and fixtures may be read-only.
    // The later rewrite needs a file its owner can write.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    Json loaded = store.load_config();
    // Runs when the store reports that the key has changed its place. The document is captured by
    // reference, so the save writes what it holds at that moment.
    store.setKeyPlaceChanged([&] { QCOMPARE(store.save_config(loaded), QString()); });

    // The load writes nothing: until the store has taken the key, the file is its only copy.
    QCOMPARE(readAll(path), readAll(fixture("older_version.json")));
    QCOMPARE(text(loaded["settings"]["notam_api_key"]), QStringLiteral(R"("geheim-123")"));
    // The environment is left empty, so the key can only have come from the document.
    QCOMPARE(get_notam_api_key(loaded, NotamEnvironment()), QStringLiteral("geheim-123"));
    // Once it has, the file is rewritten in the normalised form, without the key.
    QTRY_COMPARE(readAll(path), readAll(fixture("older_version.expected.json")));
    QVERIFY(!store.notamKeyInFile());
    QCOMPARE(credentials.read(NOTAM_KEY_CREDENTIAL), std::optional<QString>(QStringLiteral("geheim-123")));

    // The next start finds the key in the store only.
    ConfigStore restarted(path, credentials);
    Json again = restarted.load_config();
    // load_config reads just the file, which has no key any more. Fetching it from the credential
    // store is a step of its own, done by load_notam_key.
    QCOMPARE(text(again["settings"]["notam_api_key"]), QStringLiteral(R"("")"));
    restarted.load_notam_key(again);
    QCOMPARE(text(again["settings"]["notam_api_key"]), QStringLiteral(R"("geheim-123")"));
    QVERIFY(!readAll(path).contains("geheim"));
}

void TestConfigStore::notamKeyStaysInFileUntilStoreTakesIt_data() {
    QTest::addColumn<bool>("keyInOldFile"); // else entered after the load
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("keptInFile");

    // Two origins of the key times three answers of the store, six rows in all. The key remains in
    // the file in the two cases where the store did not take it, wherever it came from.
    for (const bool inFile : {true, false}) {
        const char* origin = inFile ? "key from an older file" : "key entered";
        QTest::addRow("%s, store refuses", origin) << inFile << true << "Zugriff verweigert" << true;
        QTest::addRow("%s, store does not answer", origin) << inFile << false << "" << true;
        QTest::addRow("%s, store takes it", origin) << inFile << true << "" << false;
    }
}

void TestConfigStore::notamKeyStaysInFileUntilStoreTakesIt() {
    QFETCH(bool, keyInOldFile);
    QFETCH(bool, answers);
    QFETCH(QString, failure);
    QFETCH(bool, keptInFile);
    const QString key = QStringLiteral("geheim-123");
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    const QByteArray before = keyInOldFile
                                  ? R"({"tabs": {"Start": []}, "settings": {"notam_api_key": "geheim-123"}})"
                                  : R"({"tabs": {"Start": []}})";
    QVERIFY(writeFile(path, before));
    SlowSecretBackend backend;
    // The delay makes the answers arrive after the calls that asked for them, so the state in
    // between can be checked.
    backend.delayMs = 10;
    backend.answers = answers;
    backend.failure = failure;
    // Each call builds a new credential store on the same backend, which lets the second one stand
    // for a restart with the stored entries still there. The limit is short only where no answer
    // will come, so that row does not wait long; the others get ample time on a slow machine.
    const auto keychain = [&] {
        return std::make_unique<KeychainCredentialStore>(std::make_unique<BorrowedSecretBackend>(backend),
                                                         answers ? 3000 : 50);
    };
    auto credentials = keychain();
    ConfigStore store(path, *credentials);
    Json document;
    // Expected count: a key from the file that is refused needs no rewrite, one that is taken
    // needs one to remove it. An entered key is first saved without its text, so acceptance needs
    // none and refusal one to put it back.
    int rewrites = 0;
    store.setKeyPlaceChanged([&] {
        ++rewrites;
        QCOMPARE(store.save_config(document), QString());
    });
    captureStdout([&] {
        document = store.load_config();
        if (keyInOldFile) {
            // The load has only asked the store so far, so the file must still be the old one,
            // byte for byte.
            QCOMPARE(readAll(path), before);
        } else {
            store.load_notam_key(document);
            document["settings"]["notam_api_key"] = key.toStdString();
            QCOMPARE(store.save_config(document), QString());
            // Not in clear before the store has had its say.
            QVERIFY(!readAll(path).contains("geheim"));
        }
        // The QTRY macros run the event loop while they wait, which the delayed answers need in
        // order to arrive.
        QTRY_VERIFY(!credentials->busy());
        // A store that failed already turns a key down without being asked, a moment later.
        QTRY_COMPARE(store.notamKeyInFile(), keptInFile);
    });

    const QByteArray written = readAll(path);
    QCOMPARE(text(parse(written)["settings"]["notam_api_key"]),
             keptInFile ? QStringLiteral(R"("geheim-123")") : QStringLiteral(R"("")"));
    // The key is in one place or the other: kept in the file exactly when the backend does not
    // have it.
    QCOMPARE(backend.stored.contains(NOTAM_KEY_CREDENTIAL), !keptInFile);
    // The file follows each answer once; where it already was right, it is not written again.
    QCOMPARE(rewrites, keyInOldFile == keptInFile ? 0 : 1);
    // Later saves keep it where it is.
    document["tabs"]["Neu"] = Json::array();
    QCOMPARE(store.save_config(document), QString());
    QCOMPARE(readAll(path).contains("geheim-123"), keptInFile);

    // The key is there after a restart, from the file or from the store.
    credentials = keychain();
    // Only the restarted store is used from here on; the credential store that the first one was
    // built with was destroyed by the assignment above.
    ConfigStore restarted(path, *credentials);
    captureStdout([&] {
        Json again = restarted.load_config();
        restarted.load_notam_key(again);
        QCOMPARE(get_notam_api_key(again, NotamEnvironment()), key);
        QTRY_VERIFY(!credentials->busy());
    });
    QCOMPARE(restarted.notamKeyInFile(), keptInFile);
}

void TestConfigStore::notamKeyNeverReachesFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    Json document = store.load_config();
    store.load_notam_key(document);
    // The blanks around the key are trimmed before it is stored, while the one between Bearer and
    // the key belongs to the value and stays.
    document["settings"]["notam_api_key"] = "  Bearer xyz-987  ";
    QCOMPARE(store.save_config(document), QString());

    const QByteArray written = readAll(path);
    QVERIFY(!written.contains("xyz-987"));
    QCOMPARE(text(parse(written)["settings"]["notam_api_key"]), QStringLiteral(R"("")"));
    QCOMPARE(credentials.read(NOTAM_KEY_CREDENTIAL),
             std::optional<QString>(QStringLiteral("Bearer xyz-987")));
}

void TestConfigStore::emptyNotamKeyRemovesStoreEntry() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dashboard_config.json");
    MemoryCredentialStore credentials;
    credentials.write(NOTAM_KEY_CREDENTIAL, "alt");
    ConfigStore store(path, credentials);
    Json document = store.load_config();
    store.load_notam_key(document);
    QCOMPARE(text(document["settings"]["notam_api_key"]), QStringLiteral(R"("alt")"));
    // Clearing the field means deleting the key. The entry must be gone from the store, not merely
    // be empty, or the old key would come back on the next start.
    document["settings"]["notam_api_key"] = "";
    QCOMPARE(store.save_config(document), QString());
    QCOMPARE(credentials.read(NOTAM_KEY_CREDENTIAL), std::nullopt);
}

void TestConfigStore::failedSaveKeepsOldFile_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("disk full while writing") << "full";
    QTest::newRow("read-only folder") << "readonly";
}

void TestConfigStore::failedSaveKeepsOldFile() {
    QFETCH(QString, cause);
    QTemporaryDir dir;
    // A folder inside the temporary one, so its write permission can be taken away without
    // touching the folder that has to be cleaned up at the end.
    const QString folder = dir.filePath("daten");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/dashboard_config.json";
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);
    Json document = store.load_config();
    QCOMPARE(store.save_config(document), QString());
    const QByteArray before = readAll(path);
    // The file must be clearly larger than the limit of 100 bytes used below, otherwise the write
    // would succeed and the failure would not be tested.
    QVERIFY(before.size() > 500);

    document["tabs"]["Neu"] = Json::array({"https://neu.example"});
    QString error;
    if (cause == "full") {
#ifdef Q_OS_UNIX
        // The write fails part-way, like on a full disk.
        withFileSizeLimit(100, [&] { error = store.save_config(document); });
#else
        QSKIP("needs a file size limit");
#endif
    } else {
#ifdef Q_OS_UNIX
        // Permissions do not hold back root, so the save would succeed and the test would fail for
        // the wrong reason.
        if (geteuid() == 0)
            QSKIP("root may write into read-only folders");
#else
        QSKIP("a read-only folder attribute does not stop writes into it");
#endif
        // Reading and entering the folder remain possible, but no file can be created or replaced
        // in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        error = store.save_config(document);
        // Write permission is given back before the checks, because a failed check leaves the
        // function at once and the temporary folder could then not be removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QVERIFY(!error.isEmpty());
    // The message has to name the file in the notation of the platform, as the user knows it.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(readAll(path), before);
    // Hidden files are listed too, so a half-written temporary file left in the folder would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"dashboard_config.json"});
}

void TestConfigStore::notamEnvironment() {
    FakePlatform platform;
    NotamEnvironment unset = NotamEnvironment::fromPlatform(platform);
    QCOMPARE(unset.NOTAM_API_URL, QString());
    QCOMPARE(unset.NOTAM_API_KEY, QString());
    // The standard header is filled in only when the variable is not set at all; one that is set
    // but blank gives an empty text, as checked at the end.
    QCOMPARE(unset.NOTAM_API_KEY_HEADER, QStringLiteral("Authorization"));

    platform.env.insert("DASHBOARD_NOTAM_API_URL", "  https://notam.example/api \n");
    platform.env.insert("DASHBOARD_NOTAM_API_KEY", "\tumgebung-key ");
    platform.env.insert("DASHBOARD_NOTAM_API_KEY_HEADER", " X-Api-Key ");
    NotamEnvironment set = NotamEnvironment::fromPlatform(platform);
    QCOMPARE(set.NOTAM_API_URL, QStringLiteral("https://notam.example/api"));
    QCOMPARE(set.NOTAM_API_KEY, QStringLiteral("umgebung-key"));
    QCOMPARE(set.NOTAM_API_KEY_HEADER, QStringLiteral("X-Api-Key"));

    // Set but blank: empty, and the header getter still ends at the standard header.
    platform.env.insert("DASHBOARD_NOTAM_API_KEY_HEADER", "   ");
    NotamEnvironment blank = NotamEnvironment::fromPlatform(platform);
    QCOMPARE(blank.NOTAM_API_KEY_HEADER, QString());
    QCOMPARE(get_notam_api_key_header(deep_copy_default(), blank), QStringLiteral("Authorization"));
}

// The first four columns are input, the settings and three environment values; the last three are
// what the getters must return for them.
void TestConfigStore::notamGetters_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("envUrl");
    QTest::addColumn<QString>("envKey");
    QTest::addColumn<QString>("envHeader");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("header");

    QTest::newRow("nothing set")
        << QByteArray(R"({"notam_api_url": "", "notam_api_key": "", "notam_api_key_header": ""})") << ""
        << ""
        << ""
        << ""
        << ""
        << "Authorization";
    // Blanks and a tab count as empty after trimming, so the environment's values are used for all
    // three.
    QTest::newRow("blank settings, environment serves")
        << QByteArray(R"({"notam_api_url": "   ", "notam_api_key": " ", "notam_api_key_header": "\t"})")
        << "https://env.example"
        << "env-key"
        << "X-Env"
        << "https://env.example"
        << "env-key"
        << "X-Env";
    QTest::newRow("settings win, trimmed")
        << QByteArray(
               R"({"notam_api_url": " https://cfg.example ", "notam_api_key": " cfg-key ", "notam_api_key_header": " X-Cfg "})")
        << "https://env.example"
        << "env-key"
        << "X-Env"
        << "https://cfg.example"
        << "cfg-key"
        << "X-Cfg";
    // Shows the whole chain for the header: no setting, an empty environment value, then the
    // standard header. Address and key stop at the environment.
    QTest::newRow("settings missing") << QByteArray("{}") << "https://env.example"
                                      << "env-key"
                                      << ""
                                      << "https://env.example"
                                      << "env-key"
                                      << "Authorization";
    // Null counts as empty, and with no address in the environment the result is empty too. The
    // number 42 is read as text, the same as for the fields of a tab entry.
    QTest::newRow("settings not text") << QByteArray(R"({"notam_api_url": null, "notam_api_key": 42})") << ""
                                       << ""
                                       << "X-Env"
                                       << ""
                                       << "42"
                                       << "X-Env";
}

void TestConfigStore::notamGetters() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, envUrl);
    QFETCH(QString, envKey);
    QFETCH(QString, envHeader);
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, header);
    Json config = Json::object();
    // The document has nothing but settings and is not normalised, so the getters must cope with
    // missing keys and wrong types by themselves.
    config["settings"] = parse(settings);
    NotamEnvironment env;
    env.NOTAM_API_URL = envUrl;
    env.NOTAM_API_KEY = envKey;
    env.NOTAM_API_KEY_HEADER = envHeader;
    QCOMPARE(get_notam_api_url(config, env), url);
    QCOMPARE(get_notam_api_key(config, env), key);
    QCOMPARE(get_notam_api_key_header(config, env), header);
}

// Starts without a GUI but still creates a core application, whose event loop the tests with
// delayed answers need. As the class is declared in a source file, its generated moc code has to
// be included below it.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "test_config_store.moc"
