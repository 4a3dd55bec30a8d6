// SPDX-License-Identifier: MIT
// Undo of deletions on the real main window: entries, webcams and tabs come back through the
// footer's notice or Strg+Z, in reverse order, saved once, and the file is as it was before.
#include "app/deletion_notice.h"
#include "app/footer_bar.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/quick_find.h"
#include "app/tab_strip.h"
#include "app/webcam_page.h"
#include "app/webcam_tab.h"
#include "core/restore_rules.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/entry_ref.h"
#include "support/tab_look.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The webcam tab has no name of its own in the document: this button text serves as its tab name,
// for looking up the button in clickTab and for comparing with activeTab() in shownState.
const QString kWebcams = QString::fromUtf8("📷 Webcams");

// Numbers the entries from 0 and returns them without brackets, so sites(3) gives Seite 0, Seite 1
// and Seite 2. A caller may append one more entry if that text brings its own leading comma.
QString sites(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral(R"({"type": "website", "name": "Seite %1", "path": "seite%1.de"})").arg(i);
    return items.join(',');
}

// Three tabs with their colours, a view mode and a file in a tab's documents folder, three webcams.
QByteArray document(const QString& plan, int startSites, const QString& lastStartEntry) {
    // On a line of its own: moc reads "//" in a raw string of several lines as a comment.
    const QString webcams = QString::fromUtf8(
        R"([{"name": "A", "url": "https://a.example"}, {"name": "B", "url": "https://b.example"}, {"name": "C", "url": "https://c.example"}])");
    // The three texts go in with one call of arg(), which replaces all places in a single pass: a
    // percent sign inside an inserted path or name is not taken for a placeholder. The colours
    // differ from tab to tab, so a tab that came back with another one's colour is noticed.
    return QString::fromUtf8(R"({"tabs": {"Start": [%1],
        "Projekte": [{"type": "file", "name": "Plan", "path": "%2"}],
        "Privat": [{"type": "website", "name": "Bank", "path": "bank.de"}]},
      "settings": {"dashboard_name_v21_migrated": true, "startup_tab_mode": "last", "startup_tab": "Start",
        "last_active_tab": "Start",
        "tab_colors": {"Start": "#2563eb", "Projekte": "#b91c1c", "Privat": "#0f766e"},
        "tab_view_modes": {"Projekte": "Große Symbole", "Start": "Liste", "Privat": "Liste"}},
      "webcams": %3})")
        .arg(sites(startSites) + lastStartEntry, plan, webcams)
        .toUtf8();
}

// A file that cannot be opened reads as empty.
QByteArray fileBytes(const AppFixture& fixture) {
    QFile file(fixture.configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document in one line: every tab with its entry names, then the webcams.
QString summary(const Json& config) {
    QStringList parts;
    // The expected texts name Start, Projekte, Privat, which is not alphabetical. The comparison
    // therefore depends on Json keeping its keys in document order, and a tab put back at another
    // place changes the result.
    for (const auto& [tab, entries] : config.at("tabs").items()) {
        QStringList names;
        for (const Json& entry : entries)
            names << QString::fromStdString(entry.value("name", std::string()));
        // A tab without entries still appears, as "Privat[]", which tells it apart from a deleted
        // tab.
        parts << QString::fromStdString(tab) + QLatin1Char('[') + names.join(',') + QLatin1Char(']');
    }
    QStringList cams;
    for (const Json& cam : config.at("webcams"))
        cams << QString::fromStdString(cam.value("name", std::string()));
    return parts.join(' ') + QStringLiteral(" cams[") + cams.join(',') + QLatin1Char(']');
}

// Reads the names from the card widgets, not from the configuration, so a list that was not
// rebuilt after an undo is noticed. Each card must hold a label of the given name; the pointer is
// used unchecked.
QStringList cardTitles(DashboardApp& app) {
    QStringList titles;
    for (QFrame* card : app.webcams().webcamPage()->listFrame()->findChildren<QFrame*>(
             "webcam_card", Qt::FindDirectChildrenOnly))
        titles << card->findChild<QLabel*>("webcam_name_label")->text();
    return titles;
}

// Takes the names from the rows in the window, in their order there; the counterpart on disk is
// summary().
QStringList shownEntries(DashboardApp& app, const QString& tab) {
    QStringList names;
    for (const EntryRef& entry : entryRefs(app, tab))
        names << entry.name();
    return names;
}

// What the window shows: the tab row, the shown tab, its entries or webcam cards.
QString shownState(DashboardApp& app) {
    const QString active = app.tabs().activeTab().value_or(QString());
    // The webcam tab shows cards instead of list entries, so its content has to be read another
    // way.
    const QStringList content = active == kWebcams ? cardTitles(app) : shownEntries(app, active);
    // With the start document this gives "Start|Projekte|Privat|📷 Webcams @ Start: Seite 0,Seite
    // 1,Seite 2". One comparison thus covers the tab order, the shown tab and its content.
    return tabButtonTexts(app).join('|') + QStringLiteral(" @ ") + active + QStringLiteral(": ") +
           content.join(',');
}

// Settles the geometry at once and handles the waiting events. Clicks aimed at a rectangle, and
// comparisons of positions, would otherwise work with the places from before the last change.
void layOut(DashboardApp& app) {
    app.rootWidget()->layout()->activate();
    QApplication::processEvents();
}

// A real mouse click on the tab's button, so the tab changes by the same path as for a user. The
// tab must exist in the row.
void clickTab(DashboardApp& app, const QString& tab) {
    QTest::mouseClick(app.tabs().tabButton(tab), Qt::LeftButton);
    layOut(app);
}

// The row button "Löschen" of a list entry of the shown tab, clicked as the pointer does.
void deleteEntry(DashboardApp& app, int row) {
    // The rows are fetched anew on each call, because a deletion or a tab change can replace them.
    // The row number counts in the list as it is now: deleting row 0 twice removes the first two
    // entries.
    const QList<EntryRef> entries = entryRefs(app, app.tabs().activeTab().value_or(QString()));
    // A failed check in a helper leaves only the helper. The test function runs on, but is already
    // marked as failed.
    QVERIFY(row < entries.size());
    const QRect rect = entries[row]->buttonRect(QString::fromUtf8("Löschen"));
    // An empty rectangle means that the row offers no such button; its centre would then be no
    // place to click.
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(entries[row], Qt::LeftButton, {}, rect.center());
}

// Works on the cards of the webcam page by their position. Unlike deleteEntry it triggers the
// button directly, so neither the pointer nor the button's place on the screen matters.
void deleteWebcam(DashboardApp& app, int index) {
    const auto buttons =
        app.webcams().webcamPage()->listFrame()->findChildren<QPushButton*>("webcam_delete_button");
    QVERIFY(index < buttons.size());
    buttons.at(index)->click();
}

// "Löschen" in the tab's context menu, the question answered with yes.
void deleteTab(AppFixture& fixture, DashboardApp& app, const QString& tab) {
    // Must be set before the menu opens, because the question is asked while the chosen action
    // runs.
    fixture.prompts.answers = {true};
    // Queued before the event is sent: a menu that runs its own event loop does not return from
    // sendEvent until it is closed, so code placed after that call would come too late to choose
    // anything. The timer fires inside that loop.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without an open menu nothing is chosen, and the caller's checks find the tab still
        // there.
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // Only marks the action; the Return key below triggers it and closes the menu, as with
            // a keyboard.
            if (action->text() == QString::fromUtf8("Löschen"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QLabel* button = app.tabs().tabButton(tab);
    // The event carries the same point twice, once relative to the button and once on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(button, &event);
    // The offscreen platform leaves the closed menu's window active; a desktop gives it back.
    app.rootWidget()->activateWindow();
    // Key presses reach their shortcuts only in the active window, so a following pressUndo
    // depends on this.
    QVERIFY(QTest::qWaitForWindowActive(app.rootWidget()));
    layOut(app);
}

// Sends Strg+Z to the main window rather than to the notice, so it works whether or not the notice
// is showing. The layout afterwards lets the callers read rows and focus right away.
void pressUndo(DashboardApp& app) {
    QTest::keyClick(app.rootWidget(), Qt::Key_Z, Qt::ControlModifier);
    layOut(app);
}

DeletionNotice* notice(DashboardApp& app) {
    return app.footer().deletionNotice();
}

} // namespace

// Each test starts its own application through startApp, deletes by the same controls a user has,
// and undoes with the key or the notice's button. Three things are then compared: the bytes of the
// configuration file, the number of saves, and what the window shows. Byte equality is the
// strictest, since it also covers order, settings and formatting. Tests with a _data function run
// once per row, each time with a fresh application.
class UndoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> fixture;

    // Depends on the folders of the fixture, so the fixture must exist before the first call. The
    // subfolder bears the name of the tab that holds the entry.
    QString planPath() const { return fixture->folders.documentsDir + QStringLiteral("/Projekte/Plan.txt"); }

    // The window active (the keys reach it) and the file written once by the program itself, so
    // that its bytes can be compared with what later saves write.
    DashboardApp& startApp(int startSites = 3, const QString& lastStartEntry = QString()) {
        fixture = std::make_unique<AppFixture>();
        // The file is opened for writing below, which does not create missing folders.
        QDir().mkpath(QFileInfo(planPath()).path());
        QFile plan(planPath());
        // Ends the whole run: without this file the checks that a tab's documents outlive the tab
        // would mean nothing.
        if (!plan.open(QIODevice::WriteOnly) || plan.write("Plan") != 4)
            qFatal("cannot write the plan");
        plan.close();
        // Has to happen before start(), so that the program reads this document when it comes up.
        fixture->writeConfig(document(planPath(), startSites, lastStartEntry));
        DashboardApp& app = fixture->start();
        app.rootWidget()->activateWindow();
        // Only a warning, because QVERIFY leaves the function with a plain return, which a
        // function returning a reference cannot do.
        if (!QTest::qWaitForWindowActive(app.rootWidget()))
            qWarning("window not active");
        // Tests may rely on Start being the shown tab when they begin; deleteEntry works on
        // whatever tab is shown.
        clickTab(app, "Start");
        return app;
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failure, so no
    // window or temporary folder reaches the next one.
    void cleanup() { fixture.reset(); }

    // Places are clamped to the list as it is now; a tab keeps one note, in front.
    void placesOfWhatComesBack_data() {
        // The values of a row are streamed in the order of these columns. The index is the place
        // the item had when it was deleted; the list is what is there when it comes back.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("placed"); // -1: not put back
        QTest::addColumn<QString>("after");
        // An entry with this file name counts as the tab's note. The last row spells it in
        // capitals and is still recognised as the same note.
        const QString note = R"({"path":"/d/Start/Notiz.txt"})";
        QTest::newRow("old place") << R"(["a","c"])" << 1 << R"("b")" << 1 << R"(["a","b","c"])";
        // The old place 5 lies behind the end of a list of one, so the item is appended at 1.
        QTest::newRow("behind a shorter list") << R"(["a"])" << 5 << R"("z")" << 1 << R"(["a","z"])";
        QTest::newRow("into an empty list") << "[]" << 3 << R"("z")" << 0 << R"(["z"])";
        // Place 0 belongs to the note, so the entry moves to 1 and the note stays in front.
        QTest::newRow("behind the note") << QStringLiteral("[%1,\"a\"]").arg(note) << 0 << R"("z")" << 1
                                         << QStringLiteral("[%1,\"z\",\"a\"]").arg(note);
        QTest::newRow("a note goes in front")
            << R"(["a"])" << 1 << note << 0 << QStringLiteral("[%1,\"a\"]").arg(note);
        // With a note already there the deleted one is dropped: no place is returned and the list
        // stays as it was.
        QTest::newRow("a newer note stays")
            << QStringLiteral("[%1]").arg(note) << 0 << R"({"path":"/d/Start/NOTIZ.TXT"})" << -1
            << QStringLiteral("[%1]").arg(note);
    }
    void placesOfWhatComesBack() {
        QFETCH(QString, list);
        QFETCH(int, index);
        QFETCH(QString, item);
        QFETCH(int, placed);
        QFETCH(QString, after);
        Json entries = Json::parse(list.toStdString());
        // The list is changed in place, and the result is the place the item got, or nothing if it
        // was refused. The next line turns nothing into -1 to match the column.
        const std::optional<int> at = putEntryBack(entries, index, Json::parse(item.toStdString()));
        QCOMPARE(at.value_or(-1), placed);
        // The expected text is parsed and written out again, so spaces in the test data make no
        // difference.
        QCOMPARE(QString::fromStdString(entries.dump()),
                 QString::fromStdString(Json::parse(after.toStdString()).dump()));
        // Webcams have no note: the same place, clamped, always.
        Json webcams = Json::parse(list.toStdString());
        // Taken before the insertion, because the clamping refers to the old length: index 5 with
        // one element gives 1.
        const int size = static_cast<int>(webcams.size());
        // The same rows run here, including those with a note. "behind the note" gives place 0
        // now, not 1, and "a newer note stays" is inserted all the same, so the list always grows
        // by one.
        QCOMPARE(putWebcamBack(webcams, index, Json::parse(item.toStdString())), std::min(index, size));
        QCOMPARE(static_cast<int>(webcams.size()), size + 1);
    }

    void undoBringsBackTheDeleted_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tab");
        // The row of the entry or the card. For a tab the value is not used.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("noticeText");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("entry in the middle, button") << "entry"
                                                     << "Start" << 1 << "„Seite 1“ gelöscht" << true;
        QTest::newRow("last entry, Strg+Z") << "entry"
                                            << "Start" << 2 << "„Seite 2“ gelöscht" << false;
        QTest::newRow("only entry of a tab") << "entry"
                                             << "Privat" << 0 << "„Bank“ gelöscht" << false;
        QTest::newRow("webcam in the middle, button") << "webcam" << kWebcams << 1 << "„B“ gelöscht" << true;
        QTest::newRow("first webcam, Strg+Z") << "webcam" << kWebcams << 0 << "„A“ gelöscht" << false;
        // The rows for tabs differ in where the tab stands: between others, shown and first, or
        // last before the webcams. Each has to return to its place in the row.
        QTest::newRow("tab beside the shown one") << "tab"
                                                  << "Projekte" << 0 << "„Projekte“ gelöscht" << false;
        QTest::newRow("the shown tab, button") << "tab"
                                               << "Start" << 0 << "„Start“ gelöscht" << true;
        QTest::newRow("last tab of the row") << "tab"
                                             << "Privat" << 0 << "„Privat“ gelöscht" << false;
    }
    void undoBringsBackTheDeleted() {
        QFETCH(QString, kind);
        QFETCH(QString, tab);
        QFETCH(int, index);
        QFETCH(QString, noticeText);
        QFETCH(bool, byButton);
        DashboardApp& app = startApp();
        // A tab to be deleted is not shown first. Start stays in front, so "Projekte" goes while
        // it stands beside the shown tab and "Start" goes while it is shown itself.
        if (kind != QLatin1String("tab"))
            clickTab(app, tab);
        // Taken after the click, so that whatever a change of tab writes belongs to the state the
        // undo has to restore.
        const QByteArray before = fileBytes(*fixture);
        const QString shownBefore = shownState(app);
        QVERIFY(notice(app)->isHidden());

        if (kind == QLatin1String("entry"))
            deleteEntry(app, index);
        else if (kind == QLatin1String("webcam"))
            deleteWebcam(app, index);
        else
            deleteTab(*fixture, app, tab);
        // Proves that the deletion reached the disk. Without this the later comparison with the
        // old bytes would pass even if nothing had been saved.
        QVERIFY(fileBytes(*fixture) != before);
        QVERIFY(notice(app)->isVisible());
        QCOMPARE(notice(app)->text(), noticeText);
        QCOMPARE(notice(app)->undoButton()->text(), QString::fromUtf8("Rückgängig"));
        // A tab's documents folder stays when the tab goes: its files are there for the undo.
        QVERIFY(QFileInfo::exists(planPath()));

        // Counted after the deletion, so the difference below belongs to the undo alone.
        const int saves = app.config().saveCount();
        if (byButton)
            QTest::mouseClick(notice(app)->undoButton(), Qt::LeftButton);
        else
            pressUndo(app);
        layOut(app);
        // Exactly one save: bringing back a tab with its colour, view mode and entries must not
        // write the file piece by piece.
        QCOMPARE(app.config().saveCount(), saves + 1);
        QCOMPARE(fileBytes(*fixture), before);
        QCOMPARE(shownState(app), shownBefore);
        // The only deletion is undone, so the notice has nothing left to offer.
        QVERIFY(notice(app)->isHidden());

        if (kind == QLatin1String("tab")) {
            // Colour, view mode and entries came back with it.
            const QHash<QString, QStringList> looks{
                {"Start", {"#2563eb", "Liste", "Seite 0", "Seite 1", "Seite 2"}},
                {"Projekte", {"#b91c1c", QString::fromUtf8("Große Symbole"), "Plan"}},
                {"Privat", {"#0f766e", "Liste", "Bank"}},
            };
            // The first value is the colour, the second the view mode, and everything from the
            // third on the entry names, which is why mid(2) is compared with the list.
            const QStringList look = looks.value(tab);
            // The expected colours are those of a shown tab, so the tab has to be brought to the
            // front first.
            clickTab(app, tab);
            QCOMPARE(shownTabLook(app.tabs().tabButton(tab)).background, look.at(0));
            QCOMPARE(app.linkPages().linkPage(tab)->view_mode_var(), look.at(1));
            QCOMPARE(shownEntries(app, tab), look.mid(2));
        }
        // Nothing more to undo.
        const QByteArray after = fileBytes(*fixture);
        // The history is empty now; a further Strg+Z must neither repeat the undo nor write
        // something else.
        pressUndo(app);
        QCOMPARE(fileBytes(*fixture), after);
    }

    void severalUndosGoBackInReverseOrder() {
        DashboardApp& app = startApp();
        const QByteArray original = fileBytes(*fixture);
        // Four deletions follow: Seite 0, webcam C, the tab Privat and Seite 1. The last one uses
        // row 0 again, because Seite 1 has moved up by then.
        deleteEntry(app, 0);
        clickTab(app, kWebcams);
        deleteWebcam(app, 2);
        deleteTab(*fixture, app, "Privat");
        // The webcams are still in front, and deleteEntry needs the list of Start.
        clickTab(app, "Start");
        deleteEntry(app, 0);
        // The notice names the latest deletion, the one the next undo takes back.
        QCOMPARE(notice(app)->text(), QString::fromUtf8("„Seite 1“ gelöscht"));
        QCOMPARE(summary(fixture->configOnDisk()), "Start[Seite 2] Projekte[Plan] cams[A,B]");

        // The state after each undo, latest deletion first: Seite 1, then Privat, then C, then
        // Seite 0. Seite 0 returns to place 0, ahead of Seite 1, which came back earlier.
        const QStringList steps{
            "Start[Seite 1,Seite 2] Projekte[Plan] cams[A,B]",
            "Start[Seite 1,Seite 2] Projekte[Plan] Privat[Bank] cams[A,B]",
            "Start[Seite 1,Seite 2] Projekte[Plan] Privat[Bank] cams[A,B,C]",
            "Start[Seite 0,Seite 1,Seite 2] Projekte[Plan] Privat[Bank] cams[A,B,C]",
        };
        for (const QString& expected : steps) {
            const int saves = app.config().saveCount();
            pressUndo(app);
            // Read from disk after every step, so each undo has to save its own result and not
            // only the last one.
            QCOMPARE(summary(fixture->configOnDisk()), expected);
            QCOMPARE(app.config().saveCount(), saves + 1);
        }
        // After all four steps even the settings, such as the last shown tab, are what they were
        // at the start.
        QCOMPARE(fileBytes(*fixture), original);
        QCOMPARE(shownEntries(app, "Start"), QStringList({"Seite 0", "Seite 1", "Seite 2"}));
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Projekte", "Privat", kWebcams}));

        // A document put in force (backup import, factory reset) ends the history.
        deleteEntry(app, 0);
        // The document is replaced by an equal one, so its content cannot be the reason why the
        // next undo does nothing.
        QVERIFY(app.config().replaceDocument(app.config().config_data()));
        // Counted after the replacement, which may save on its own.
        const int saves = app.config().saveCount();
        pressUndo(app);
        QCOMPARE(app.config().saveCount(), saves);
        QCOMPARE(summary(fixture->configOnDisk()),
                 "Start[Seite 1,Seite 2] Projekte[Plan] Privat[Bank] cams[A,B,C]");
    }

    void entryOfADeletedTab_data() {
        QTest::addColumn<bool>("newTabOfThatName");
        QTest::newRow("goes back with its tab") << false;
        QTest::newRow("skipped when a new tab took the name") << true;
    }
    void entryOfADeletedTab() {
        QFETCH(bool, newTabOfThatName);
        DashboardApp& app = startApp();
        // Privat has to be shown before the bytes are taken: the undo of the tab shows it again,
        // and the stored last tab has to match in the end.
        clickTab(app, "Privat");
        const QByteArray before = fileBytes(*fixture);
        // The entry goes before its tab, so the history holds two steps, and the older one needs
        // the result of the newer one.
        deleteEntry(app, 0);
        deleteTab(*fixture, app, "Privat");
        QCOMPARE(summary(fixture->configOnDisk()),
                 "Start[Seite 0,Seite 1,Seite 2] Projekte[Plan] cams[A,B,C]");

        if (!newTabOfThatName) {
            // The tab first, as it was when it went (without the entry deleted before), then the entry.
            pressUndo(app);
            QCOMPARE(summary(fixture->configOnDisk()),
                     "Start[Seite 0,Seite 1,Seite 2] Projekte[Plan] Privat[] cams[A,B,C]");
            QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
            pressUndo(app);
            QCOMPARE(fileBytes(*fixture), before);
            QCOMPARE(shownEntries(app, "Privat"), QStringList({"Bank"}));
            return;
        }
        // The new tab is newer than both steps: neither touches it, each says so on the console.
        app.config().addTab("Privat", "#123456");
        const QByteArray withNewTab = fileBytes(*fixture);
        // The new tab was added directly through the configuration, so the count is taken after
        // that change and covers only the undo.
        const int saves = app.config().saveCount();
        QVERIFY(notice(app)->isVisible());
        // One key press is enough for both messages: a step that cannot be carried out is dropped
        // and the next older one is tried in the same go.
        const QString console = QString::fromUtf8(captureStdout([&] { pressUndo(app); }));
        QVERIFY2(console.contains(QString::fromUtf8(
                     "Rückgängig übersprungen: Karteireiter „Privat“ gibt es schon wieder")),
                 qPrintable(console));
        QVERIFY2(console.contains(QString::fromUtf8(
                     "Rückgängig übersprungen: Eintrag „Bank“: sein Karteireiter ist gelöscht")),
                 qPrintable(console));
        // Skipped steps must not save, not even an unchanged document.
        QCOMPARE(app.config().saveCount(), saves);
        QCOMPARE(fileBytes(*fixture), withNewTab);
        // Bank must not turn up in the new tab merely because it bears the old name.
        QCOMPARE(shownEntries(app, "Privat"), QStringList());
        // Nothing is left to bring back: no button that does nothing.
        QVERIFY(notice(app)->isHidden());
    }

    // A rename of the tab that stood in for a deleted one is no choice of the user: the deleted tab
    // comes back shown and as the start-up tab.
    void shownTabComesBackAfterItsStandInIsRenamed() {
        DashboardApp& app = startApp();
        deleteTab(*fixture, app, "Start");
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Projekte"));
        // Renaming goes through the configuration and touches the very tab that the settings now
        // name as the last one shown.
        app.config().renameTab("Projekte", "Arbeit");
        layOut(app);
        pressUndo(app);
        const Json settings = fixture->configOnDisk()["settings"];
        QCOMPARE(jtext(settings["last_active_tab"]), QStringLiteral("Start"));
        QCOMPARE(jtext(settings["startup_tab"]), QStringLiteral("Start"));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        QCOMPARE(summary(fixture->configOnDisk()),
                 "Start[Seite 0,Seite 1,Seite 2] Arbeit[Plan] Privat[Bank] cams[A,B,C]");
    }

    // The tab row is built anew on every change of the tabs; the focus of a keyboard user stays
    // in it, on the shown tab's button, instead of being lost with the old buttons.
    void focusStaysInTheTabRow_data() {
        // An empty text stands for the plus button, which is part of the row but belongs to no
        // tab.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("on the deleted tab's button") << "Projekte"
                                                     << "Projekte"
                                                     << "Start";
        QTest::newRow("on the shown tab, deleted") << "Start"
                                                   << "Start"
                                                   << "Projekte";
        QTest::newRow("on the plus button") << ""
                                            << "Privat"
                                            << "Start";
    }
    void focusStaysInTheTabRow() {
        QFETCH(QString, focused);
        QFETCH(QString, deleted);
        QFETCH(QString, shownAfter);
        DashboardApp& app = startApp();
        // This pointer belongs to the row as it is before the deletion. It must not be used
        // afterwards, because the row is then built anew; the later checks ask for the buttons
        // again.
        QWidget* start = focused.isEmpty() ? app.tabs().plusButton() : app.tabs().tabButton(focused);
        start->setFocus(Qt::TabFocusReason);
        // Makes sure the starting point holds: without an active window there is no focus widget,
        // and the test would prove nothing.
        QCOMPARE(QApplication::focusWidget(), start);
        deleteTab(*fixture, app, deleted);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), shownAfter);
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton(shownAfter));
        pressUndo(app);
        // Which tab is shown after the undo depends on the row: a tab that was shown when it was
        // deleted comes back to the front, one beside it does not. The focus has to follow in
        // either case.
        const QString shown = app.tabs().activeTab().value_or(QString());
        QVERIFY(app.tabs().tabButton(deleted));
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton(shown));
    }

    void twentyOneDeletionsKeepTwenty() {
        DashboardApp& app = startApp(21);
        // Row 0 each time, so Seite 0 is the oldest step and Seite 20 the latest.
        for (int i = 0; i < 21; ++i)
            deleteEntry(app, 0);
        QCOMPARE(shownEntries(app, "Start"), QStringList());
        const int saves = app.config().saveCount();
        // Two presses more than there are steps. They must do nothing, which the count of exactly
        // 20 saves shows.
        for (int i = 0; i < 22; ++i)
            pressUndo(app);
        QCOMPARE(app.config().saveCount(), saves + 20);
        QStringList back;
        // Seite 0 is missing: its step was pushed out when the twenty-first deletion came in.
        for (int i = 1; i <= 20; ++i)
            back << QStringLiteral("Seite %1").arg(i);
        QCOMPARE(shownEntries(app, "Start"), back);
        QCOMPARE(summary(fixture->configOnDisk()),
                 QStringLiteral("Start[%1] Projekte[Plan] Privat[Bank] cams[A,B,C]").arg(back.join(',')));
    }

    void noticeStaysItsTimeAndLeavesTheFooterAlone() {
        const QString longName = QString(200, QLatin1Char('x'));
        // The long name becomes the fourth entry of Start, at row 3. The text begins with a comma
        // because it is appended to the three generated entries.
        DashboardApp& app = startApp(
            3, QStringLiteral(R"(, {"type": "website", "name": "%1", "path": "lang.de"})").arg(longName));
        FooterBar& footer = app.footer();
        QCOMPARE(notice(app)->durationMs(), DeletionNotice::DEFAULT_DURATION_MS);
        QCOMPARE(DeletionNotice::DEFAULT_DURATION_MS, 10000);
        // The order matters: below, before[2] is the VPN label and before[3] the maker's mark.
        const QList<QWidget*> others{footer.nfon_status_frame(), footer.aruba_status_frame(),
                                     footer.vpn_footer_label(), footer.makerMark()};
        // Positions relative to the main window, so a shift of an enclosing frame counts as well.
        // The geometry of the frame around the maker's mark is added last, to notice a footer that
        // grows with the notice.
        const auto places = [&] {
            QList<QRect> rects;
            for (QWidget* widget : others)
                rects << QRect(widget->mapTo(app.rootWidget(), QPoint(0, 0)), widget->size());
            rects << footer.makerMark()->parentWidget()->geometry();
            return rects;
        };
        const QList<QRect> before = places();

        constexpr int shortMs = 300;
        // Spares the test the ten seconds of the real duration, which is checked above as a plain
        // value.
        notice(app)->setDurationMs(shortMs);
        QElapsedTimer shown;
        // Started before the deletion, so the measured time is at least as long as the notice was
        // visible. If it falls below the set duration, the notice went too early.
        shown.start();
        deleteEntry(app, 0);
        layOut(app);
        QVERIFY(notice(app)->isVisible());
        QCOMPARE(places(), before);
        // Beside the maker's mark, within the footer.
        const QRect box(notice(app)->mapTo(app.rootWidget(), QPoint(0, 0)), notice(app)->size());
        // The notice lies strictly between the VPN label and the maker's mark, without a shared
        // pixel column.
        QVERIFY(box.right() < before[3].left());
        QVERIFY(box.left() > before[2].right());
        QVERIFY(footer.makerMark()->parentWidget()->geometry().contains(box));

        // The limit is generous for slow machines; the lower bound follows in the next line.
        QTRY_VERIFY_WITH_TIMEOUT(notice(app)->isHidden(), 5000);
        QVERIFY(shown.elapsed() >= shortMs);
        QCOMPARE(places(), before);
        // Strg+Z still works once the notice is gone.
        pressUndo(app);
        QCOMPARE(shownEntries(app, "Start"), QStringList({"Seite 0", "Seite 1", "Seite 2", longName}));

        // A long name is cut, the words around it stay; the whole text is the tooltip.
        deleteEntry(app, 3);
        layOut(app);
        const QString text = notice(app)->text();
        QVERIFY2(text.startsWith(QString::fromUtf8("„x")) && text.endsWith(QString::fromUtf8("…“ gelöscht")),
                 qPrintable(text));
        // The name alone has 200 characters, so even with the words around it the shown text has
        // to be shorter than that.
        QVERIFY(text.size() < longName.size());
        // The tooltip sits on the label inside the notice, not on the notice itself.
        QCOMPARE(notice(app)->findChild<QLabel*>("deletion_notice_label")->toolTip(),
                 QString::fromUtf8("„%1“ gelöscht").arg(longName));
        QCOMPARE(places(), before);
    }

    void strgZInATextFieldIsTheFieldsOwn() {
        DashboardApp& app = startApp();
        deleteEntry(app, 0);
        const QByteArray deleted = fileBytes(*fixture);
        // Strg+F opens the quick search, whose text field then takes the keys.
        QTest::keyClick(app.rootWidget(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* field = app.quickFind().field();
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // The field has undone its own typing. Together with the unchanged file in the next line,
        // this shows that the key went to the field and did not reach the undo of deletions.
        QVERIFY(field->text() != QLatin1String("abc"));
        QCOMPARE(fileBytes(*fixture), deleted);
        QVERIFY(notice(app)->isVisible());

        QTest::keyClick(field, Qt::Key_Escape);
        // Polled, because the field may close only after further events. The next Strg+Z has to
        // find it gone.
        QTRY_VERIFY(!app.quickFind().isVisible());
        pressUndo(app);
        QCOMPARE(shownEntries(app, "Start"), QStringList({"Seite 0", "Seite 1", "Seite 2"}));
    }
};

// Provides the QApplication that the widgets need. The moc output is included below because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(UndoTest)
#include "test_undo.moc"
