// SPDX-License-Identifier: MIT
// The configuration document's changes: one save each, announced, and what a failed save leaves.
#include "app/config_document.h"
#include "app/header_bar.h"
#include "app/live_info.h"
#include "app/operation_gate.h"
#include "app/tab_strip.h"
#include "core/config_normalize.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "support/app_fixture.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/scripted_prompts.h"
#include "support/tab_look.h"

#include <QFrame>
#include <QLabel>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The starting point of most tests here. Positions matter: "Start" holds a and b, "Zweit" holds a
// website followed by the note, and there are one webcam and two VPN profiles. The expected lists
// and the out-of-range positions in the tables below are counted from this text, so an entry added
// here changes them too.
const QByteArray kConfig = R"({
    "tabs": {
        "Start": [
            {"type": "website", "name": "a", "path": "https://a.example"},
            {"type": "website", "name": "b", "path": "https://b.example"}
        ],
        "Zweit": [
            {"type": "website", "name": "c", "path": "https://c.example"},
            {"type": "file", "name": "Notiz", "path": "/daten/Zweit/Notiz.txt"}
        ]
    },
    "webcams": [{"name": "Hafen", "url": "https://hafen.example"}],
    "vpn_profiles": [{"name": "Büro", "path": "/vpn/buero.ovpn"}, {"name": "Lager", "path": "/vpn/lager.ovpn"}],
    "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}
})";

Json website(const char* name) {
    return {{"type", "website"}, {"name", name}, {"path", std::string("https://") + name + ".example"}};
}

// The names of a list of records, comma-separated.
QString names(const Json& list) {
    QStringList result;
    // A record without a name shows up as "?", so it still counts in the comparison instead of
    // vanishing from the list.
    for (const Json& record : list)
        result << QString::fromStdString(record.value("name", std::string("?")));
    // An empty list gives an empty string. That is why the row for the whole document expects
    // "Start " with a blank at the end: one tab, a separator and no webcams.
    return result.join(QLatin1Char(','));
}

// Keys come in the document's own order. The expected "Start,Zweit,Neu" is not alphabetical, so
// the comparison also proves that a new tab goes to the end.
QString keys(const Json& object) {
    QStringList result;
    for (const auto& [key, value] : object.items())
        result << QString::fromStdString(key);
    return result.join(QLatin1Char(','));
}

// Strings come without their JSON quotes, other values as JSON text. A removed place therefore
// reads "null", which differs from an empty string.
QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// Uses the enum's own key names, so a failed comparison shows "Webcams/" and not a number.
QString sectionName(ConfigSection section) {
    return QString::fromLatin1(QMetaEnum::fromType<ConfigSection>().valueToKey(static_cast<int>(section)));
}

// A document on a temporary data folder, with every announcement written down in order.
struct Setup {
    // Declared first because the paths below are built from it, and destroyed last, so the folder
    // outlives the document that writes into it.
    QTemporaryDir dir;
    QString folder = dir.filePath("daten");
    QString path = folder + "/dashboard_config.json";
    // These helpers are handed to the document and stand before it, since members are destroyed in
    // reverse order and the document has to go first.
    MemoryCredentialStore credentials;
    ScriptedPrompts prompts;
    QWidget window;
    OperationGate operations;
    std::unique_ptr<ConfigDocument> document;
    QStringList heard;

    Setup() {
        // The file has to exist before the document is built on its path, as the tests use the
        // document straight away without a separate call to load it.
        writeFile(path, kConfig);
        document = std::make_unique<ConfigDocument>(path, credentials, false, prompts, &window, operations);
        ConfigDocument* doc = document.get();
        // Announcements without a tab keep the slash, as in "Webcams/". The prefixes "+" and "-"
        // and the form "a>b" keep the tab signals apart from section changes in the one list, so
        // their relative order can be compared too. The lambdas hold a pointer to this Setup,
        // which must stay where it was built.
        QObject::connect(doc, &ConfigDocument::changed, [this](ConfigSection section, const QString& tab) {
            heard << sectionName(section) + "/" + tab;
        });
        QObject::connect(doc, &ConfigDocument::tabAdded,
                         [this](const QString& name) { heard << "+" + name; });
        QObject::connect(doc, &ConfigDocument::tabRenamed,
                         [this](const QString& from, const QString& to) { heard << from + ">" + to; });
        QObject::connect(
            doc, &ConfigDocument::tabDeleted,
            [this](const QString& name, const QString& fallback) { heard << "-" + name + ">" + fallback; });
    }

    // Reads the file afresh each time, so it shows what was really written and not what the
    // document holds in memory.
    Json onDisk() const { return Json::parse(readFile(path).toStdString()); }
};

// One successful change with everything expected of it. readBack takes its document by value
// because [] on a non-const JSON object inserts missing keys; on the copy this leaves the document
// under test alone.
struct Change {
    const char* name;
    // Checks inside these lambdas return from the lambda only, so the test body goes on after a
    // failed one. They also require a lambda that returns nothing.
    std::function<void(ConfigDocument&)> make;
    // The signals for an added, renamed or deleted tab come ahead of the general "Tabs" change, so
    // a listener to the latter can count on the former having been handled.
    QStringList heard;                     // the announcements, in order
    std::function<QString(Json)> readBack; // what the change left in a document (a copy to read with [])
    QString expected;
};

// The table is built on first use and lives until the program ends, so the references and row
// names taken from it stay valid. A test row carries just an index into it, which spares
// registering the struct with Qt's type system. A new row is picked up by the test without further
// changes.
const std::vector<Change>& changes() {
    static const std::vector<Change> table = {
        {"dashboard name",
         [](ConfigDocument& d) { d.setDashboardName("Leitstand"); },
         {"DashboardName/"},
         [](Json c) { return text(c["settings"]["dashboard_name"]); },
         "Leitstand"},
        {"header colour",
         [](ConfigDocument& d) { d.setHeaderColor("#0F766E"); },
         {"HeaderColor/"},
         [](Json c) { return text(c["settings"]["header_color"]); },
         "#0F766E"},
        {"logo",
         [](ConfigDocument& d) { d.setLogoPath("/bilder/logo.png"); },
         {"Logo/"},
         [](Json c) { return text(c["settings"]["logo_path"]); },
         "/bilder/logo.png"},
        {"start-up tab",
         [](ConfigDocument& d) { d.setStartupTab("fixed", "Zweit"); },
         {"StartupTab/"},
         [](Json c) {
             return text(c["settings"]["startup_tab_mode"]) + " " + text(c["settings"]["startup_tab"]);
         },
         "fixed Zweit"},
        {"start-up mode only",
         [](ConfigDocument& d) { d.setStartupTab("last", ""); },
         {"StartupTab/"},
         [](Json c) {
             // An empty tab name sets the mode alone. The tab still reads "Start", although the
             // configuration above has no such setting.
             return text(c["settings"]["startup_tab_mode"]) + " " + text(c["settings"]["startup_tab"]);
         },
         "last Start"},
        {"manual place",
         [](ConfigDocument& d) {
             d.setManualLocation({{"city", "Kiel"}, {"lat", 54.3}, {"lon", 10.1}});
         },
         {"Location/"},
         [](Json c) { return text(c["settings"]["manual_location"]["city"]); },
         "Kiel"},
        {"automatic place",
         [](ConfigDocument& d) { d.setManualLocation(Json()); },
         {"Location/"},
         [](Json c) { return text(c["settings"]["manual_location"]); },
         "null"},
        {"NOTAM source",
         [](ConfigDocument& d) { d.setNotamSource("https://notam.example/{lat}/{lon}", "", "X-Api-Key"); },
         {"NotamSource/"},
         [](Json c) {
             // The second argument is empty here, and the row checks the address and the header
             // name alone. The placeholders in braces have to be stored untouched.
             return text(c["settings"]["notam_api_url"]) + " " + text(c["settings"]["notam_api_key_header"]);
         },
         "https://notam.example/{lat}/{lon} X-Api-Key"},
        {"OpenVPN",
         [](ConfigDocument& d) { d.setOpenVpnPath("/usr/sbin/openvpn"); },
         {"OpenVpnPaths/"},
         [](Json c) { return text(c["settings"]["openvpn_path"]); },
         "/usr/sbin/openvpn"},
        {"OpenVPN GUI",
         [](ConfigDocument& d) { d.setOpenVpnGuiPath("C:/OpenVPN/bin/openvpn-gui.exe"); },
         {"OpenVpnPaths/"},
         [](Json c) { return text(c["settings"]["openvpn_gui_path"]); },
         "C:/OpenVPN/bin/openvpn-gui.exe"},
        {"tab added",
         [](ConfigDocument& d) { d.addTab("Neu", "#123456"); },
         {"+Neu", "Tabs/Neu"},
         [](Json c) {
             // Adding a tab touches three places: the tab list, the colours and the active tab.
             // All of them have to arrive in the same single save.
             return keys(c["tabs"]) + " " + text(c["settings"]["tab_colors"]["Neu"]) + " " +
                    text(c["settings"]["last_active_tab"]);
         },
         "Start,Zweit,Neu #123456 Neu"},
        {"tab renamed",
         [](ConfigDocument& d) { d.renameTab("Start", "Haupt"); },
         {"Start>Haupt", "Tabs/Haupt"},
         [](Json c) { return keys(c["tabs"]) + " " + text(c["settings"]["last_active_tab"]); },
         "Haupt,Zweit Haupt"},
        {"tab deleted",
         [](ConfigDocument& d) { QCOMPARE(d.deleteTab("Start"), QStringLiteral("Zweit")); },
         {"-Start>Zweit", "Tabs/Start"},
         [](Json c) { return keys(c["tabs"]) + " " + text(c["settings"]["last_active_tab"]); },
         "Zweit Zweit"},
        {"tab colour",
         [](ConfigDocument& d) { d.setTabColor("Zweit", "#654321"); },
         {"TabColors/Zweit"},
         [](Json c) { return text(c["settings"]["tab_colors"]["Zweit"]); },
         "#654321"},
        {"view mode",
         [](ConfigDocument& d) { d.setViewMode("Start", "Kleine Symbole"); },
         {"ViewModes/Start"},
         [](Json c) { return text(c["settings"]["tab_view_modes"]["Start"]); },
         "Kleine Symbole"},
        {"last active tab",
         [](ConfigDocument& d) { QVERIFY(d.setLastActiveTab("Zweit")); },
         {"LastActiveTab/Zweit"},
         [](Json c) { return text(c["settings"]["last_active_tab"]); },
         "Zweit"},
        {"entries added",
         [](ConfigDocument& d) {
             // Json::array makes sure that the argument is a list, even in the rows that pass a
             // single record. New entries go behind the existing ones in the given order: a,b then
             // x,y.
             QVERIFY(d.addEntries("Start", Json::array({website("x"), website("y")})));
         },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "a,b,x,y"},
        {"entries added and tab selected",
         [](ConfigDocument& d) { QVERIFY(d.addEntries("Zweit", Json::array({website("x")}), true)); },
         {"Entries/Zweit", "LastActiveTab/Zweit"},
         [](Json c) { return names(c["tabs"]["Zweit"]) + " " + text(c["settings"]["last_active_tab"]); },
         "c,Notiz,x Zweit"},
        {"entry removed",
         [](ConfigDocument& d) { QVERIFY(d.removeEntry("Start", 0)); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "b"},
        {"entry replaced",
         [](ConfigDocument& d) { QVERIFY(d.replaceEntry("Start", 1, website("neu"))); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "a,neu"},
        {"entries replaced",
         [](ConfigDocument& d) { QVERIFY(d.replaceEntries("Start", Json::array({website("z")}))); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "z"},
        {"entry moved",
         [](ConfigDocument& d) { QVERIFY(d.moveEntry("Start", 1, -1)); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "b,a"},
        {"entry moved to the end",
         [](ConfigDocument& d) { QVERIFY(d.moveEntryToEdge("Start", 0, false)); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "b,a"},
        {"entry dropped",
         [](ConfigDocument& d) { QCOMPARE(d.dropEntry("Start", 1, 0), std::optional<int>(0)); },
         {"Entries/Start"},
         [](Json c) { return names(c["tabs"]["Start"]); },
         "b,a"},
        {"note put first",
         [](ConfigDocument& d) { QVERIFY(d.putNoteFirst("Zweit")); },
         {"Entries/Zweit"},
         [](Json c) { return names(c["tabs"]["Zweit"]); },
         "Notiz,c"},
        {"webcams added",
         [](ConfigDocument& d) {
             // Both webcams go in with one call, which must mean one save and one announcement,
             // not one per webcam.
             d.addWebcams(Json::array({{{"name", "Dom"}, {"url", "https://dom.example"}},
                                       {{"name", "Markt"}, {"url", "https://markt.example"}}}));
         },
         {"Webcams/"},
         [](Json c) { return names(c["webcams"]); },
         "Hafen,Dom,Markt"},
        {"webcam removed",
         [](ConfigDocument& d) { QVERIFY(d.removeWebcam(0)); },
         {"Webcams/"},
         [](Json c) { return names(c["webcams"]); },
         ""},
        {"VPN profiles imported",
         [](ConfigDocument& d) {
             d.addVpnProfiles(Json::array({{{"name", "neu.ovpn"}, {"path", "/vpn/neu.ovpn"}}}));
         },
         {"VpnProfiles/"},
         [](Json c) { return names(c["vpn_profiles"]); },
         "Büro,Lager,neu.ovpn"},
        {"VPN profile deleted",
         [](ConfigDocument& d) { QVERIFY(d.removeVpnProfile(0)); },
         {"VpnProfiles/"},
         [](Json c) { return names(c["vpn_profiles"]); },
         "Lager"},
        {"VPN profile renamed",
         [](ConfigDocument& d) { QVERIFY(d.renameVpnProfile(1, "Zentrallager")); },
         {"VpnProfiles/"},
         [](Json c) { return names(c["vpn_profiles"]); },
         "Büro,Zentrallager"},
        {"VPN profiles discovered",
         [](ConfigDocument& d) {
             // The result is the number of profiles added, not of those passed in. "Lager" is
             // listed already, with the same name and path, so of two found profiles one is new
             // and the list grows from two to three.
             QCOMPARE(d.mergeVpnProfiles({{"Lager", "/vpn/lager.ovpn", "OpenVPN GUI"},
                                          {"Filiale", "/gui/filiale.ovpn", "OpenVPN GUI"}}),
                      1);
         },
         {"VpnProfiles/"},
         [](Json c) { return names(c["vpn_profiles"]); },
         "Büro,Lager,Filiale"},
        {"whole document",
         [](ConfigDocument& d) { QVERIFY(d.replaceDocument(freshConfigDocument())); },
         {"Document/"},
         [](Json c) { return keys(c["tabs"]) + " " + names(c["webcams"]); },
         "Start "},
    };
    return table;
}

// What the changes refuse: nothing is saved or announced, and the file stays as it was.
struct Refusal {
    const char* name;
    std::function<bool(ConfigDocument&)> make; // true when the change claims to have applied
};

// Positions sit right at the borders: "Start" has entries 0 and 1, so 2 is the first one outside,
// and 1 is the first webcam outside a list of one. Other rows ask for a move that would leave the
// order as it is, which is refused as well, so that it costs no save.
const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> table = {
        {"entries for a missing tab",
         [](ConfigDocument& d) { return d.addEntries("Fehlt", Json::array({website("x")}), true); }},
        {"entry outside the list", [](ConfigDocument& d) { return d.removeEntry("Start", 2); }},
        {"entry before the list",
         [](ConfigDocument& d) { return d.replaceEntry("Start", -1, website("x")); }},
        {"entries of a missing tab",
         [](ConfigDocument& d) { return d.replaceEntries("Fehlt", Json::array()); }},
        {"first entry further forward", [](ConfigDocument& d) { return d.moveEntry("Start", 0, -1); }},
        {"the note to the end", [](ConfigDocument& d) { return d.moveEntryToEdge("Zweit", 1, false); }},
        {"drop on its own place", [](ConfigDocument& d) { return d.dropEntry("Start", 0, 0).has_value(); }},
        {"note first already", [](ConfigDocument& d) { return d.putNoteFirst("Start"); }},
        {"webcam outside the list", [](ConfigDocument& d) { return d.removeWebcam(1); }},
        {"VPN profile outside the list", [](ConfigDocument& d) { return d.removeVpnProfile(2); }},
        {"VPN profile rename outside the list",
         [](ConfigDocument& d) { return d.renameVpnProfile(-1, "x"); }},
        {"VPN profiles all listed",
         [](ConfigDocument& d) {
             // This call returns a count, so zero new profiles is what a refusal looks like here.
             return d.mergeVpnProfiles({{"Büro", "/vpn/buero.ovpn", "OpenVPN GUI"}}) > 0;
         }},
    };
    return table;
}

// The name and the header colour differ from those of a fresh document. Otherwise the row that
// replaces the document could pass without the window having changed at all.
const QByteArray kWindowConfig = R"({"tabs": {"Start": [], "Zweit": []}, "settings": {"dashboard_name": "Alt",
    "dashboard_name_v21_migrated": true, "header_color": "#1E3A8A", "last_active_tab": "Start"}})";

// What the main window shows after a change made through the document alone.
struct Follow {
    const char* name;
    // The application is passed along for rows that must look at the window between two changes;
    // most rows leave it unused.
    std::function<void(ConfigDocument&, DashboardApp&)> make;
    std::function<void(DashboardApp&)> check; // fails the test when the window did not follow
};

// The changes go straight to the document, without a dialog or a button, so a row passes only if
// the window listens to the document itself.
const std::vector<Follow>& follows() {
    static const std::vector<Follow> table = {
        {"name", [](ConfigDocument& d, DashboardApp&) { d.setDashboardName("Leitstand"); },
         [](DashboardApp& app) {
             // Looks for the name within the title, so wording around it may change without
             // breaking this row.
             QVERIFY2(app.header().title_label()->text().contains("Leitstand"),
                      qPrintable(app.header().title_label()->text()));
         }},
        {"header colour", [](ConfigDocument& d, DashboardApp&) { d.setHeaderColor("#0F766E"); },
         [](DashboardApp& app) {
             QCOMPARE(app.header().frame()->palette().color(QPalette::Window), QColor("#0F766E"));
         }},
        {"tab added", [](ConfigDocument& d, DashboardApp&) { d.addTab("Neu", "#123456"); },
         [](DashboardApp& app) {
             // The webcam tab is part of the bar but not of the document's tabs, and it stays
             // last: a new tab is put in front of it.
             QCOMPARE(app.tabs().tabOrder(), (QStringList{"Start", "Zweit", "Neu", WEBCAM_TAB_KEY}));
             // value_or turns "no active tab" into an empty string, so the comparison fails with a
             // readable message.
             QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Neu"));
         }},
        {"active tab renamed", [](ConfigDocument& d, DashboardApp&) { d.renameTab("Start", "Haupt"); },
         [](DashboardApp& app) {
             // The renamed tab keeps its place and stays active under its new name; it is not
             // removed and appended again.
             QCOMPARE(app.tabs().tabOrder(), (QStringList{"Haupt", "Zweit", WEBCAM_TAB_KEY}));
             QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Haupt"));
         }},
        {"other tab renamed", [](ConfigDocument& d, DashboardApp&) { d.renameTab("Zweit", "Lager"); },
         [](DashboardApp& app) {
             // Renaming a tab in the background must not pull the selection over to it.
             QCOMPARE(app.tabs().tabOrder(), (QStringList{"Start", "Lager", WEBCAM_TAB_KEY}));
             QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
         }},
        {"active tab deleted", [](ConfigDocument& d, DashboardApp&) { d.deleteTab("Start"); },
         [](DashboardApp& app) {
             // With the active tab gone, the selection moves to the remaining one, the same
             // fallback that the document announces.
             QCOMPARE(app.tabs().tabOrder(), (QStringList{"Zweit", WEBCAM_TAB_KEY}));
             QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Zweit"));
         }},
        {"tab colour", [](ConfigDocument& d, DashboardApp&) { d.setTabColor("Zweit", "#654321"); },
         [](DashboardApp& app) {
             QCOMPARE(shownTabLook(app.tabs().tabButtons().value("Zweit")).background, "#654321");
         }},
        {"document replaced",
         [](ConfigDocument& d, DashboardApp&) { QVERIFY(d.replaceDocument(freshConfigDocument())); },
         [](DashboardApp& app) {
             QCOMPARE(app.tabs().tabOrder(), (QStringList{"Start", WEBCAM_TAB_KEY}));
             // The old name must be gone as well, since a header that had missed the replacement
             // would still show it.
             QVERIFY(!app.header().title_label()->text().contains("Alt"));
             QCOMPARE(app.header().frame()->palette().color(QPalette::Window), QColor(DEFAULT_HEADER_COLOR));
         }},
        {"manual place",
         [](ConfigDocument& d, DashboardApp&) {
             // The check for this row polls while the event loop runs, because the city need not
             // be in place when the call returns.
             d.setManualLocation({{"city", "Kiel"}, {"lat", 54.3}, {"lon", 10.1}});
         },
         [](DashboardApp& app) { QTRY_COMPARE(app.liveInfo().current_city(), QStringLiteral("Kiel")); }},
        {"NOTAM source set",
         [](ConfigDocument& d, DashboardApp&) {
             // The address points to the local machine, so the test does not depend on an outside
             // service.
             d.setNotamSource("http://127.0.0.1:9/notam/{lat}/{lon}", "", "Authorization");
         },
         [](DashboardApp& app) { QVERIFY(app.header().notam_label()->isVisibleTo(app.rootWidget())); }},
        {"NOTAM source removed",
         [](ConfigDocument& d, DashboardApp& app) {
             // The source is set first and its label confirmed, so that the hidden label checked
             // afterwards is the result of the removal and not simply the state at start-up.
             d.setNotamSource("http://127.0.0.1:9/notam/{lat}/{lon}", "", "Authorization");
             // isVisibleTo asks whether the label would be visible if the root widget were shown.
             // It works even when the window is not on screen, where isVisible would be false.
             QVERIFY(app.header().notam_label()->isVisibleTo(app.rootWidget()));
             d.setNotamSource("", "", "Authorization");
         },
         [](DashboardApp& app) {
             QVERIFY(!app.header().notam_label()->isVisibleTo(app.rootWidget()));
             // Hiding the label is not enough: its text must be emptied too, or an old one would
             // be back as soon as the label is shown again.
             QCOMPARE(app.liveInfo().notam_var().get(), QString());
         }},
    };
    return table;
}

} // namespace

// Tests the document from three sides, driven by the tables above. Changes that apply must reach
// memory, file and listeners with one save; refused ones must leave all three alone; and the
// window must follow the document. The remaining tests make the write fail, which has two
// outcomes: an ordinary change stays in memory, while a replaced document is taken back. Each run
// builds its own Setup or AppFixture, so rows do not influence one another.
class TestConfigDocument : public QObject {
    Q_OBJECT
private slots:
    void eachChangeSavesOnceAndIsAnnounced_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(changes().size()); ++i)
            QTest::newRow(changes()[static_cast<std::size_t>(i)].name) << i;
    }

    void eachChangeSavesOnceAndIsAnnounced() {
        QFETCH(int, row);
        const Change& change = changes()[static_cast<std::size_t>(row)];
        Setup setup;
        ConfigDocument& document = *setup.document;
        QCOMPARE(document.saveCount(), 0); // loading writes nothing
        // Listeners see the document as it is after the change.
        QString seenByListener;
        // Runs while the signal is being sent, so it catches an announcement made before the data
        // was changed. When a change is announced twice, the later reading is the one kept.
        connect(&document, &ConfigDocument::changed, &document,
                [&] { seenByListener = change.readBack(document.config_data()); });

        change.make(document);
        // Holds for rows with two announcements as well: adding entries and selecting their tab is
        // still one save.
        QCOMPARE(document.saveCount(), 1);
        QCOMPARE(setup.heard, change.heard);
        QCOMPARE(change.readBack(document.config_data()), change.expected);
        // Memory and file are checked separately, since a change could reach one and miss the
        // other.
        QCOMPARE(change.readBack(setup.onDisk()), change.expected);
        QCOMPARE(seenByListener, change.expected);
        // A change that succeeds must not put a box in front of the user.
        QVERIFY(setup.prompts.asked.isEmpty());
    }

    void refusedChangesWriteNothing_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(refusals().size()); ++i)
            QTest::newRow(refusals()[static_cast<std::size_t>(i)].name) << i;
    }

    void refusedChangesWriteNothing() {
        QFETCH(int, row);
        Setup setup;
        ConfigDocument& document = *setup.document;
        // Brings the file into the form the document itself writes, so that the bytes can be
        // compared later. This is the one save counted below.
        QVERIFY(document.save_config());
        const QByteArray before = readFile(setup.path);
        const Json memory = document.config_data();

        QVERIFY(!refusals()[static_cast<std::size_t>(row)].make(document));
        // The count is needed beside the comparison of bytes: saving an unchanged document again
        // would leave the same bytes and go unnoticed there.
        QCOMPARE(document.saveCount(), 1);
        QCOMPARE(setup.heard, QStringList());
        // Compares the whole document, so a half-applied change in a part the row does not name is
        // found too.
        QVERIFY(document.config_data() == memory);
        QCOMPARE(readFile(setup.path), before);
    }

    // The header, the live information and the tab bar follow a change whoever makes it.
    void theWindowFollowsTheDocument_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(follows().size()); ++i)
            QTest::newRow(follows()[static_cast<std::size_t>(i)].name) << i;
    }

    void theWindowFollowsTheDocument() {
        QFETCH(int, row);
        const Follow& follow = follows()[static_cast<std::size_t>(row)];
        AppFixture fixture;
        // The configuration must be in place before start, which brings up the application with
        // it.
        fixture.writeConfig(kWindowConfig);
        DashboardApp& app = fixture.start();
        // Fixes the starting point. The rows about the active tab would mean little if another tab
        // were selected.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        follow.make(app.config(), app);
        follow.check(app);
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    // A change whose save fails stays in memory and is announced; the failure is shown over the
    // main window, or handed to the caller that asks for it.
    void failedSaveIsReported_data() {
        QTest::addColumn<bool>("askForError");
        QTest::newRow("shown") << false;
        QTest::newRow("handed over") << true;
    }

    void failedSaveIsReported() {
#ifdef Q_OS_UNIX
        QFETCH(bool, askForError);
        Setup setup;
        ConfigDocument& document = *setup.document;
        const QByteArray before = readFile(setup.path);
        QString error;
        // Starts as true, so the check below fails unless the call really reported a failure.
        bool saved = true;
        // The write fails part-way, as on a full disk.
        withFileSizeLimit(
            100, [&] { saved = document.setLastActiveTab("Zweit", askForError ? &error : nullptr); });

        QVERIFY(!saved);
        // The count covers attempts, so a failed save counts as well.
        QCOMPARE(document.saveCount(), 1);
        // The old file has to survive byte for byte. A write that went straight into it would
        // leave it cut short at the limit.
        QCOMPARE(readFile(setup.path), before);
        // The change is kept in memory although it was not written, so the user's work is not lost
        // and a later save can store it.
        QCOMPARE(text(document.config_data().at("settings").at("last_active_tab")), QStringLiteral("Zweit"));
        QCOMPARE(setup.heard, QStringList{"LastActiveTab/Zweit"});
        if (askForError) {
            // The message names the file in the platform's own notation, so the expected path is
            // converted the same way.
            QVERIFY2(error.contains(QDir::toNativeSeparators(setup.path)), qPrintable(error));
            // A caller that takes the error also takes over telling the user; a box on top would
            // report it twice.
            QVERIFY(setup.prompts.asked.isEmpty());
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(setup.prompts.asked.size(), 1);
            const ScriptedPrompts::Asked& shown = setup.prompts.asked.first();
            QCOMPARE(shown.kind, QStringLiteral("error"));
            QCOMPARE(shown.title, QStringLiteral("Speichern fehlgeschlagen"));
            QVERIFY2(shown.text.contains(QDir::toNativeSeparators(setup.path)), qPrintable(shown.text));
            // The box belongs to the main window handed in at construction and not to some other
            // window or none.
            QCOMPARE(shown.parent, &setup.window);
        }

        // The next change that can be written takes the earlier one along.
        document.setHeaderColor("#0F766E");
        QCOMPARE(text(setup.onDisk()["settings"]["last_active_tab"]), QStringLiteral("Zweit"));
#else
        QSKIP("needs a file size limit");
#endif
    }

    // The box runs an event loop: work that changes the document waits until it has been closed.
    void failureBoxHoldsBackOtherChanges() {
#ifdef Q_OS_UNIX
        Setup setup;
        ConfigDocument& document = *setup.document;
        bool busyWhileShown = false;
        // The hook is called while the box is being asked for, the one moment at which the gate
        // can be seen closed. Were no box shown, the flag would stay false and the test would
        // fail.
        setup.prompts.onAsk = [&](const ScriptedPrompts::Asked&) {
            busyWhileShown = setup.operations.busy();
        };
        withFileSizeLimit(100, [&] { document.setDashboardName("Leitstand"); });
        QVERIFY(busyWhileShown);
        // The gate must open again after the box, or work held back by it would wait for good.
        QVERIFY(!setup.operations.busy());
#else
        QSKIP("needs a file size limit");
#endif
    }

    // Import and reset: the other document is in force only once it has been written.
    void replacementThatCannotBeSavedKeepsTheOldDocument_data() {
        // The cause selects how the write breaks: "full" lets it run into a size limit and yields
        // a return value, "throws" raises an exception before the write. Both must lead to the
        // same state afterwards.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("askForError");
        QTest::newRow("full disk, error handed over") << "full" << true;
        QTest::newRow("full disk, error shown") << "full" << false;
        QTest::newRow("write breaks off") << "throws" << true;
    }

    void replacementThatCannotBeSavedKeepsTheOldDocument() {
        QFETCH(QString, cause);
        QFETCH(bool, askForError);
        Setup setup;
        ConfigDocument& document = *setup.document;
        const QByteArray before = readFile(setup.path);
        const Json memory = document.config_data();
        QString error;
        bool replaced = true;
        if (cause == "throws") {
            // The exception has to pass through to the caller, and the old document must be put
            // back on this path too.
            document.setBeforeWrite([] { throw std::runtime_error("abgebrochen"); });
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     document.replaceDocument(freshConfigDocument(), &error));
            // An exception leaves no return value, so the result is set by hand to let both causes
            // share the checks below.
            replaced = false;
        } else {
#ifdef Q_OS_UNIX
            withFileSizeLimit(100, [&] {
                replaced = document.replaceDocument(freshConfigDocument(), askForError ? &error : nullptr);
            });
#else
            QSKIP("needs a file size limit");
#endif
        }

        QVERIFY(!replaced);
        // This is the opposite of an ordinary failed change, which stays in memory. Here the
        // imported or fresh document is dropped and the earlier one is back in full.
        QVERIFY(document.config_data() == memory);
        QCOMPARE(readFile(setup.path), before);
        // Listeners hear nothing, as there is nothing new to show. An announcement would have them
        // reload a document that is not in force.
        QCOMPARE(setup.heard, QStringList());
        // The attempt counts even when the exception stops it before the write.
        QCOMPARE(document.saveCount(), 1);
        if (cause == "full" && askForError) {
            QVERIFY2(error.startsWith(QStringLiteral("Die Konfiguration konnte nicht nach ")),
                     qPrintable(error));
            QVERIFY(setup.prompts.asked.isEmpty());
        } else if (cause == "full") {
            // With no place to hand the error to, exactly one box appears.
            QCOMPARE(setup.prompts.titles(), QStringList{"Speichern fehlgeschlagen"});
        }

        // Still the old document: a change to it is written as usual.
        document.setBeforeWrite({});
        // The hook is cleared beforehand, as it would otherwise stop this save too. Removing entry
        // 0 of "Zweit" takes out the website and leaves the note.
        QVERIFY(document.removeEntry("Zweit", 0));
        QCOMPARE(names(setup.onDisk()["tabs"]["Zweit"]), QStringLiteral("Notiz"));
        // A fresh document has "Start" alone, so finding "Zweit" in the file shows that the old
        // document was the one saved.
        QCOMPARE(keys(setup.onDisk()["tabs"]), QStringLiteral("Start,Zweit"));
    }
};

// Setup holds a QWidget and the window tests start the whole application, so a full QApplication
// is needed here.
QTEST_MAIN(TestConfigDocument)
#include "test_config_document.moc"
