// SPDX-License-Identifier: MIT
// Quick find and the window keys on the real main window: typing, moving, opening, showing in the
// tab, closing; each key reaching the action of its button.
#include "app/config_document.h"
#include "app/header_bar.h"
#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/quick_find.h"
#include "app/tab_strip.h"
#include "core/user_folders.h"
#include "support/app_fixture.h"
#include "ui/clickable_label.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The webcam tab's name, icon included. It appears after the "@" in webcam hits and selects that
// tab in the key tests.
const QString kWebcams = QString::fromUtf8("📷 Webcams");

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Joins the two columns of each row, for example "Plan @ Praxis". The rows keep the order of the
// list, so comparing the result checks the ranking as well as the matches.
QStringList shownHits(QuickFind& find) {
    QStringList rows;
    for (int i = 0; i < find.hitList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = find.hitList()->topLevelItem(i);
        rows << row->text(0) + QStringLiteral(" @ ") + row->text(1);
    }
    return rows;
}

// Closes every modal dialog that opens and remembers its class.
class ModalCatcher : public QObject {
public:
    // Class names in the order in which the dialogs were closed. A test compares the whole list,
    // so an unexpected second dialog fails it too.
    QStringList seen;
    ModalCatcher() {
        // A modal dialog runs its own event loop, in which this timer keeps firing, so the dialog
        // is closed even while the key press that opened it is still waiting. With no modal
        // widget, or one that is not a QDialog, the cast gives null and the tick does nothing.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The name is taken before reject(), since the dialog need not outlive its
                // closing.
                seen << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

} // namespace

// Each test starts the whole application on a fresh fixture, drives it with key presses and reads
// the outcome from the hit list, from the addresses and paths the fixture's platform recorded, or
// from the configuration on disk. The helpers stand before "private slots", so QtTest does not run
// them as tests.
class TestQuickFind : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> fixture;
    // Target of the entry "Plan", set by startApp(). Its file name differs from the entry's name,
    // so a hit for "strasse" can only come from the path.
    QString filePath;

    // Writes the file, the configuration and the note first and starts the application last, so
    // that it finds them all in place. The returned reference belongs to the fixture and is valid
    // until cleanup() runs.
    DashboardApp& startApp() {
        fixture = std::make_unique<AppFixture>();
        filePath = fixture->home.filePath(QStringLiteral("Straßenplan.pdf"));
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("no fixture file");
        file.write("%PDF");
        file.close();
        // Other tests count on this layout. The tabs are Start, Praxis and the webcams, in that
        // order, so Strg+2 means Praxis. In Praxis, row 0 is "Ärzteportal", row 1 "Plan" and row 2
        // "Portal Ärztekammer"; the changes in hitsFollowChanges() address them by these numbers.
        const QString config =
            QStringLiteral(
                "{\"tabs\": {\"Start\": [{\"name\": \"Wiki\", \"path\": \"https://wiki.example\", \"type\": "
                "\"website\"}], \"Praxis\": [{\"name\": \"Ärzteportal\", \"path\": "
                "\"https://aerzte.example\", "
                "\"type\": \"website\"}, {\"name\": \"Plan\", \"path\": \"%1\", \"type\": \"file\"}, "
                "{\"name\": \"Portal Ärztekammer\", \"path\": \"https://kammer.example\", \"type\": "
                "\"website\"}]}, "
                "\"webcams\": [{\"name\": \"Zugspitze\", \"url\": \"https://cam.example/zug\"}], "
                "\"settings\": {\"dashboard_name_v21_migrated\": true, \"last_active_tab\": \"Start\"}}")
                .arg(filePath);
        fixture->writeConfig(config.toUtf8());
        // A tab's note lies in a folder named after the tab. Only Praxis gets one here, so note
        // hits end in "@ Praxis".
        const QString noteDir = QDir(fixture->folders.documentsDir).filePath(sanitize_folder_name("Praxis"));
        QDir().mkpath(noteDir);
        QFile note(QDir(noteDir).filePath(QStringLiteral("Notiz.txt")));
        if (!note.open(QIODevice::WriteOnly))
            qFatal("no note");
        // Two lines, with the text searched for in the second: a hit has to show the matching
        // line, not the first one.
        note.write(QString::fromUtf8("Einkauf\nRückruf Müller morgen\n").toUtf8());
        note.close();
        DashboardApp& app = fixture->start();
        // Keyboard focus needs an active window. If it does not become active there is only a
        // warning, and tests that depend on focus fail at their own checks.
        app.rootWidget()->activateWindow();
        if (!QTest::qWaitForWindowActive(app.rootWidget()))
            qWarning("window not active");
        return app;
    }

    // Goes through the real shortcut instead of calling quick find directly. Text from an earlier
    // search may still be in the field, so callers that open it again clear it before typing.
    QuickFind& openFind(DashboardApp& app) {
        QTest::keyClick(app.rootWidget(), Qt::Key_F, Qt::ControlModifier);
        return app.quickFind();
    }

private slots:
    // QtTest calls this after every test and every data row. It destroys the application with its
    // fixture, so nothing carries over to the next row.
    void cleanup() { fixture.reset(); }

    void typingRanksAndOpensThroughThePlatform() {
        DashboardApp& app = startApp();
        // The file's bytes and the save counter are noted before the first key press, to be
        // compared at the end.
        const QByteArray before = fileBytes(fixture->configPath());
        const int saves = app.config().saveCount();
        QuickFind& find = openFind(app);
        QVERIFY(find.isVisible());
        QVERIFY(find.field()->hasFocus());

        // Typed "ae" has to match "Ä". The second hit proves it: its address, kammer.example, does
        // not contain the typed text, so it can only match by name.
        QTest::keyClicks(find.field(), "aerzte");
        // The name that starts with the text first, the tab beside each hit.
        QCOMPARE(shownHits(find), QStringList({QString::fromUtf8("Ärzteportal @ Praxis"),
                                               QString::fromUtf8("Portal Ärztekammer @ Praxis")}));
        // The first hit is selected from the start, so one Down moves to "Portal Ärztekammer".
        // Both keys go to the field; the user never has to leave it to move through the list.
        QTest::keyClick(find.field(), Qt::Key_Down);
        QTest::keyClick(find.field(), Qt::Key_Return);
        QVERIFY(!find.isVisible());
        QTRY_COMPARE(fixture->platform.openedUrls, QStringList({"https://kammer.example"}));

        // A file entry opens as its double click does; "strasse" finds "Straßenplan".
        openFind(app);
        find.field()->clear();
        // "ss" has to match the "ß" in the file name of the entry's path.
        QTest::keyClicks(find.field(), "strasse");
        QCOMPARE(shownHits(find), QStringList({QString::fromUtf8("Plan @ Praxis")}));
        // Key_Enter is the key on the number pad, a different code from Key_Return above; both
        // open the selected hit.
        QTest::keyClick(find.field(), Qt::Key_Enter);
        QTRY_COMPARE(fixture->platform.openedPaths, QStringList({filePath}));

        // Searching and opening wrote nothing.
        QCOMPARE(app.config().saveCount(), saves);
        QCOMPARE(fileBytes(fixture->configPath()), before);
        // Start has no note, and looking for one must not create its folder.
        QVERIFY(!QFileInfo::exists(QDir(fixture->folders.documentsDir).filePath("Start")));
    }

    void webcamHitOpensLikeItsButton() {
        DashboardApp& app = startApp();
        QuickFind& find = openFind(app);
        // Capitals find "Zugspitze", so case does not matter. The hit carries the camera icon
        // before its name.
        QTest::keyClicks(find.field(), "ZUG");
        QCOMPARE(shownHits(find), QStringList({QString::fromUtf8("📷 Zugspitze @ ") + kWebcams}));
        QTest::keyClick(find.field(), Qt::Key_Return);
        QTRY_COMPARE(fixture->platform.openedUrls, QStringList({"https://cam.example/zug"}));
    }

    void noteHitOpensTheNoteEditor() {
        DashboardApp& app = startApp();
        QuickFind& find = openFind(app);
        QTest::keyClicks(find.field(), QString::fromUtf8("rueckruf"));
        // Notes are read on a worker and join the hits when they arrive.
        QTRY_COMPARE(shownHits(find),
                     QStringList({QString::fromUtf8("📝 Notiz: Rückruf Müller morgen @ Praxis")}));
        // Has to exist before Return is pressed: the editor is modal, and without the catcher
        // nothing would close it.
        ModalCatcher catcher;
        QTest::keyClick(find.field(), Qt::Key_Return);
        QTRY_COMPARE(catcher.seen, QStringList({"NoteEditor"}));
    }

    // Only the first mebibyte of a note is searched; the file is left as it is.
    void onlyTheStartOfAHugeNoteIsSearched() {
        DashboardApp& app = startApp();
        const QString notePath =
            QDir(QDir(fixture->folders.documentsDir).filePath(sanitize_folder_name("Praxis")))
                .filePath("Notiz.txt");
        // The first line takes 12 bytes and the filler 1048576, so "Schlusswort" starts at offset
        // 1048589, beyond the first mebibyte of 1048576 bytes, while "Anfangswort" lies at its
        // very start.
        QByteArray bytes = "Anfangswort\n";
        bytes += QByteArray(1024 * 1024, 'x');
        bytes += "\nSchlusswort\n";
        // Replaces the note from startApp() before quick find is opened, because the notes are
        // read at each opening.
        QFile note(notePath);
        QVERIFY(note.open(QIODevice::WriteOnly));
        QCOMPARE(note.write(bytes), bytes.size());
        note.close();

        QuickFind& find = openFind(app);
        QTest::keyClicks(find.field(), "anfangswort");
        QTRY_COMPARE(shownHits(find), QStringList({QString::fromUtf8("📝 Notiz: Anfangswort @ Praxis")}));
        // The hit above has shown that the note has arrived from the worker. An empty list now
        // means that the word was not found, not that the note is still being read, so no waiting
        // is needed.
        find.field()->setText(QStringLiteral("schlusswort"));
        QCOMPARE(shownHits(find), QStringList());
        QCOMPARE(fileBytes(notePath), bytes);
    }

    void altReturnShowsTheEntryInItsTab() {
        DashboardApp& app = startApp();
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        QuickFind& find = openFind(app);
        QTest::keyClicks(find.field(), "kammer");
        // With Alt held, Return goes to the entry's tab instead of opening the entry; the last
        // check of this test makes sure no address was opened.
        QTest::keyClick(find.field(), Qt::Key_Return, Qt::AltModifier);
        QTRY_COMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Praxis"));
        // Chosen as a click chooses it: remembered as the last tab.
        QCOMPARE(jtext(fixture->configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Praxis"));
        LinkEntryView* view = app.linkPages().linkPage("Praxis")->canvas;
        // markedRow() is -1 while nothing is marked, so the row is kept in a variable: the mark
        // goes out by itself and a later call could already give -1.
        const int marked = view->markedRow();
        QVERIFY(marked >= 0);
        QCOMPARE(view->entryModel()->row(marked).name, QString::fromUtf8("Portal Ärztekammer"));
        // The whole entry must lie inside the visible area, not just be marked somewhere outside
        // it.
        QVERIFY(view->viewport()->rect().contains(view->entryRect(marked)));
        // The mark is temporary and has to be gone within three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(view->markedRow(), -1, 3000);
        QVERIFY(fixture->platform.openedUrls.isEmpty());
    }

    void escapeClosesAndSlashOpens() {
        DashboardApp& app = startApp();
        QuickFind& find = app.quickFind();
        QVERIFY(!find.isVisible());
        // Sent to the window, "/" opens quick find; sent to the field further down, the same key
        // must only add a character.
        QTest::keyClick(app.rootWidget(), Qt::Key_Slash, Qt::NoModifier);
        QVERIFY(find.isVisible());
        QVERIFY(find.field()->hasFocus());
        // In the field "/" is text.
        QTest::keyClicks(find.field(), "wiki/");
        QCOMPARE(find.field()->text(), QStringLiteral("wiki/"));
        QTest::keyClick(find.field(), Qt::Key_Escape);
        QVERIFY(!find.isVisible());
        QVERIFY(fixture->platform.openedUrls.isEmpty());
    }

    // Wherever the focus was before quick find opened, it is there again after it closed.
    void closingGivesTheFocusBack_data() {
        // The key is stored as a plain int and cast back to Qt::Key in the test. The two rows
        // cover closing without a choice and closing by opening a hit.
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return opens a hit") << int(Qt::Key_Return);
    }
    void closingGivesTheFocusBack() {
        QFETCH(int, key);
        DashboardApp& app = startApp();
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        // Puts the focus on a known widget and waits until it is there; otherwise the final
        // comparison would have no fixed starting point.
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QuickFind& find = openFind(app);
        QVERIFY(find.field()->hasFocus());
        QTest::keyClicks(find.field(), "wiki");
        QTest::keyClick(find.field(), Qt::Key(key));
        QVERIFY(!find.isVisible());
        QCOMPARE(QApplication::focusWidget(), view);
    }

    void badSearchTexts() {
        DashboardApp& app = startApp();
        QuickFind& find = openFind(app);
        // setText() puts in the whole text at once, control characters included, where keyClicks()
        // would send it key by key.
        find.field()->setText(QString(10000, QLatin1Char('a')));
        QCOMPARE(find.hits().size(), 0);
        // Text made only of control characters and white space counts as no search: it gives no
        // hits rather than matching every entry.
        find.field()->setText(QString::fromUtf8("\x01\x02\t  "));
        QCOMPARE(find.hits().size(), 0);
        find.field()->setText(QStringLiteral("   "));
        QCOMPARE(find.hits().size(), 0);
        // With an empty list neither key has a target. Quick find has to stay open and open
        // nothing.
        QTest::keyClick(find.field(), Qt::Key_Return);
        QTest::keyClick(find.field(), Qt::Key_Down);
        QVERIFY(find.isVisible());
        QVERIFY(fixture->platform.openedUrls.isEmpty());
    }

    void hitOfADeletedTabOpensNothing() {
        DashboardApp& app = startApp();
        QuickFind& find = openFind(app);
        QTest::keyClicks(find.field(), "portal");
        QCOMPARE(find.hits().size(), 2);
        // The tab goes while its hits are listed.
        fixture->prompts.answers << true;
        // The true queued above answers the question asked before the tab is deleted.
        app.tabs().delete_tab_from_context("Praxis");
        QVERIFY(!app.linkPages().tabEntries("Praxis"));
        // The listed hits point into a tab that is gone. Return must notice this and empty the
        // list instead of using the old target.
        QTest::keyClick(find.field(), Qt::Key_Return);
        QCOMPARE(find.hits().size(), 0);
        // That something does not happen cannot be waited for with QTRY, so the event loop gets a
        // little time in which a delayed opening would show up.
        QTest::qWait(20);
        QVERIFY(fixture->platform.openedUrls.isEmpty());
    }

    // The index is kept from one opening to the next: after every kind of change the hits are
    // those of the configuration now, and Return opens what the hit shows.
    void hitsFollowChanges_data() {
        // "change" picks the case in the test's switch, and "whileOpen" tells whether quick find
        // stays open during the change. "firstOpens" is the address Return must open, empty where
        // no hit is left; "noteFound" tells whether "rueckruf" still finds the note.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QStringList>("portalHits");
        QTest::addColumn<QString>("firstOpens");
        QTest::addColumn<bool>("noteFound");
        // For "portal", names that start with the text come before names that only contain it, so
        // "Portal Ärztekammer" precedes "Ärzteportal" although its row is lower. Within one rank
        // the order of tabs and rows decides: "Portal Neu" in Start comes before it, "Portal
        // Zwei", appended to Praxis, after it.
        const QString kammer = QString::fromUtf8("Portal Ärztekammer @ Praxis");
        const QString aerzte = QString::fromUtf8("Ärzteportal @ Praxis");
        QTest::newRow("nothing") << 0 << false << QStringList{kammer, aerzte} << "https://kammer.example"
                                 << true;
        QTest::newRow("entry added to an earlier tab")
            << 1 << false << QStringList{"Portal Neu @ Start", kammer, aerzte} << "https://neu.example"
            << true;
        QTest::newRow("entry added while open")
            << 1 << true << QStringList{"Portal Neu @ Start", kammer, aerzte} << "https://neu.example"
            << true;
        QTest::newRow("entry added to the tab of the hits")
            << 2 << false << QStringList{kammer, "Portal Zwei @ Praxis", aerzte} << "https://kammer.example"
            << true;
        QTest::newRow("entry removed")
            << 3 << false << QStringList{aerzte} << "https://aerzte.example" << true;
        // "Zahnarztportal" takes over row 0 but only contains the text, so it still ranks below
        // "Portal Ärztekammer".
        QTest::newRow("entry replaced") << 4 << false << QStringList{kammer, "Zahnarztportal @ Praxis"}
                                        << "https://kammer.example" << true;
        QTest::newRow("entry replaced while open")
            << 4 << true << QStringList{kammer, "Zahnarztportal @ Praxis"} << "https://kammer.example"
            << true;
        QTest::newRow("tab renamed") << 5 << false
                                     << QStringList{QString::fromUtf8("Portal Ärztekammer @ Klinik"),
                                                    QString::fromUtf8("Ärzteportal @ Klinik")}
                                     << "https://kammer.example"
                                     << false; // the note stays in the old tab's folder
        QTest::newRow("tab deleted") << 6 << false << QStringList{} << QString() << false;
        // The webcam's name starts with the text, which puts it ahead of "Ärzteportal"; its tab is
        // the last, which puts it behind "Portal Ärztekammer".
        QTest::newRow("webcam added")
            << 7 << false << QStringList{kammer, QString::fromUtf8("📷 Portalblick @ ") + kWebcams, aerzte}
            << "https://kammer.example" << true;
        // The note's line starts with "Portal", yet it stands after the entries. The old text is
        // overwritten, so "rueckruf" finds nothing any more.
        QTest::newRow("note rewritten")
            << 9 << false
            << QStringList{kammer, aerzte, QString::fromUtf8("📝 Notiz: Portal für Befunde @ Praxis")}
            << "https://kammer.example" << false;
        QTest::newRow("document replaced")
            << 8 << false << QStringList{"Portal Import @ Start"} << "https://import.example" << false;
    }
    void hitsFollowChanges() {
        QFETCH(int, change);
        QFETCH(bool, whileOpen);
        QFETCH(QStringList, portalHits);
        QFETCH(QString, firstOpens);
        QFETCH(bool, noteFound);
        DashboardApp& app = startApp();
        ConfigDocument& config = app.config();
        const auto website = [](const char* name, const char* url) {
            return Json{{"type", "website"}, {"name", name}, {"path", url}};
        };
        QuickFind& find = openFind(app);
        // This search before the change makes sure an index exists. Without it the index might
        // first be built afterwards, and one that had gone stale would not be noticed.
        QTest::keyClicks(find.field(), "portal");
        QCOMPARE(find.hits().size(), 2);
        if (!whileOpen)
            QTest::keyClick(find.field(), Qt::Key_Escape);
        switch (change) {
        case 1:
            QVERIFY(config.addEntries("Start", Json::array({website("Portal Neu", "https://neu.example")})));
            break;
        case 2:
            QVERIFY(
                config.addEntries("Praxis", Json::array({website("Portal Zwei", "https://zwei.example")})));
            break;
        case 3:
            // Row 2 is "Portal Ärztekammer", so "Ärzteportal" remains as the only hit.
            QVERIFY(config.removeEntry("Praxis", 2));
            break;
        case 4:
            QVERIFY(config.replaceEntry("Praxis", 0, website("Zahnarztportal", "https://zahn.example")));
            break;
        case 5:
            config.renameTab("Praxis", "Klinik");
            break;
        case 6:
            config.deleteTab("Praxis");
            break;
        case 7:
            config.addWebcams(
                Json::array({{{"name", "Portalblick"}, {"url", "https://cam.example/portal"}}}));
            break;
        case 8: {
            // Works on a copy and swaps only the tabs, so settings and webcams stay as they were.
            // Praxis is missing from the new tabs, and its note is no longer found.
            Json document = config.config_data();
            document["tabs"] = {{"Start", Json::array({website("Portal Import", "https://import.example")})}};
            QVERIFY(config.replaceDocument(std::move(document)));
            break;
        }
        case 9: {
            // Changes the file directly, without any call on the configuration, so only reading
            // the notes again can reveal it. Leaving the block closes the file, which writes out
            // the new text before quick find opens again.
            QFile note(QDir(QDir(fixture->folders.documentsDir).filePath("Praxis")).filePath("Notiz.txt"));
            QVERIFY(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
            note.write(QString::fromUtf8("Portal für Befunde\n").toUtf8());
            break;
        }
        default:
            break;
        }
        if (!whileOpen)
            openFind(app);
        // Also holds for the rows with "whileOpen": a change to the configuration must not close
        // quick find.
        QVERIFY(find.isVisible());
        find.field()->clear();
        QTest::keyClicks(find.field(), "portal");
        // Retries because a note hit may join the list later than the entries.
        QTRY_COMPARE(shownHits(find), portalHits);
        if (!firstOpens.isEmpty()) {
            QTest::keyClick(find.field(), Qt::Key_Return);
            QTRY_COMPARE(fixture->platform.openedUrls, QStringList{firstOpens});
            // Return has closed quick find. In rows without a hit that step is skipped and it is
            // still open.
            openFind(app);
        }
        // The notes, read anew at each opening, still follow the entries.
        find.field()->clear();
        QTest::keyClicks(find.field(), QString::fromUtf8("rueckruf"));
        if (noteFound) {
            QTRY_COMPARE(shownHits(find),
                         QStringList{QString::fromUtf8("📝 Notiz: Rückruf Müller morgen @ Praxis")});
        } else {
            // Gives the worker time to deliver the notes; checked at once, the list could be empty
            // simply because they had not arrived.
            QTest::qWait(50);
            QCOMPARE(shownHits(find), QStringList{});
        }
    }

    void keysReachTheirActions_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("startTab");
        QTest::addColumn<QString>("expected"); // tab:<name>, dialog:<class>, prompt:<kind>, signal:<name>
        const int ctrl = Qt::ControlModifier;
        // Strg with a digit counts tabs from 1, so 2 is Praxis and 3 the webcams. A digit beyond
        // the last tab, such as 9 here, leaves the current one active.
        QTest::newRow("Strg+2") << int(Qt::Key_2) << ctrl << "Start"
                                << "tab:Praxis";
        QTest::newRow("Strg+3 webcams") << int(Qt::Key_3) << ctrl << "Start" << QString("tab:" + kWebcams);
        QTest::newRow("Strg+9 no such tab") << int(Qt::Key_9) << ctrl << "Start"
                                            << "tab:Start";
        QTest::newRow("Strg+PgDown") << int(Qt::Key_PageDown) << ctrl << "Start"
                                     << "tab:Praxis";
        // Paging goes round in a circle: down from the last tab, the webcams, leads to Start, and
        // up from Start leads to the webcams.
        QTest::newRow("Strg+PgDown wraps") << int(Qt::Key_PageDown) << ctrl << kWebcams << "tab:Start";
        QTest::newRow("Strg+PgUp wraps")
            << int(Qt::Key_PageUp) << ctrl << "Start" << QString("tab:" + kWebcams);
        QTest::newRow("Strg+T") << int(Qt::Key_T) << ctrl << "Start"
                                << "dialog:NewTabDialog";
        QTest::newRow("Strg+N") << int(Qt::Key_N) << ctrl << "Start"
                                << "dialog:LinkDialog";
        // The same key as in the row above, but the active tab decides which dialog opens.
        QTest::newRow("Strg+N webcams") << int(Qt::Key_N) << ctrl << kWebcams << "dialog:WebcamDialog";
        QTest::newRow("Strg+O") << int(Qt::Key_O) << ctrl << "Start"
                                << "prompt:openmany";
        QTest::newRow("Strg+E") << int(Qt::Key_E) << ctrl << "Start"
                                << "dialog:NoteEditor";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "Start"
                            << "signal:refreshRequested";
        QTest::newRow("Strg+,") << int(Qt::Key_Comma) << ctrl << "Start"
                                << "signal:settingsRequested";
        QTest::newRow("Strg+F") << int(Qt::Key_F) << ctrl << "Start"
                                << "find";
    }
    void keysReachTheirActions() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, startTab);
        QFETCH(QString, expected);
        DashboardApp& app = startApp();
        app.tabs().select_tab(startTab, false);
        // The spies and the catcher have to be in place before the key press, or a signal or
        // dialog it causes at once would be missed.
        QSignalSpy refresh(&app.header(), &HeaderBar::refreshRequested);
        QSignalSpy settings(&app.header(), &HeaderBar::settingsRequested);
        ModalCatcher catcher;
        // The key goes to the page inside the tab, not to the window, so the shortcuts must also
        // work from where the user normally is.
        QTest::keyClick(app.tabs().tabContentContainer()->currentWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        if (expected.startsWith("tab:")) {
            QCOMPARE(app.tabs().activeTab().value_or(QString()), expected.mid(4));
            // A switch by key must be saved like any other choice of a tab. Where the tab stays
            // the same, nothing new has to reach the disk.
            if (expected.mid(4) != startTab)
                QCOMPARE(jtext(fixture->configOnDisk()["settings"]["last_active_tab"]), expected.mid(4));
        } else if (expected.startsWith("dialog:")) {
            QTRY_COMPARE(catcher.seen, QStringList({expected.mid(7)}));
        } else if (expected.startsWith("prompt:")) {
            QCOMPARE(fixture->prompts.asked.size(), 1);
            // mid(7) cuts off "prompt:", leaving the kind, here "openmany"; "dialog:" above has
            // the same length.
            QCOMPARE(fixture->prompts.asked.first().kind, expected.mid(7));
            QCOMPARE(fixture->prompts.asked.first().title,
                     QString::fromUtf8("Dateien oder Programme auswählen"));
        } else if (expected == "signal:refreshRequested") {
            // Checks both counters, so that two keys wired to each other's signal would fail.
            QCOMPARE(refresh.count(), 1);
            QCOMPARE(settings.count(), 0);
        } else if (expected == "signal:settingsRequested") {
            QCOMPARE(settings.count(), 1);
            QCOMPARE(refresh.count(), 0);
        } else {
            QVERIFY(app.quickFind().isVisible());
        }
    }

    // The texts repeat the keys tested above; if a shortcut changes, its tooltip has to change
    // with it. A tab's tooltip follows from its position: Praxis is second, hence "Strg+2".
    void tooltipsNameTheKeys() {
        DashboardApp& app = startApp();
        LinkTabPage* page = app.linkPages().linkPage("Start");
        QVERIFY(page);
        QCOMPARE(page->add_link_button->toolTip(), QStringLiteral("Neue Verknüpfung (Strg+N)"));
        QCOMPARE(page->add_files_button->toolTip(), QString::fromUtf8("Datei auswählen (Strg+O)"));
        QCOMPARE(page->note_button->toolTip(), QStringLiteral("Notiz bearbeiten (Strg+E)"));
        QCOMPARE(app.rootWidget()->findChild<QPushButton*>("settings_button")->toolTip(),
                 QStringLiteral("Einstellungen (Strg+,)"));
        QCOMPARE(app.rootWidget()->findChild<QPushButton*>("refresh_button")->toolTip(),
                 QStringLiteral("Live-Daten aktualisieren (F5)"));
        QCOMPARE(app.tabs().plusButton()->toolTip(), QStringLiteral("Neuer Karteireiter (Strg+T)"));
        QCOMPARE(app.tabs().tabButtons().value("Praxis")->toolTip(), QStringLiteral("Strg+2"));
    }
};

QTEST_MAIN(TestQuickFind)
#include "test_quick_find.moc"
