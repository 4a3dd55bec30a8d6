// SPDX-License-Identifier: MIT
// The tab bar on the real main window: start-up choice, selection, rename, recolour, delete, add.
#include "app/link_page.h"
#include "app/tab_row_scroller.h"
#include "app/tab_strip.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/tab_look.h"
#include "ui/clickable_label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

namespace {

// The webcam tab's button always follows the link tabs.
const QString kWebcams = QString::fromUtf8("📷 Webcams");

// Builds a configuration with three empty link tabs. The values go into the JSON text unescaped,
// so a quote or backslash in an argument would break it. The defaults open on "Start" in mode
// "last"; tests that need another start-up state pass their own values.
QByteArray threeTabs(const char* mode = "last", const char* startup = "Start", const char* last = "Start") {
    const QString text = QStringLiteral("{\"tabs\": {\"Start\": [], \"Projekte\": [], \"Privat\": []}, "
                                        "\"settings\": {\"dashboard_name_v21_migrated\": true, "
                                        "\"startup_tab_mode\": \"%1\", \"startup_tab\": \"%2\", "
                                        "\"last_active_tab\": \"%3\"}}");
    // The arg() call with several strings fills %1 to %3 in one pass, so a value that itself
    // contains "%2" is not replaced again. fromUtf8 lets the webcam key with its emoji come
    // through intact.
    return text.arg(QString::fromUtf8(mode), QString::fromUtf8(startup), QString::fromUtf8(last)).toUtf8();
}

// The keys come in the order the JSON object yields them, and callers compare them with an ordered
// list. "Start", "Projekte", "Privat" is not alphabetical, so these checks only work while Json
// keeps insertion order.
QStringList tabKeysOnDisk(const AppFixture& fixture) {
    QStringList keys;
    // One named copy, because begin() and end() below have to belong to the same object.
    const Json disk = fixture.configOnDisk();
    for (auto it = disk["tabs"].begin(); it != disk["tabs"].end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// A setting missing from the file reads as an empty string, so a comparison with a real tab name
// fails instead of throwing.
QString settingOnDisk(const AppFixture& fixture, const char* key) {
    return QString::fromStdString(fixture.configOnDisk()["settings"].value(key, std::string()));
}

// The raw bytes, not the parsed JSON: a comparison also notices a save that changed only spacing
// or key order. A file that cannot be opened gives an empty array.
QByteArray fileBytes(const AppFixture& fixture) {
    QFile file(fixture.configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As an event filter, returning true stops the event before the watched widget sees it. Only Leave
// is swallowed; Enter, mouse and paint events still arrive.
class LeaveDropper : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Leave; }
};

// Numbers are padded to two digits, so manyTabs(30) gives "Reiter 00" to "Reiter 29". The settings
// name neither a start-up tab nor a last active one.
QByteArray manyTabs(int count) {
    QStringList tabs;
    for (int i = 0; i < count; ++i)
        tabs << QStringLiteral("\"Reiter %1\": []").arg(i, 2, 10, QLatin1Char('0'));
    return QStringLiteral("{\"tabs\": {%1}, \"settings\": {\"dashboard_name_v21_migrated\": true}}")
        .arg(tabs.join(", "))
        .toUtf8();
}

// Whether the widget is wholly visible within the tab bar's row area, on screen.
bool wholeInView(DashboardApp& app, QWidget* widget) {
    // The parent of the row is the window through which the row is seen; the row itself may be
    // wider. isVisible() stays true for a button that is scrolled out, so the rectangles decide,
    // all in screen coordinates to be comparable.
    QWidget* view = app.tabs().tabRow()->parentWidget();
    const QRect shown(view->mapToGlobal(QPoint(0, 0)), view->size());
    const QRect bar(app.tabs().tabBarFrame()->mapToGlobal(QPoint(0, 0)), app.tabs().tabBarFrame()->size());
    const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->isVisible() && shown.contains(rect) && bar.contains(rect);
}

// A wheel notch as Qt delivers one from the mouse: to the widget under the pointer, then up its
// parents while it is ignored (Qt does not pass on wheel events a program sends itself).
void wheel(QWidget* over, int delta) {
    // The screen position is taken once from the first widget and kept for every parent, as the
    // pointer does not move while the event climbs.
    const QPoint spot = over->mapToGlobal(over->rect().center());
    for (QWidget* target = over; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
        // A new event for each widget, because the local position differs and the accepted flag
        // must start afresh. The delta is vertical, and 120 units are one notch: negative turns
        // the wheel towards the user.
        QWheelEvent event(target->mapFromGlobal(spot), spot, {}, QPoint(0, delta), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        if (event.isAccepted())
            return;
    }
}

// Opens the context menu of a tab button, notes its items ("-" for a separator) and chooses the
// item `choose` (none when empty) the way a user does, with the keyboard.
QStringList useTabMenu(DashboardApp& app, const QString& tab, const QString& choose) {
    // The timer is queued before the menu opens, because sending the context menu event is
    // expected to return only once the menu has closed; the lambda runs inside the menu's own
    // event loop. That is also why capturing the local list by reference works.
    QStringList shown;
    QTimer::singleShot(0, [&shown, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a menu the list is left alone and stays empty, which the caller's comparison
        // with the expected items reports.
        if (!menu)
            return;
        // All items are noted even after the wanted one is found, so the caller can check the full
        // menu as well as use it. Marking the action active only highlights it; the Return below
        // triggers it.
        for (QAction* action : menu->actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!choose.isEmpty() && action->text() == choose)
                menu->setActiveAction(action);
        }
        // The menu has to be ended in either case, otherwise its event loop would keep the test
        // waiting. If `choose` matches no item, Return goes to a menu in which this code has
        // highlighted nothing.
        if (choose.isEmpty())
            menu->close();
        else
            QTest::keyClick(menu, Qt::Key_Return);
    });
    QLabel* button = app.tabs().tabButton(tab);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(button, &event);
    return shown;
}

} // namespace

// Each test writes its configuration before start(), so the window comes up on that file, and has
// a fixture of its own, so no prompts or settings carry over. Answers for prompts are queued in
// `prompts.answers` before the action that asks; `prompts.asked` then shows what was asked, in
// order.
class TabBarTest : public QObject {
    Q_OBJECT
private slots:
    // Each row sets mode, fixed tab and last active tab so that the expected tab shows which rule
    // won. In "fixed" both named tabs exist but differ: "Projekte" must win over "Privat".
    void startupTab_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last") << threeTabs("last", "Start", "Privat") << "Privat";
        QTest::newRow("fixed") << threeTabs("fixed", "Projekte", "Privat") << "Projekte";
        // The mode is compared without regard to case or surrounding blanks.
        QTest::newRow("fixed in capitals") << threeTabs(" FIXED ", "Projekte", "Privat") << "Projekte";
        // A fixed tab that no longer exists falls back to the first tab, not to the last active
        // one: "Weg" is missing, and "Start" opens although "Privat" was last.
        QTest::newRow("fixed tab gone") << threeTabs("fixed", "Weg", "Privat") << "Start";
        QTest::newRow("unknown mode acts as last")
            << threeTabs("sometimes", "Projekte", "Privat") << "Privat";
        QTest::newRow("last tab gone") << threeTabs("last", "Start", "Alt") << "Start";
        // The webcam tab is not among the configured "tabs", yet it is a valid start-up choice in
        // both modes.
        QTest::newRow("last was the webcam tab") << threeTabs("last", "Start", "📷 Webcams") << kWebcams;
        QTest::newRow("fixed on the webcam tab") << threeTabs("fixed", "📷 Webcams", "Privat") << kWebcams;
    }
    void startupTab() {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        AppFixture fixture;
        fixture.writeConfig(config);
        DashboardApp& app = fixture.start();
        // activeTab() may hold nothing; value_or turns that into an empty string, so the
        // comparison fails with a readable message.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), expected);
        QCOMPARE(app.tabs().tabContentContainer()->currentWidget(), app.tabs().tabFrames().value(expected));
        // The start-up choice is not saved: the file is as it was written.
        QCOMPARE(fileBytes(fixture), config);
    }

    void buttonsFollowConfigurationOrder() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Projekte", "Privat", kWebcams}));
        QVERIFY(app.tabs().plusButton());
        // The button shows the full-width plus only where its font has that glyph, so the expected
        // text is worked out from the same font instead of being fixed for one machine.
        const bool fullWidth = QFontMetrics(app.tabs().plusButton()->font()).inFontUcs4(0xFF0B);
        QCOMPARE(app.tabs().plusButton()->text(), fullWidth ? QString::fromUtf8("＋") : QStringLiteral("+"));
        // Palette colours by position; the active tab has the wide border.
        QCOMPARE(shownTabLook(app.tabs().tabButton("Projekte")).background, QStringLiteral("#0f766e"));
        // The configuration names no colours: "Start" as first tab gets the first palette colour,
        // "Projekte" the second.
        QCOMPARE(shownTabLook(app.tabs().tabButton("Start")).background, QStringLiteral("#2563eb"));
        QCOMPARE(shownTabLook(app.tabs().tabButton("Start")).border, 3);
        QCOMPARE(shownTabLook(app.tabs().tabButton("Projekte")).border, 0);
    }

    void webcamTabHasFixedColourAndNoMenu() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QCOMPARE(shownTabLook(app.tabs().tabButton(kWebcams)).background, QStringLiteral("#64748b"));
        // Sent straight to the button, the same way useTabMenu does it, so the missing popup is
        // due to the tab and not to the way of asking.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                                app.tabs().tabButton(kWebcams)->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(app.tabs().tabButton(kWebcams), &event);
        QVERIFY(!QApplication::activePopupWidget());
        QTest::mouseClick(app.tabs().tabButton(kWebcams), Qt::LeftButton);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), kWebcams);
        // The webcam tab is stored under its full button text, emoji included, which is the form
        // the start-up rows above read back.
        QCOMPARE(settingOnDisk(fixture, "last_active_tab"), kWebcams);
    }

    void contextMenuItemsCallTheirOperations() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        const QStringList items{"Umbenennen", QString::fromUtf8("Farbe ändern"), "-",
                                QString::fromUtf8("Löschen")};
        // Opened and closed without a choice first: looking at the menu alone must not ask
        // anything.
        QCOMPARE(useTabMenu(app, "Projekte", QString()), items);
        QVERIFY(fixture.prompts.asked.isEmpty());

        QCOMPARE(useTabMenu(app, "Projekte", "Umbenennen"), items);
        // The growing count shows that each item raises exactly one prompt; the kind and title at
        // that index show that it is the right one.
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("text"));
        QCOMPARE(fixture.prompts.asked[0].title, QStringLiteral("Karteireiter umbenennen"));

        QCOMPARE(useTabMenu(app, "Projekte", QString::fromUtf8("Farbe ändern")), items);
        QCOMPARE(fixture.prompts.asked.size(), 2);
        QCOMPARE(fixture.prompts.asked[1].kind, QStringLiteral("color"));
        QCOMPARE(fixture.prompts.asked[1].title, QString::fromUtf8("Farbe für Projekte"));

        QCOMPARE(useTabMenu(app, "Privat", QString::fromUtf8("Löschen")), items);
        QCOMPARE(fixture.prompts.asked.size(), 3);
        QCOMPARE(fixture.prompts.asked[2].kind, QStringLiteral("yesno"));
        QCOMPARE(fixture.prompts.asked[2].title, QString::fromUtf8("Karteireiter löschen"));
        QCOMPARE(fixture.prompts.asked[2].text,
                 QString::fromUtf8("Karteireiter „Privat“ wirklich löschen?\n\nAlle Verknüpfungen in diesem "
                                   "Reiter werden aus dem Dashboard entfernt."));
        // Every prompt was answered with "cancel" or "no": nothing changed.
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Projekte", "Privat", kWebcams}));
    }

    // The file cannot be written (a folder stands in its place): the box, the console line, and
    // the switch still happens.
    void lastTabSaveFailureIsReportedAndTheSwitchGoesOn() {
        // The application has to start on a readable file first; only then is the file replaced by
        // a folder, so that the failure hits the save and not the loading.
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QVERIFY(QFile::remove(fixture.configPath()));
        QVERIFY(QDir().mkdir(fixture.configPath()));
        // Only the click is captured, so output from the start cannot spoil the check for a single
        // line.
        const QByteArray printed =
            captureStdout([&] { QTest::mouseClick(app.tabs().tabButton("Privat"), Qt::LeftButton); });
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
        QCOMPARE(app.tabs().tabContentContainer()->currentWidget(), app.tabs().tabFrame("Privat"));
        QCOMPARE(shownTabLook(app.tabs().tabButton("Privat")).border, 3);
        // Exactly one line break: the failure is reported once, on one line, with this prefix.
        QVERIFY2(printed.startsWith("Letzten aktiven Reiter speichern: ") && printed.count('\n') == 1,
                 printed.constData());
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("error"));
        QCOMPARE(fixture.prompts.asked[0].title, QStringLiteral("Speichern fehlgeschlagen"));
        QVERIFY(!fixture.prompts.asked[0].text.isEmpty());
        // The reason is compared between box and console instead of with a fixed text, so the test
        // does not depend on how the error is worded.
        QVERIFY(printed.contains(fixture.prompts.asked[0].text.toUtf8()));
    }

    void clickSelectsAndSaves() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QTest::mouseClick(app.tabs().tabButton("Privat"), Qt::LeftButton);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
        QCOMPARE(app.tabs().tabContentContainer()->currentWidget(), app.tabs().tabFrame("Privat"));
        QCOMPARE(settingOnDisk(fixture, "last_active_tab"), QStringLiteral("Privat"));
        QCOMPARE(shownTabLook(app.tabs().tabButton("Privat")).border, 3);
        // The tab left behind must lose its wide border too, otherwise two tabs would look active.
        QCOMPARE(shownTabLook(app.tabs().tabButton("Start")).border, 0);
    }

    void hoverShowsThinBorderOnInactiveOnly() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        // The hover is set by a direct call, without a pointer, so this covers only the styling;
        // the test below covers real pointer events.
        app.tabs().tab_hover("Projekte", true);
        QCOMPARE(shownTabLook(app.tabs().tabButton("Projekte")).border, 1);
        app.tabs().tab_hover("Projekte", false);
        QCOMPARE(shownTabLook(app.tabs().tabButton("Projekte")).border, 0);
        // Hovering the active tab must not shrink its border from 3 to 1.
        app.tabs().tab_hover("Start", true);
        QCOMPARE(shownTabLook(app.tabs().tabButton("Start")).border, 3);
    }

    // The pointer rests on a tab, its menu is opened with a right click near the tab's lower edge and
    // an item is clicked below the tab; nothing is rebuilt. The hover border must not stay behind.
    void hoverEndsAfterTheContextMenu_data() {
        // Each row is a way through the menu that keeps the tab button: a new colour, a name
        // already taken, a cancelled input (the empty QVariant) and a "no".
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("recolour") << QString::fromUtf8("Farbe ändern") << QVariant("#ABCDEF");
        QTest::newRow("refused rename") << "Umbenennen" << QVariant("Privat");
        QTest::newRow("cancelled rename") << "Umbenennen" << QVariant();
        QTest::newRow("refused delete") << QString::fromUtf8("Löschen") << QVariant(false);
    }
    void hoverEndsAfterTheContextMenu() {
        QFETCH(QString, item);
        QFETCH(QVariant, answer);
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        // The layout has to be done before positions and sizes are read below.
        QApplication::processEvents();
        // The click later goes to the window and not to the label, so Qt itself finds the widget
        // under the point, as with a real mouse.
        QWindow* window = app.rootWidget()->windowHandle();
        ClickableLabel* tab = app.tabs().tabButton("Projekte");
        // Three pixels above the lower edge, in the root widget's coordinates: for a tab 30 px
        // high that is y = 27 within the tab.
        const QPoint over = tab->mapTo(app.rootWidget(), QPoint(tab->width() / 2, tab->height() - 3));
        // The pointer itself moves (the offscreen platform sends the events of the move).
        QCursor::setPos(app.rootWidget()->mapToGlobal(QPoint(5, 5)));
        // Two moves, since placing the pointer where it already is would be no move and might
        // bring no enter event.
        QCursor::setPos(app.rootWidget()->mapToGlobal(over));
        // Waits until the hover border really shows. Without this, the final check for border 0
        // would also pass if hovering had never worked.
        QTRY_COMPARE(shownTabLook(tab).border, 1);
        // While a popup holds the pointer grab, X11 tells the window below nothing of the pointer
        // leaving it; this filter drops the leave the same way.
        LeaveDropper dropper;
        // Installed only after the tab has been entered. The filter is declared after the fixture
        // and so is destroyed before it; Qt then drops it from the tab by itself.
        tab->installEventFilter(&dropper);
        // Queued before the click, because the prompt appears while the click is still being
        // handled.
        fixture.prompts.answers = {answer};
        bool clicked = false;
        // Queued before the right click for the same reason as in useTabMenu: the code that works
        // the menu must run while the menu is open.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The pointer goes onto the menu, away from the tab, and the item is chosen there.
            QCursor::setPos(menu->mapToGlobal(QPoint(menu->width() - 3, menu->height() - 3)));
            // The pointer's move onto the menu is handled now, before the action is chosen, since
            // hovering an item can itself change which one is active.
            QApplication::processEvents();
            for (QAction* action : menu->actions()) {
                if (action->text() == item) {
                    menu->setActiveAction(action);
                    clicked = true;
                }
            }
            // If the item is not found the menu is closed all the same, so the test ends with a
            // failed check on `clicked` instead of hanging.
            if (clicked)
                QTest::keyClick(menu, Qt::Key_Return);
            else
                menu->close();
        });
        QTest::mouseClick(window, Qt::RightButton, {}, over);
        // Waits for the item to have been chosen and the popup to be gone; the border is only
        // meaningful after that.
        QTRY_VERIFY(clicked && !QApplication::activePopupWidget());
        QApplication::processEvents();
        // The button must be the same object. A rebuilt one would start without a hover border and
        // prove nothing, and `tab` would no longer be valid for the next line.
        QCOMPARE(app.tabs().tabButton("Projekte"), tab);
        QCOMPARE(shownTabLook(tab).border, 0);
    }

    // Thirty tabs do not fit 1350 px: the row scrolls, and every tab, the webcam tab and "＋" can be
    // reached; the bar keeps its height.
    void tooManyTabsScroll() {
        AppFixture fixture;
        fixture.writeConfig(manyTabs(30));
        DashboardApp& app = fixture.start();
        QApplication::processEvents();
        // Checked here and again after all the scrolling, so the scroll buttons may not make the
        // bar taller.
        QCOMPARE(app.tabs().tabBarFrame()->height(), 45);
        auto* left = app.tabs().tabBarFrame()->findChild<QToolButton*>("tab_scroll_left");
        auto* right = app.tabs().tabBarFrame()->findChild<QToolButton*>("tab_scroll_right");
        QVERIFY(left && right);
        QVERIFY(left->isVisible() && right->isVisible());
        // At the start there is nothing to the left, so only the right arrow can be used. The
        // loops below rely on this: an arrow turning disabled means the end is reached.
        QVERIFY(!left->isEnabled() && right->isEnabled());
        QVERIFY(wholeInView(app, app.tabs().tabButton("Reiter 00")));
        QVERIFY(!wholeInView(app, app.tabs().plusButton()));
        // Selecting a tab scrolls it into view, in both directions.
        for (const QString& key : {QStringLiteral("Reiter 29"), kWebcams, QStringLiteral("Reiter 03"),
                                   QStringLiteral("Reiter 17")}) {
            // The order makes the row move both ways: to the end for "Reiter 29" and the webcam
            // tab, back to "Reiter 03", then forward to "Reiter 17".
            app.tabs().select_tab(key);
            QApplication::processEvents();
            QVERIFY2(wholeInView(app, app.tabs().tabButton(key)), qPrintable(key));
        }
        // The wheel over the row scrolls it: down towards the end, up towards the start.
        const int before = app.tabs().tabRowScroller()->offset();
        wheel(app.tabs().tabButton("Reiter 17"), -120);
        QVERIFY(app.tabs().tabRowScroller()->offset() > before);
        wheel(app.tabs().tabButton("Reiter 17"), 120);
        // One notch down and one up must cancel out exactly. This holds only away from both ends,
        // where no notch is cut short, hence the tab from the middle of the row.
        QCOMPARE(app.tabs().tabRowScroller()->offset(), before);
        // The right arrow reaches the end with "＋", which still works.
        for (int i = 0; i < 100 && right->isEnabled(); ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        // The loop stops after 100 clicks at the latest, so an arrow that never turned disabled
        // would show up here and not as an endless loop.
        QVERIFY(!right->isEnabled() && left->isEnabled());
        QVERIFY(wholeInView(app, app.tabs().plusButton()));
        QVERIFY(wholeInView(app, app.tabs().tabButton(kWebcams)));
        // A real click at the scrolled position, which shows that the moved button still receives
        // the mouse and not just that it is drawn there.
        QTest::mouseClick(app.tabs().tabButton(kWebcams), Qt::LeftButton);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), kWebcams);
        // The left arrow goes back to the first tab.
        for (int i = 0; i < 100 && left->isEnabled(); ++i)
            QTest::mouseClick(left, Qt::LeftButton);
        QVERIFY(wholeInView(app, app.tabs().tabButton("Reiter 00")));
        QCOMPARE(app.tabs().tabBarFrame()->height(), 45);
        // The row survives a rebuild scrolled to the selected tab.
        fixture.prompts.answers = {QStringLiteral("Neu 28")};
        // Renaming makes new buttons, and the renamed tab lies near the far end, out of view after
        // the left arrow was used.
        app.tabs().rename_tab_from_context("Reiter 28");
        app.tabs().select_tab("Neu 28");
        QApplication::processEvents();
        // The new row may need several rounds of events for its layout before it can scroll, so
        // the check is repeated instead of made once.
        QTRY_VERIFY(wholeInView(app, app.tabs().tabButton("Neu 28")));
    }

    // While the buttons fit, nothing of the scrolling shows and the row stands at the bar's left edge.
    void fewTabsDoNotScroll() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QApplication::processEvents();
        // The arrows exist even when all fits and are merely hidden; finding them by name depends
        // on that.
        QVERIFY(!app.tabs().tabBarFrame()->findChild<QToolButton*>("tab_scroll_left")->isVisible());
        QVERIFY(!app.tabs().tabBarFrame()->findChild<QToolButton*>("tab_scroll_right")->isVisible());
        QCOMPARE(app.tabs().tabButton("Start")->mapTo(app.tabs().tabBarFrame(), QPoint(0, 0)).x(), 0);
        // A wheel turn with nothing to scroll must leave the first button at x = 0.
        wheel(app.tabs().tabButton("Privat"), -120);
        QCOMPARE(app.tabs().tabButton("Start")->mapTo(app.tabs().tabBarFrame(), QPoint(0, 0)).x(), 0);
        QVERIFY(wholeInView(app, app.tabs().plusButton()));
        QCOMPARE(app.tabs().tabBarFrame()->height(), 45);
    }

    void renameKeepsPlaceColourModeAndSettings() {
        AppFixture fixture;
        // "Projekte" appears in every place checked here: as a key of the tabs, colours and view
        // modes, and as the value of both start-up settings. Renaming has to change all of them
        // together, or a setting would point to a tab that is gone.
        fixture.writeConfig("{\"tabs\": {\"Start\": [], \"Projekte\": [{\"type\": \"website\", \"name\": "
                            "\"A\", \"path\": \"a.de\"}],"
                            " \"Privat\": []}, \"settings\": {\"dashboard_name_v21_migrated\": true, "
                            "\"startup_tab_mode\": \"fixed\","
                            " \"startup_tab\": \"Projekte\", \"last_active_tab\": \"Projekte\","
                            " \"tab_view_modes\": {\"Projekte\": \"Kleine Symbole\"},"
                            " \"tab_colors\": {\"Start\": \"#2563EB\", \"Projekte\": \"#123456\", "
                            "\"Privat\": \"#7C3AED\"}}}");
        DashboardApp& app = fixture.start();
        // The blanks around the name are trimmed: "  Kunden  " is stored as "Kunden".
        fixture.prompts.answers = {QStringLiteral("  Kunden  ")};
        app.tabs().rename_tab_from_context("Projekte");
        // The new key stands where the old one was. Removing and appending it would give "Start",
        // "Privat", "Kunden".
        QCOMPARE(tabKeysOnDisk(fixture), QStringList({"Start", "Kunden", "Privat"}));
        const Json disk = fixture.configOnDisk();
        QCOMPARE(disk["tabs"]["Kunden"].size(), size_t(1));
        QCOMPARE(jtext(disk["settings"]["tab_colors"]["Kunden"]), QStringLiteral("#123456"));
        // The colour is moved, not copied; no entry may remain under the old name.
        QVERIFY(!disk["settings"]["tab_colors"].contains("Projekte"));
        QCOMPARE(jtext(disk["settings"]["tab_view_modes"]["Kunden"]), QStringLiteral("Kleine Symbole"));
        QCOMPARE(jtext(disk["settings"]["startup_tab"]), QStringLiteral("Kunden"));
        QCOMPARE(jtext(disk["settings"]["last_active_tab"]), QStringLiteral("Kunden"));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Kunden"));
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Kunden", "Privat", kWebcams}));
    }

    void renameRefusals_data() {
        // An empty QVariant means the prompt was cancelled, unlike a string of blanks, which is an
        // answer and gets a warning. An empty `warning` column stands for a refusal without a
        // message.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("cancel") << QVariant() << QString();
        QTest::newRow("same name") << QVariant("Projekte") << QString();
        QTest::newRow("blank") << QVariant("   ") << QString("Der Name darf nicht leer sein.");
        QTest::newRow("taken") << QVariant("Privat")
                               << QString("Ein Karteireiter mit diesem Namen existiert bereits.");
        // The webcam key is taken although the configuration does not list it; a link tab of that
        // name would clash with the fixed one.
        QTest::newRow("webcam key") << QVariant(QString::fromUtf8("📷 Webcams"))
                                    << QString("Ein Karteireiter mit diesem Namen existiert bereits.");
    }
    void renameRefusals() {
        QFETCH(QVariant, answer);
        QFETCH(QString, warning);
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        // Read after the start, so only what the rename does to the file counts.
        const QByteArray before = fileBytes(fixture);
        fixture.prompts.answers = {answer};
        app.tabs().rename_tab_from_context("Projekte");
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Karteireiter umbenennen"));
        if (warning.isEmpty()) {
            // Just the rename prompt itself: cancelling or keeping the name brings no further box.
            QCOMPARE(fixture.prompts.asked.size(), 1);
        } else {
            QVERIFY(fixture.prompts.sawMessage("Karteireiter", warning));
        }
        // Nothing was saved.
        QCOMPARE(fileBytes(fixture), before);
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Projekte", "Privat", kWebcams}));
    }

    void recolourRestylesWithoutRebuild() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        // Kept to compare the page object before and after; the same pointer means the page was
        // restyled and not built anew.
        QWidget* pageBefore = app.tabs().tabFrame("Projekte");
        // Answered in capitals, while the file and the styles below are expected in lower case.
        fixture.prompts.answers = {QStringLiteral("#ABCDEF")};
        app.tabs().change_tab_color_from_context("Projekte");
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Farbe für Projekte"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["tab_colors"]["Projekte"]),
                 QStringLiteral("#abcdef"));
        QCOMPARE(shownTabLook(app.tabs().tabButton("Projekte")).background, QStringLiteral("#abcdef"));
        QCOMPARE(app.tabs().tabFrame("Projekte"), pageBefore);
        // The colour also reaches the page behind the tab, not only its button.
        QCOMPARE(pageBefore->palette().color(QPalette::Window), QColor("#abcdef"));
    }

    void deleteActiveFallsBackToFirst() {
        AppFixture fixture;
        // "Privat" is both the fixed start-up tab and the active one, so deleting it must redirect
        // both settings to the first remaining tab.
        fixture.writeConfig(threeTabs("fixed", "Privat", "Privat"));
        DashboardApp& app = fixture.start();
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
        fixture.prompts.answers = {true};
        app.tabs().delete_tab_from_context("Privat");
        QCOMPARE(fixture.prompts.asked.first().text,
                 QString::fromUtf8("Karteireiter „Privat“ wirklich löschen?\n\nAlle Verknüpfungen in diesem "
                                   "Reiter werden aus dem Dashboard entfernt."));
        QCOMPARE(tabKeysOnDisk(fixture), QStringList({"Start", "Projekte"}));
        QCOMPARE(settingOnDisk(fixture, "startup_tab"), QStringLiteral("Start"));
        QCOMPARE(settingOnDisk(fixture, "last_active_tab"), QStringLiteral("Start"));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
    }

    void deleteInactiveKeepsActive() {
        AppFixture fixture;
        // The deleted tab stands before the active one. "Privat" moves from third to second place,
        // so the selection has to follow the name and not the position.
        fixture.writeConfig(threeTabs("last", "Start", "Privat"));
        DashboardApp& app = fixture.start();
        fixture.prompts.answers = {true};
        app.tabs().delete_tab_from_context("Projekte");
        QCOMPARE(tabKeysOnDisk(fixture), QStringList({"Start", "Privat"}));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
    }

    void deleteRefusedForLastTabOrNo() {
        AppFixture fixture;
        fixture.writeConfig(R"({"tabs": {"Einzig": []}, "settings": {"dashboard_name_v21_migrated": true}})");
        DashboardApp& app = fixture.start();
        // No answer is queued: the last tab is refused with a message.
        app.tabs().delete_tab_from_context("Einzig");
        QVERIFY(
            fixture.prompts.sawMessage(QString::fromUtf8("Karteireiter löschen"),
                                       QString::fromUtf8("Der letzte verbleibende Karteireiter kann nicht "
                                                         "gelöscht werden.")));
        // Compared byte for byte, so even a save with unchanged content would be noticed.
        QCOMPARE(
            fileBytes(fixture),
            QByteArray(R"({"tabs": {"Einzig": []}, "settings": {"dashboard_name_v21_migrated": true}})"));
        // The webcam tab is still there but does not count as a remaining tab; "Einzig" is the
        // last one nevertheless.
        QCOMPARE(tabButtonTexts(app), QStringList({"Einzig", kWebcams}));
    }

    void addTabThroughDialog() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        // Queued before the click, because the dialog is modal and the click returns only when it
        // is closed. A failing QVERIFY inside the lambda leaves just the lambda, but is still
        // recorded as a failure.
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("name_edit"), "  Neu  ");
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QTest::mouseClick(app.tabs().plusButton(), Qt::LeftButton);
        // The blanks typed around "Neu" are gone, and the new tab stands last among the link tabs.
        QCOMPARE(tabKeysOnDisk(fixture), QStringList({"Start", "Projekte", "Privat", "Neu"}));
        // The fourth tab is offered the fourth palette colour.
        QCOMPARE(QString::fromStdString(fixture.configOnDisk()["settings"]["tab_colors"]["Neu"]).toUpper(),
                 QStringLiteral("#C2410C"));
        // A new tab is selected at once, and that choice is saved like one made by a click.
        QCOMPARE(settingOnDisk(fixture, "last_active_tab"), QStringLiteral("Neu"));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Neu"));
    }

    void addTabWithTakenNameWarns() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("name_edit"), "Privat");
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        // Called directly instead of through the button. Just one dialog is answered, so add_tab
        // has to return after the warning and not open the dialog again.
        app.tabs().add_tab();
        QVERIFY(fixture.prompts.sawMessage("Neuer Karteireiter",
                                           "Ein Karteireiter mit diesem Namen existiert bereits."));
        QCOMPARE(tabButtonTexts(app), QStringList({"Start", "Projekte", "Privat", kWebcams}));
    }

    void tabsSurviveRestart() {
        AppFixture fixture;
        fixture.writeConfig(threeTabs());
        DashboardApp& app = fixture.start();
        fixture.prompts.answers = {QStringLiteral("Zweiter")};
        app.tabs().rename_tab_from_context("Projekte");
        QTest::mouseClick(app.tabs().tabButton("Zweiter"), Qt::LeftButton);
        // The second start works from the file alone, so the name and the selection must have been
        // saved by then. The reference `app` belongs to the first run and is not used from here
        // on.
        DashboardApp& again = fixture.start();
        QCOMPARE(tabButtonTexts(again), QStringList({"Start", "Zweiter", "Privat", kWebcams}));
        QCOMPARE(again.tabs().activeTab().value_or(QString()), QStringLiteral("Zweiter"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TabBarTest)
#include "test_tab_bar.moc"
