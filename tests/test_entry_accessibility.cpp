// SPDX-License-Identifier: MIT
// The entry list as a screen reader meets it, on the real main window offscreen: one list item per
// entry with its name and what it is, the row buttons inside it, the keyboard's entry as the focused
// item, and presses that act as the mouse does.
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "support/app_fixture.h"
#include "support/entry_ref.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QTest>

namespace {

QByteArray config() {
    return R"({"tabs": {"Start": [
        {"type": "file", "name": "Notiz", "path": "/x/NOTIZ.TXT"},
        {"type": "website", "name": "Wetter", "path": "wetter.de"},
        {"type": "file", "name": "Plan", "path": "/home/anna/Plan.PDF"},
        {"type": "program", "name": "Rechner", "path": "/usr/bin/rechner"}]},
        "settings": {"dashboard_name_v21_migrated": true, "tab_view_modes": {"Start": "Liste"}}})";
}

QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

QAccessibleInterface* buttonNamed(QAccessibleInterface* item, const QString& name) {
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(QAccessible::Name) == name)
            return item->child(i);
    }
    return nullptr;
}

QStringList namesOnDisk(const AppFixture& fixture) {
    QStringList names;
    const Json disk = fixture.configOnDisk();
    for (const Json& entry : disk.at("tabs").at("Start"))
        names << QString::fromStdString(entry.value("name", std::string()));
    return names;
}

} // namespace

class EntryAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyEntryIsAListItem() {
        AppFixture fixture;
        fixture.writeConfig(config());
        DashboardApp& app = fixture.start();
        app.rootWidget()->layout()->activate();
        QApplication::processEvents();
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Einträge"));
        QCOMPARE(childNames(list), QStringList({"Notiz", "Wetter", "Plan", "Rechner"}));

        const QStringList descriptions{"Notiz", "Website: wetter.de", "PDF-Dokument: /home/anna/Plan.PDF",
                                       "Programm: /usr/bin/rechner"};
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* item = list->child(row);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Description), descriptions[row]);
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), row);
            QCOMPARE(list->child(row), item); // the same interface every time
            // Where it is drawn, on the screen: a point there finds it.
            const QRect drawn(view->viewport()->mapToGlobal(view->entryRect(row).topLeft()),
                              view->entryRect(row).size());
            QCOMPARE(item->rect(), drawn);
            QCOMPARE(list->childAt(drawn.center().x(), drawn.center().y()), item);
        }
        // The buttons in words, arrows included; the note has neither rename nor arrows.
        QCOMPARE(childNames(list->child(0)), QStringList({"Löschen", "Öffnen"}));
        QCOMPARE(childNames(list->child(2)),
                 QStringList({"Löschen", "Umbenennen", "Öffnen", "Nach oben", "Nach unten"}));
        QCOMPARE(childNames(list->child(3)), QStringList({"Löschen", "Umbenennen", "Öffnen", "Nach oben"}));
        QAccessibleInterface* up = buttonNamed(list->child(2), "Nach oben");
        QCOMPARE(up->role(), QAccessible::Button);
        QCOMPARE(up->parent(), list->child(2));
        const QRect upDrawn = view->buttonRect(2, QStringLiteral("↑"));
        QCOMPARE(up->rect(), QRect(view->viewport()->mapToGlobal(upDrawn.topLeft()), upDrawn.size()));
    }

    // The keyboard's entry is the focused and selected item.
    void keyboardEntryIsTheFocusedItem() {
        AppFixture fixture;
        fixture.writeConfig(config());
        DashboardApp& app = fixture.start();
        app.rootWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.rootWidget()));
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());

        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        const int row = view->focusRow();
        QVERIFY(row >= 0);
        QCOMPARE(list->focusChild(), list->child(row));
        for (int other = 0; other < list->childCount(); ++other) {
            const QAccessible::State state = list->child(other)->state();
            QCOMPARE(bool(state.focused), other == row);
            QCOMPARE(bool(state.selected), other == row);
            QVERIFY(state.focusable && state.selectable);
        }
    }

    // Pressing acts as the mouse does: the item opens its entry, a button does what it says, and
    // the file on disk follows.
    void pressesActAsClicks() {
        AppFixture fixture;
        fixture.writeConfig(config());
        DashboardApp& app = fixture.start();
        QAccessibleInterface* list =
            QAccessible::queryAccessibleInterface(app.linkPages().linkPage("Start")->canvas);
        list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fixture.platform.openedUrls, QStringList({"https://wetter.de"}));

        buttonNamed(list->child(3), "Nach oben")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Wetter", "Rechner", "Plan"}));
        buttonNamed(list->child(1), "Löschen")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Rechner", "Plan"}));
        // The list follows the re-drawn tab; an item past its end is gone.
        QCOMPARE(childNames(list), QStringList({"Notiz", "Rechner", "Plan"}));
        QVERIFY(!list->child(3));
    }
};

QTEST_MAIN(EntryAccessibilityTest)
#include "test_entry_accessibility.moc"
