// SPDX-License-Identifier: MIT
// The tab row by keyboard and screen reader, on the real main window offscreen: Tab reaches the
// buttons, Return and Space choose a tab as a click does, ←/→ move selection and focus together,
// the buttons are read as page tabs, and only the focused button wears a focus ring.
#include "app/tab_button.h"
#include "app/tab_strip.h"
#include "core/constants.h"
#include "support/app_fixture.h"
#include "ui/clickable_label.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

// Three empty tabs for the fixture's config. The webcam tab is not listed here, yet tabOrder()
// ends with it, so the tests below expect four tabs.
QByteArray threeTabs() {
    return R"({"tabs": {"Start": [], "Projekte": [], "Privat": []},
        "settings": {"dashboard_name_v21_migrated": true}})";
}

// Reads the file rather than the running app, so a match proves the choice was saved. A missing
// entry gives an empty string, which matches no tab.
QString lastTabOnDisk(const AppFixture& fixture) {
    return QString::fromStdString(fixture.configOnDisk()["settings"].value("last_active_tab", std::string()));
}

// Gives the keyboard focus as Tab would.
bool focusByKeyboard(QWidget* widget) {
    // The reason matters: the ring is drawn only for focus that came by keyboard, and
    // Qt::OtherFocusReason would not show it. Focus can arrive late, so the wait handles events
    // until the widget has it and returns false on timeout.
    widget->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); });
}

} // namespace

// Each test builds its own AppFixture, so tabs chosen or added in one do not reach the next. Keys
// mostly go to QApplication::focusWidget() and not to a fixed button, so a step fails if the step
// before left the focus in the wrong place. Results are read back through app.tabs(), the config
// on disk, the accessibility interface or the drawn pixels.
class TabKeysTest : public QObject {
    Q_OBJECT

private slots:
    void tabReachesEveryButton() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        QList<QWidget*> buttons;
        for (const QString& key : app.tabs().tabOrder())
            buttons << app.tabs().tabButton(key);
        buttons << app.tabs().plusButton();
        for (QWidget* button : buttons) {
            QVERIFY(button);
            // focusPolicy() is a set of bits, so this accepts a button that also takes focus by
            // click.
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }

        app.rootWidget()->setFocus();
        QSet<QWidget*> reached;
        // Other widgets may take the focus between the buttons, so the loop counts distinct
        // buttons and ignores the rest. The limit of 300 presses ends the test with a failure if a
        // button is never reached, where an open loop would hang.
        for (int i = 0; i < 300 && reached.size() < buttons.size(); ++i) {
            // With no focus widget the key goes to the root widget, as keyClick needs a target.
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : app.rootWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            if (buttons.contains(QApplication::focusWidget()))
                reached.insert(QApplication::focusWidget());
        }
        QCOMPARE(reached.size(), buttons.size());
        // Shift+Tab goes back over them too.
        QWidget* plus = app.tabs().plusButton();
        QVERIFY(focusByKeyboard(plus));
        QTest::keyClick(plus, Qt::Key_Backtab, Qt::ShiftModifier);
        // Focus must first leave the plus. Otherwise the loop below would end before its first
        // press and the last comparison would pass without any movement.
        QVERIFY(QApplication::focusWidget() != plus);
        // Going backwards must lead round the whole focus chain and return to the plus within 300
        // presses.
        for (int i = 0; i < 300 && QApplication::focusWidget() != plus; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), plus);
    }

    void returnAndSpaceChooseTheTab_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tab");
        QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("Projekte");
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QStringLiteral("Privat");
        QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral("Privat");
        // The webcam tab has its own row because its key is a constant and not a name from the
        // config.
        QTest::newRow("Space on the webcams") << int(Qt::Key_Space) << WEBCAM_TAB_KEY;
    }
    void returnAndSpaceChooseTheTab() {
        QFETCH(int, key);
        QFETCH(QString, tab);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        // Start is active at first and no row chooses it, so the later comparison can only pass if
        // the key changed the tab. With no active tab, value_or gives an empty string and the
        // comparison fails with a readable message.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        TabButton* button = app.tabs().tabButton(tab);
        QVERIFY(focusByKeyboard(button));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), tab);
        // Checked straight after the key press, so the choice must be written at once and not when
        // the app closes.
        QCOMPARE(lastTabOnDisk(fixture), tab);
        // The chosen button keeps the focus.
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton(tab));
        // Another key does nothing to the tabs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), tab);
    }

    void arrowsMoveSelectionAndFocus() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        // The steps below rely on this order, so it is checked before any key is pressed.
        QCOMPARE(app.tabs().tabOrder(), QStringList({"Start", "Projekte", "Privat", WEBCAM_TAB_KEY}));
        QVERIFY(focusByKeyboard(app.tabs().tabButton("Start")));
        // Left at the first tab stays there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton("Start"));

        // Three tabs lie to the right of Start but there are four presses: Projekte, Privat,
        // webcams, webcams. The repeated last entry shows that Right stops at the end and does not
        // wrap round to Start.
        const QStringList rightwards{"Projekte", "Privat", WEBCAM_TAB_KEY, WEBCAM_TAB_KEY};
        for (const QString& expected : rightwards) {
            // The key goes to whatever has the focus, so each press starts from the button the
            // press before moved to.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(app.tabs().activeTab().value_or(QString()), expected);
            QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton(expected));
        }
        QCOMPARE(lastTabOnDisk(fixture), WEBCAM_TAB_KEY);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton("Privat"));
        QCOMPARE(lastTabOnDisk(fixture), QStringLiteral("Privat"));
    }

    void buttonsAreReadAsPageTabs() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        // The webcam tab is read as plain "Webcams", while its button still shows the text of
        // WEBCAM_TAB_KEY. The other names are read as they are shown.
        const QStringList spoken{"Start", "Projekte", "Privat", "Webcams"};
        QCOMPARE(app.tabs().tabOrder().size(), spoken.size());
        for (int i = 0; i < spoken.size(); ++i) {
            const QString& key = app.tabs().tabOrder().at(i);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(app.tabs().tabButton(key));
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::PageTab);
            QCOMPARE(iface->text(QAccessible::Name), spoken[i]);
            // The state flags are bit-fields of an integer, so bool() gives QCOMPARE two operands
            // of the same type.
            QCOMPARE(bool(iface->state().selected), key == QStringLiteral("Start"));
            // The keyboard starts on the shown tab.
            QCOMPARE(bool(iface->state().focused), key == QStringLiteral("Start"));
        }
        // The shown texts stay as they were.
        QCOMPARE(app.tabs().tabButton(WEBCAM_TAB_KEY)->text(), WEBCAM_TAB_KEY);

        QVERIFY(focusByKeyboard(app.tabs().tabButton("Projekte")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QAccessibleInterface* chosen =
            QAccessible::queryAccessibleInterface(app.tabs().tabButton("Projekte"));
        QVERIFY(chosen->state().selected);
        QVERIFY(chosen->state().focused);
        // Only one tab may be reported as selected, so the earlier one must lose the flag when
        // another is chosen.
        QVERIFY(!QAccessible::queryAccessibleInterface(app.tabs().tabButton("Start"))->state().selected);

        // Pressing through the interface acts as a click.
        QAccessibleInterface* privat = QAccessible::queryAccessibleInterface(app.tabs().tabButton("Privat"));
        QAccessibleActionInterface* actions = privat->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // This is the way a screen reader presses a button: no key or mouse event is sent and
        // Privat is not given the focus first.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Privat"));

        QAccessibleInterface* plus = QAccessible::queryAccessibleInterface(app.tabs().plusButton());
        QVERIFY(plus);
        QCOMPARE(plus->role(), QAccessible::Button);
        QCOMPARE(plus->text(QAccessible::Name), QStringLiteral("Neuer Reiter"));
        // The spoken name is short, while the tooltip also carries the shortcut.
        QCOMPARE(app.tabs().plusButton()->toolTip(), QStringLiteral("Neuer Karteireiter (Strg+T)"));
    }

    void keysOnThePlusOpenTheNewTabDialog_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysOnThePlusOpenTheNewTabDialog() {
        QFETCH(int, key);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        QVERIFY(focusByKeyboard(app.tabs().plusButton()));
        bool dialogSeen = false;
        // Set before the key press, because dialogSeen is checked directly after it: the timer has
        // to fire while the press is still being handled, in the event loop of the open dialog. It
        // then types the name and confirms with Return, which lets the press finish.
        QTimer::singleShot(0, [&dialogSeen] {
            QWidget* dialog = QApplication::activeModalWidget();
            dialogSeen = dialog != nullptr;
            if (dialog) {
                QTest::keyClicks(dialog->findChild<QWidget*>("name_edit"), "Neu");
                QTest::keyClick(dialog, Qt::Key_Return);
            }
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(dialogSeen);
        // The new tab goes after Privat but before the webcams, which stay last, and it becomes
        // the active one.
        QCOMPARE(app.tabs().tabOrder(), QStringList({"Start", "Projekte", "Privat", "Neu", WEBCAM_TAB_KEY}));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Neu"));
    }

    // The focus ring shows on the focused button only; without focus the button looks as before.
    void onlyTheFocusedButtonWearsARing() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(threeTabs());
        // Inactive, active (with border), with an emoji in its text, and the plus.
        for (TabButton* button : {app.tabs().tabButton("Projekte"), app.tabs().tabButton("Start"),
                                  app.tabs().tabButton(WEBCAM_TAB_KEY), app.tabs().plusButton()}) {
            // The order of the list matters here. The keyboard starts on the Start button, so
            // Start would fail this check if it came first; the round for Projekte has by then
            // moved the focus to the root widget.
            QVERIFY(!button->hasFocus());
            // The picture without focus is what the later grabs of this button are compared with.
            const QImage before = button->grab().toImage();
            // Focus that did not come by keyboard shows no ring.
            button->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QCOMPARE(button->grab().toImage(), before);
            app.rootWidget()->setFocus();
            QTRY_VERIFY(!button->hasFocus());
            QVERIFY(focusByKeyboard(button));
            const QImage focused = button->grab().toImage();
            QVERIFY(focused != before);
            // 2 px in the text colour, inside the border.
            const int b = button->look().border;
            // Halfway down, the sides of the ring are straight and run through single columns.
            // With a border of width b it covers x = b and b + 1 on the left, so columns 0 and 1
            // for a button without a border, and ends at width - 1 - b on the right.
            const int midY = button->height() / 2;
            const QRgb ring = button->look().text.rgb();
            // QColor drops the alpha of the pixel, so only the colour is compared.
            QCOMPARE(QColor(focused.pixel(b, midY)).rgb(), ring);
            QCOMPARE(QColor(focused.pixel(b + 1, midY)).rgb(), ring);
            QCOMPARE(QColor(focused.pixel(button->width() - 1 - b, midY)).rgb(), ring);
            // The same pixel must have another colour without focus, or the checks above would
            // prove nothing about the ring.
            QVERIFY(QColor(before.pixel(b, midY)).rgb() != ring);

            app.rootWidget()->setFocus();
            QTRY_VERIFY(!button->hasFocus());
            QCOMPARE(button->grab().toImage(), before);
        }
    }

    // Taking focus changes neither size nor text of a button: it draws as a label without focus.
    void focusableButtonDrawsAsAPlainLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Projekte");
        QTest::newRow("emoji") << WEBCAM_TAB_KEY;
        // An ampersand can be taken as the mark of a shortcut letter and vanish, so both widgets
        // must treat it alike.
        QTest::newRow("ampersand") << QStringLiteral("Akten & Berichte");
        QTest::newRow("umlauts, several emoji") << QStringLiteral("Größenänderung 🚀🚀 Übersicht");
    }
    void focusableButtonDrawsAsAPlainLabel() {
        QFETCH(QString, text);
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QFont font(QStringLiteral("Segoe UI"), 10);
        font.setBold(true);
        // Button and label are declared after the fixture, so they are destroyed first and leave
        // their parent before the fixture goes.
        TabButton button(text, app.rootWidget());
        button.setFont(font);
        button.setTextFormat(Qt::PlainText);
        button.setLook({QColor("#334155"), Qt::white, 0, 18, 9});
        ClickableLabel label(text, app.rootWidget());
        label.setFont(font);
        label.setTextFormat(Qt::PlainText);
        // Margins count towards the size hint, so the label takes those of the button. What may
        // still differ is the drawing itself.
        label.setContentsMargins(button.contentsMargins());
        // A label does not paint its own background by default; without this the palette's Window
        // colour would not show.
        label.setAutoFillBackground(true);
        QPalette colours = label.palette();
        colours.setColor(QPalette::Window, QColor("#334155"));
        colours.setColor(QPalette::WindowText, Qt::white);
        label.setPalette(colours);
        QVERIFY(button.focusPolicy() & Qt::TabFocus);
        QCOMPARE(label.focusPolicy(), Qt::NoFocus);
        QCOMPARE(button.sizeHint(), label.sizeHint());
        QCOMPARE(button.minimumSizeHint(), label.minimumSizeHint());
        button.resize(button.sizeHint());
        label.resize(label.sizeHint());
        // Format_RGB32 has no alpha, so the pictures are compared by visible colour alone.
        QCOMPARE(button.grab().toImage().convertToFormat(QImage::Format_RGB32),
                 label.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
};

// The class has Q_OBJECT and sits in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TabKeysTest)
#include "test_tab_keys.moc"
