// SPDX-License-Identifier: MIT
// Reordering entries with the mouse on real rows and tiles, and wheel scrolling of the active tab.
#include "app/entry_operations.h"
#include "app/favicon_loader.h"
#include "app/header_bar.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/link_reorder.h"
#include "app/tab_strip.h"
#include "core/link_reorder_rules.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/entry_ref.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Put at index 0 by the tests that use it, where it can neither be picked up nor have another
// entry dropped before it. With it in front, entry E0 sits at index 1, E1 at index 2 and so on.
const QString kNote = QStringLiteral(R"({"type": "file", "name": "Notiz", "path": "/x/Notiz.txt"})");

// Returns bare JSON objects joined by commas, without the surrounding brackets, so a caller can
// prepend kNote and a comma before config() wraps the whole in an array. sites(2) yields E0 with
// path e0.de and E1 with path e1.de.
QString sites(int count, int first = 0) {
    QStringList items;
    for (int i = first; i < first + count; ++i)
        items << QStringLiteral(R"({"type": "website", "name": "E%1", "path": "e%1.de"})").arg(i);
    return items.join(',');
}

// The entries land in the Start tab, while Leer stays empty. Both placeholders are filled by a
// single arg() call, so a percent sign inside the entries is not taken for the mode's placeholder.
QByteArray config(const QString& entries, const QString& mode) {
    return QStringLiteral(
               R"({"tabs": {"Start": [%1], "Leer": []}, "settings": {"dashboard_name_v21_migrated": true, "tab_view_modes": {"Start": "%2"}}})")
        .arg(entries, mode)
        .toUtf8();
}

QList<EntryRef> items(DashboardApp& app) {
    return entryRefs(app);
}

// Reads the order back from the saved config rather than from the widgets, so a comparison also
// proves that the move was written. A config that is not a JSON object gives an empty list; a
// missing name gives an empty string at its position.
QStringList namesOnDisk(const AppFixture& fixture) {
    QStringList names;
    const Json disk = fixture.configOnDisk();
    if (!disk.is_object())
        return names;
    for (const Json& entry : disk.at("tabs").at("Start"))
        names << QString::fromStdString(entry.value("name", std::string()));
    return names;
}

// The raw bytes, not parsed JSON, let a test notice any rewrite that alters the content, even one
// that keeps the order of the entries.
QByteArray fileBytes(const AppFixture& fixture) {
    QFile file(fixture.configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A point on an entry away from its buttons (rows carry buttons at their right end).
QPoint grip(EntryRef item) {
    return item->isTile() ? item->rect().center() : QPoint(item->x() + 30, item->y() + item->height() / 2);
}

// Press on one entry, move over the given entries in turn, release over the last point. As with a
// real mouse, the pressed entry receives every event; positions are where the pointer is.
void drag(DashboardApp& app, int from, const QList<int>& over, QPoint releaseAtGlobal = {}) {
    // The entries are fetched before the press, so all indexes in this gesture refer to the order
    // before the drop. A second drag() call fetches them again and sees the new order.
    QList<EntryRef> all = items(app);
    EntryRef pressed = all[from];
    QTest::mousePress(pressed, Qt::LeftButton, {}, grip(pressed));
    QPoint last = grip(pressed);
    for (int index : over) {
        // Every event goes to the pressed entry, so the grip point of the entry being passed must
        // be converted through global coordinates into the pressed entry's own. The result may lie
        // far outside its rectangle.
        last = pressed->mapFromGlobal(all[index]->mapToGlobal(grip(all[index])));
        QTest::mouseMove(pressed, last);
    }
    // A null point means that no separate release position was given. QPoint counts (0, 0) as
    // null, so that exact global position cannot be requested.
    if (!releaseAtGlobal.isNull()) {
        last = pressed->mapFromGlobal(releaseAtGlobal);
        QTest::mouseMove(pressed, last);
    }
    // With an empty list and no release point, last is still the pressed entry's grip, which makes
    // the gesture a press and release without any move.
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, last);
}

// Must run after start() and before positions are measured: it applies the pending layout at once
// and then delivers the queued events, so that grip points are computed from settled geometry.
void layOut(DashboardApp& app) {
    app.rootWidget()->layout()->activate();
    QApplication::processEvents();
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name. The two rule tests call
// plain functions; each of the others builds its own AppFixture with a config written before
// start(), so no order or scroll position carries over between tests or rows.
class LinkReorderTest : public QObject {
    Q_OBJECT
private slots:
    void dropRules_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("noteFirst");
        QTest::addColumn<QStringList>("expected"); // empty: nothing changes
        const QStringList five = {"A", "B", "C", "D", "E"};
        // The source ends up directly before the target. Taking B out of index 1 shifts E from 4
        // to 3, so B is inserted at 3. Moving towards the front shifts nothing: E dropped onto B
        // takes index 1 itself.
        QTest::newRow("1 onto 4") << 1 << 4 << false << QStringList({"A", "C", "D", "B", "E"});
        QTest::newRow("4 onto 1") << 4 << 1 << false << QStringList({"A", "E", "B", "C", "D"});
        // B already stands directly before C, so the drop would put it back where it was and
        // counts as no change.
        QTest::newRow("onto the next") << 1 << 2 << false << QStringList();
        QTest::newRow("onto itself") << 2 << 2 << false << QStringList();
        // The source index 3 is C, because the note occupies index 0. Dropping onto the note puts
        // C at index 1, the first place behind it, instead of at 0.
        QTest::newRow("never before the note") << 3 << 0 << true << QStringList({"N", "C", "A", "B", "D"});
        // Five entries have the indexes 0 to 4, so a target of 9 must be refused without touching
        // the list.
        QTest::newRow("outside the list") << 1 << 9 << false << QStringList();
    }
    void dropRules() {
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(bool, noteFirst);
        QFETCH(QStringList, expected);
        Json entries = Json::array();
        const QStringList names =
            noteFirst ? QStringList({"N", "A", "B", "C", "D"}) : QStringList({"A", "B", "C", "D", "E"});
        for (const QString& name : names) {
            // All entries carry the type website here, so the note differs from the others only by
            // its name and path.
            const std::string path = name == "N" ? std::string("/x/Notiz.txt") : name.toStdString() + ".de";
            entries.push_back({{"type", "website"}, {"name", name.toStdString()}, {"path", path}});
        }
        // applyLinkDrop() edits the list in place, so a copy is needed to show that a refused drop
        // left it untouched.
        const Json before = entries;
        const auto placed = applyLinkDrop(entries, source, target);
        // An empty expectation cannot be confused with a real order, since each list has five
        // names. It demands both a result that tests false and unchanged entries.
        if (expected.isEmpty()) {
            QVERIFY(!placed);
            QVERIFY(entries == before);
            return;
        }
        QVERIFY(placed);
        QStringList after;
        for (const Json& entry : entries)
            after << QString::fromStdString(entry["name"]);
        QCOMPARE(after, expected);
    }

    // Wheel deltas are positive when scrolling up, while steps are positive downwards, hence the
    // opposite signs. A full notch is 120, so 360 gives -3 and -240 gives 2. A smaller delta such
    // as 30 still yields one whole step, and only zero yields none.
    void wheelSteps_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("steps");
        QTest::newRow("one notch up") << 120 << -1;
        QTest::newRow("touchpad down") << -30 << 1;
        QTest::newRow("touchpad up") << 30 << -1;
        QTest::newRow("three notches up") << 360 << -3;
        QTest::newRow("two notches down") << -240 << 2;
        QTest::newRow("nothing") << 0 << 0;
    }
    void wheelSteps() {
        QFETCH(int, delta);
        QFETCH(int, steps);
        QCOMPARE(wheelScrollSteps(delta), steps);
    }

    // The mode strings are the German labels as they are stored in the config. In the first row of
    // each mode the pointer passes entry 2 on its way to 4, so the result also shows that the
    // entry passed earlier is not the one used.
    void mouseDragInEveryView_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("over");
        QTest::addColumn<QStringList>("expected");
        for (const QString& mode : {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole"),
                                    QString::fromUtf8("Große Symbole")}) {
            QTest::newRow(qPrintable(mode + ": 1 onto 4"))
                << mode << 1 << QList<int>{2, 4} << QStringList({"E0", "E2", "E3", "E1", "E4"});
            QTest::newRow(qPrintable(mode + ": 4 onto 1"))
                << mode << 4 << QList<int>{1} << QStringList({"E0", "E4", "E1", "E2", "E3"});
        }
    }
    // Checks one drop on disk, in the signal and in the view. The moved entry is expected at the
    // target index when dragged forwards in the list from a higher index, and one lower otherwise:
    // 4 onto 1 ends at 1, while 1 onto 4 ends at 3 because its old place closes up.
    void mouseDragInEveryView() {
        QFETCH(QString, mode);
        QFETCH(int, from);
        QFETCH(QList<int>, over);
        QFETCH(QStringList, expected);
        AppFixture fixture;
        fixture.writeConfig(config(sites(5), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        // Connected after start(), so the count of one covers the drag alone.
        QSignalSpy moved(&app.linkReorder(), &LinkReorder::entryMoved);
        drag(app, from, over);
        QCOMPARE(namesOnDisk(fixture), expected);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toString(), QStringLiteral("Start"));
        // After a release neither a running drag nor a mere press may be left, or the next pointer
        // movement would act on it.
        QVERIFY(!app.linkReorder().state() && !app.linkReorder().pending());
        // The tab was re-drawn in the new order.
        QCOMPARE(items(app)[from > over.last() ? over.last() : over.last() - 1]->name(),
                 QStringLiteral("E%1").arg(from));
    }

    // Pressed, moved and released as a real mouse does it, through the window: the widget that got
    // the press receives the rest of the gesture as long as it exists.
    void dragSurvivesAnIconArriving_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << "Liste";
        QTest::newRow("small icons") << "Kleine Symbole";
        QTest::newRow("large icons") << QString::fromUtf8("Große Symbole");
    }
    // Events go to the QWindow instead of to an entry, so Qt itself picks the receiver. If the
    // re-draw replaced the pressed widget in the middle of the drag, the remaining move and
    // release would no longer reach it and the order on disk would stay as it was.
    void dragSurvivesAnIconArriving() {
        QFETCH(QString, mode);
        AppFixture fixture;
        fixture.writeConfig(config(sites(5), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        QWindow* window = app.rootWidget()->windowHandle();
        // Positions are kept as plain points in the root widget, not as entries, because they must
        // stay usable when the entries are re-drawn during the gesture.
        QList<QPoint> at;
        for (EntryRef item : items(app))
            at << item->mapTo(app.rootWidget(), grip(item));
        QTest::mouseMove(window, at[1]);
        QTest::mousePress(window, Qt::LeftButton, {}, at[1]);
        QTest::mouseMove(window, at[2]);
        // The drag has to be running before the icon is reported, otherwise the test would not
        // cover a re-draw in the middle of it.
        QVERIFY(app.linkReorder().state());
        // A favicon of this tab arrives mid-drag, reported as the loader reports it; its re-draw
        // is due 50 ms later.
        emit app.favicons().iconReady(QStringLiteral("https://e0.de"), 24, QStringLiteral("Start"));
        // Waits well beyond the 50 ms, with events running, so the re-draw falls due while the
        // button is still held.
        QTest::qWait(120);
        QTest::mouseMove(window, at[4]);
        const QByteArray console =
            captureStdout([&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at[4]); });
        QCOMPARE(namesOnDisk(fixture), QStringList({"E0", "E2", "E3", "E1", "E4"}));
        // The printed target is the final index, not the entry dropped on: 1 onto 4 reads 1 -> 3.
        // Only the release is captured, so the line must come from the drop itself.
        QVERIFY2(console.contains("Maus-Umsortierung: 1 -> 3"), console.constData());
        QVERIFY(!app.linkReorder().state() && !app.linkReorder().pending());
        // The held-back re-draw follows the release: fresh entries, no ring left.
        QTRY_VERIFY(items(app).size() == 5 && items(app)[3]->name() == QStringLiteral("E1"));
        // Fetched again because the entries seen before the re-draw may no longer exist.
        for (EntryRef item : items(app))
            QCOMPARE(item->dragRing(), 0);
    }

    void dragShowsRingAndMoveCursor() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(4), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        QList<EntryRef> all = items(app);
        // The third entry's grip in the first entry's coordinates, as the first entry receives the
        // whole gesture.
        const QPoint overThird = all[0]->mapFromGlobal(all[2]->mapToGlobal(grip(all[2])));
        QTest::mousePress(all[0], Qt::LeftButton, {}, grip(all[0]));
        // The two stages of a drag: the press only makes it pending, and state() is set once the
        // pointer has moved to another entry.
        QVERIFY(app.linkReorder().pending());
        QTest::mouseMove(all[0], overThird);
        QVERIFY(app.linkReorder().state());
        // The ring marks the entry under the pointer as the target, while the dragged entry gets
        // none. The move cursor is shown on the dragged entry, which holds the mouse.
        QCOMPARE(all[2]->dragRing(), 2);
        QCOMPARE(all[0]->dragRing(), 0);
        QCOMPARE(all[0]->cursor().shape(), Qt::SizeAllCursor);
        QTest::mouseRelease(all[0], Qt::LeftButton, {}, overThird);
        // Index 0 dropped onto index 2 ends at 1, directly before E2.
        QCOMPARE(namesOnDisk(fixture), QStringList({"E1", "E0", "E2", "E3"}));
    }

    void dragsThatChangeNothing() {
        AppFixture fixture;
        fixture.writeConfig(config(kNote + "," + sites(4), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        // Compared as bytes after all four gestures, so none of them may have saved a changed
        // config. The signal count covers the same gestures.
        const QByteArray before = fileBytes(fixture);
        QSignalSpy moved(&app.linkReorder(), &LinkReorder::entryMoved);
        // Onto the next entry, onto the note (not a target), press and release without moving.
        drag(app, 1, {2});
        // The note is the only entry passed here, so the release finds no target at all. This
        // differs from the drop rule, where index 0 given as a target means the place behind the
        // note.
        drag(app, 2, {0});
        drag(app, 3, {});
        // The note itself cannot be picked up.
        drag(app, 0, {3});
        QCOMPARE(fileBytes(fixture), before);
        QCOMPARE(moved.count(), 0);
    }

    void releaseOutsideUsesLastTarget() {
        AppFixture fixture;
        fixture.writeConfig(config(kNote + "," + sites(4), "Kleine Symbole"));
        DashboardApp& app = fixture.start();
        layOut(app);
        // Over entry 4, then the note, then empty space below the tiles: the last real target counts.
        const QPoint emptySpace = app.linkPages().linkPage("Start")->canvas->mapToGlobal(QPoint(600, 400));
        // Neither the note nor the empty space replaces the target found earlier. E0 at index 1
        // goes before E3 at index 4, and so ends at index 3.
        drag(app, 1, {4, 0}, emptySpace);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "E1", "E2", "E0", "E3"}));
        // Towards the front, the note stays first.
        drag(app, 3, {1});
        // The second drag picks up E0 at its new index 3 and drops it onto E1 at index 1, which
        // restores the starting order behind the note.
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "E0", "E1", "E2", "E3"}));
    }

    // A modal window that opens while the button is held takes the release: that drag is over,
    // and what the user does next does not carry it on.
    void dragWhoseReleaseWentElsewhere_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("next");
        // Both layouts go through the same three follow-ups. The row button case exists for the
        // list alone, since it needs a button inside a row.
        for (const QString& mode : {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole")}) {
            QTest::newRow(qPrintable(mode + ": dragging from the note")) << mode << "from the note";
            QTest::newRow(qPrintable(mode + ": a click on an entry")) << mode << "click";
            QTest::newRow(qPrintable(mode + ": the pointer moved on")) << mode << "hover";
        }
        QTest::newRow("list: dragging from a row button") << "Liste"
                                                          << "from a button";
    }
    void dragWhoseReleaseWentElsewhere() {
        QFETCH(QString, mode);
        QFETCH(QString, next);
        AppFixture fixture;
        fixture.writeConfig(config(kNote + "," + sites(4), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        QWindow* window = app.rootWidget()->windowHandle();
        QList<QPoint> at;
        for (EntryRef item : items(app))
            at << item->mapTo(app.rootWidget(), grip(item));
        // Taken before the interrupted drag, so the final comparison covers both that drag and the
        // gesture after it.
        const QByteArray before = fileBytes(fixture);
        QTest::mouseMove(window, at[1]);
        QTest::mousePress(window, Qt::LeftButton, {}, at[1]);
        QTest::mouseMove(window, at[3]);
        // Entry 1 is being dragged with entry 3 as its target at this point. If that survived the
        // dialog, a later release could still carry out the move.
        QVERIFY(app.linkReorder().state());
        {
            // The inner block limits the dialog's lifetime: it is destroyed before the next
            // gesture, which would otherwise be blocked by it as well.
            QDialog box(app.rootWidget());
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QTest::mouseRelease(window, Qt::LeftButton, {}, at[3]); // blocked by the modal window
        }
        // The note cannot start a drag of its own, so any reordering after this gesture could only
        // come from the interrupted one.
        if (next == "from the note") {
            QTest::mousePress(window, Qt::LeftButton, {}, at[0]);
            QTest::mouseMove(window, at[4]);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at[4]);
        } else if (next == "click") {
            // Press and release at the same point must not drop the earlier entry onto the one
            // clicked.
            QTest::mousePress(window, Qt::LeftButton, {}, at[4]);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at[4]);
        } else if (next == "hover") {
            // No button is pressed here; the movement alone has to end with the old drag, its ring
            // and its cursor gone.
            QTest::mouseMove(window, at[2]);
        } else {
            LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
            const QRect open = view->buttonRect(2, QString::fromUtf8("Öffnen"));
            // An empty rectangle would mean that row 2 offers no such button, and the press would
            // then test something else.
            QVERIFY(!open.isEmpty());
            const QPoint onButton = view->viewport()->mapTo(app.rootWidget(), open.center());
            QTest::mouseMove(window, onButton);
            QTest::mousePress(window, Qt::LeftButton, {}, onButton);
            QTest::mouseMove(window, at[4]);
            // Checked while the button is still held, because after the release the state would be
            // clear even if a drag had wrongly run in between.
            QVERIFY(!app.linkReorder().state());
            QTest::mouseRelease(window, Qt::LeftButton, {}, at[4]);
        }
        QCOMPARE(fileBytes(fixture), before);
        QVERIFY(!app.linkReorder().state() && !app.linkReorder().pending());
        for (EntryRef item : items(app))
            QCOMPARE(item->dragRing(), 0);
        // The cursor is read from the viewport, the widget shared by the entries, so a move cursor
        // left there would show over the whole page.
        QVERIFY(app.linkPages().linkPage("Start")->canvas->viewport()->cursor().shape() != Qt::SizeAllCursor);
    }

    // With a single entry there is no other place to drop it, so even the press must not make a
    // drag pending.
    void singleEntryCannotBeDragged() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(1), "Kleine Symbole"));
        DashboardApp& app = fixture.start();
        layOut(app);
        QTest::mousePress(items(app)[0], Qt::LeftButton, {}, grip(items(app)[0]));
        QVERIFY(!app.linkReorder().pending());
        QTest::mouseRelease(items(app)[0], Qt::LeftButton, {}, grip(items(app)[0]));
    }

    void doubleClickStillOpens() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(3), "Große Symbole"));
        DashboardApp& app = fixture.start();
        layOut(app);
        QTest::mouseDClick(items(app)[1], Qt::LeftButton, {}, grip(items(app)[1]));
        QCOMPARE(fixture.platform.openedUrls, QStringList({"https://e1.de"}));
        QVERIFY(!app.linkReorder().state() && !app.linkReorder().pending());
    }

    void wheelScrollsFromAnywhereOnThePage() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(80), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkTabPage* page = app.linkPages().linkPage("Start");
        QScrollBar* bar = page->canvas->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // One step is a tenth of the visible height, but at least one pixel: a viewport 400 pixels
        // high gives 40.
        const int unit = std::max(1, page->canvas->viewport()->height() / 10);
        // Builds a vertical wheel event at the middle of the given widget and sends it straight to
        // that widget, with only the angle delta set.
        const auto wheel = [&](QWidget* over, int delta) {
            const QPoint local = over->rect().center();
            QWheelEvent event(local, over->mapToGlobal(local), {}, QPoint(0, delta), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &event);
        };
        wheel(page->add_link_button, -120); // over the toolbar: one unit down
        QCOMPARE(bar->value(), unit);
        // Three notches add three units to the one already scrolled, giving four. The nudge of 30
        // that follows counts as one full step up and leaves three.
        wheel(page->toolbar_separator, -360);
        QCOMPARE(bar->value(), 4 * unit);
        wheel(page->view_mode_combo, 30); // a touchpad nudge up over the combo box
        QCOMPARE(bar->value(), 3 * unit);
        // A combo box normally changes its selection on the wheel, so the view mode must be
        // unchanged after the page has scrolled.
        QCOMPARE(page->view_mode_combo->currentText(), QStringLiteral("Liste"));
        // Over the header and the tab bar nothing moves.
        wheel(app.header().clock_label(), -120);
        wheel(app.tabs().tabBarFrame(), -120);
        QCOMPARE(bar->value(), 3 * unit);
    }

    // The wheel over another window, or anywhere while a modal window is open, leaves the tab alone.
    void wheelStaysWithOtherWindows_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("note editor") << "note editor";
        QTest::newRow("page behind the note editor") << "behind modal";
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("menu") << "menu";
        QTest::newRow("combo box popup") << "combo popup";
    }
    void wheelStaysWithOtherWindows() {
        QFETCH(QString, window);
        AppFixture fixture;
        fixture.writeConfig(config(sites(80), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkTabPage* page = app.linkPages().linkPage("Start");
        QScrollBar* bar = page->canvas->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Always at a point inside the page, as when the other window lies over it.
        const QPoint inside = page->mapToGlobal(page->rect().center());
        // The global position is the same for every receiver and only the local one differs. A
        // decision based on position alone would therefore scroll the page in each case.
        const auto wheelAt = [&](QWidget* over) {
            const QPoint local = over->mapFromGlobal(inside);
            QWheelEvent event(local, inside, {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &event);
        };
        if (window == "note editor" || window == "behind modal") {
            bool reached = false;
            // Queued before the editor opens, because open_note_editor() does not return until the
            // dialog is closed. The timer then fires inside the dialog's own event loop, and
            // reject() lets the call return.
            QTimer::singleShot(0, [&] {
                auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(editor);
                reached = true;
                // Behind the modal window: the toolbar, which the routing alone would scroll.
                wheelAt(window == "behind modal"
                            ? static_cast<QWidget*>(page->add_link_button)
                            : editor->findChild<QPlainTextEdit*>("note_text")->viewport());
                editor->reject();
            });
            app.entryOperations().open_note_editor("Start");
            // A failing QVERIFY inside the lambda leaves only the lambda. This flag makes sure
            // that the editor was found.
            QVERIFY(reached);
        } else if (window == "dialog") {
            // Shown with show() and without modality, so this row covers a plain second window
            // rather than the modal case.
            QDialog dialog(app.rootWidget());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            wheelAt(&dialog);
        } else if (window == "menu") {
            QMenu menu(app.rootWidget());
            menu.addAction(QStringLiteral("Eins"));
            // popup() returns at once, unlike exec(), so the wheel event can be sent while the
            // menu is open.
            menu.popup(inside);
            QTRY_VERIFY(menu.isVisible());
            wheelAt(&menu);
            menu.close();
        } else {
            page->view_mode_combo->showPopup();
            QAbstractItemView* list = page->view_mode_combo->view();
            QTRY_VERIFY(list->isVisible());
            wheelAt(list->viewport());
            page->view_mode_combo->hidePopup();
        }
        // The bar starts at 0 and the wheel turns downwards, so any scrolling that leaked through
        // would show as a positive value.
        QCOMPARE(bar->value(), 0);
        // Afterwards the page scrolls as before.
        wheelAt(page->canvas->viewport());
        // The same event now moves the bar, which shows that the zero before came from the other
        // window and not from a wheel without effect.
        QVERIFY(bar->value() > 0);
    }

    void wheelDoesNothingOnTheWebcamTab() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(80), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        // Fetched while Start is active, so the test can later check that the tab in the
        // background did not scroll either.
        QScrollBar* bar = app.linkPages().linkPage("Start")->canvas->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        app.tabs().select_tab(QString::fromUtf8("📷 Webcams"));
        layOut(app);
        QWidget* webcams = app.tabs().tabFrames().value(QString::fromUtf8("📷 Webcams"));
        QVERIFY(
            !app.linkReorder().scroll_active_link_tab(webcams->mapToGlobal(webcams->rect().center()), -120));
        // The call returning false is not enough by itself; the long list on Start must also have
        // kept its position.
        QCOMPARE(bar->value(), 0);
    }

    void wheelDoesNothingWhenContentFits() {
        AppFixture fixture;
        fixture.writeConfig(config(sites(2), "Liste"));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkTabPage* page = app.linkPages().linkPage("Start");
        // A maximum of 0 means that both rows fit. scroll_active_link_tab() must then report false
        // although the point lies on an active link page.
        QCOMPARE(page->canvas->verticalScrollBar()->maximum(), 0);
        QVERIFY(!app.linkReorder().scroll_active_link_tab(page->mapToGlobal(page->rect().center()), -120));
    }
};

QTEST_MAIN(LinkReorderTest)
#include "test_link_reorder.moc"
