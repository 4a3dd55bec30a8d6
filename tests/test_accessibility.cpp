// SPDX-License-Identifier: MIT
// Keyboard reach and screen-reader names on the real windows offscreen: every control of the main
// window, the settings pages, the VPN window and the dialogs is read with a role and a name; no
// mnemonic letter repeats within a window or dialog, and the dialogs' buttons, check boxes and
// captions all have one; Tab walks to every button and field in the order of the window; Return and
// Space on the pressable texts do what a click does; Strg+Umschalt+V opens the VPN window.
#include "app/footer_bar.h"
#include "app/header_bar.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_button.h"
#include "app/tab_row_scroller.h"
#include "app/tab_strip.h"
#include "core/constants.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/link_dialog.h"
#include "dialogs/location_dialog.h"
#include "dialogs/new_tab_dialog.h"
#include "dialogs/note_editor.h"
#include "dialogs/sudo_password_dialog.h"
#include "dialogs/vpn_window.h"
#include "dialogs/webcam_dialog.h"
#include "support/app_fixture.h"
#include "support/dialog_driver.h"
#include "support/mnemonics.h"
#include "ui/clickable_label.h"
#include "ui/credentials_dialog.h"
#include "ui/focus_ring.h"
#include "ui/pressable_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMultiMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// Two link tabs with entries, a third without, one webcam, a NOTAM source (the NOTAM text shows).
const char* const CONFIG = R"({"tabs": {
        "Start": [{"type": "website", "name": "Wetter", "path": "https://wetter.example"},
                  {"type": "file", "name": "Plan", "path": "/home/anna/Plan.pdf"}],
        "Projekte": [{"type": "website", "name": "Wiki", "path": "https://wiki.example"}],
        "Privat": []},
    "webcams": [{"name": "Hafen", "url": "https://hafen.example"}],
    "settings": {"dashboard_name_v21_migrated": true, "notam_api_url": "http://127.0.0.1:9/n"}})";

// Parts of another control (a line edit's clear button, a tab bar's arrows) are read through it.
bool partOfAnotherControl(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QLineEdit*>(parent) || qobject_cast<const QComboBox*>(parent) ||
           qobject_cast<const QTabBar*>(parent) || qobject_cast<const QHeaderView*>(widget);
}

// The roles a control may be read with; empty for widgets that are no control.
QList<QAccessible::Role> rolesFor(const QWidget* widget) {
    if (const auto* tab = qobject_cast<const TabButton*>(widget))
        return {tab->kind() == TabButton::Kind::PageTab ? QAccessible::PageTab : QAccessible::Button};
    if (const auto* label = qobject_cast<const ClickableLabel*>(widget))
        return label->focusPolicy() != Qt::NoFocus ? QList{QAccessible::Button} : QList<QAccessible::Role>{};
    if (qobject_cast<const PressableFrame*>(widget))
        return {QAccessible::Button};
    if (qobject_cast<const QRadioButton*>(widget))
        return {QAccessible::RadioButton};
    if (qobject_cast<const QCheckBox*>(widget))
        return {QAccessible::CheckBox};
    if (qobject_cast<const QAbstractButton*>(widget))
        return {QAccessible::Button};
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget))
        return {QAccessible::EditableText};
    if (qobject_cast<const QComboBox*>(widget))
        return {QAccessible::ComboBox};
    if (qobject_cast<const QAbstractItemView*>(widget))
        return {QAccessible::List, QAccessible::Tree, QAccessible::Table};
    return {};
}

// Every control of the window that is not part of another one.
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() == window && !partOfAnotherControl(widget) && !rolesFor(widget).isEmpty())
            controls << widget;
    }
    return controls;
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// Controls without a name or with another role than their kind is read with.
QStringList unnamedControls(QWidget* window, int* checked) {
    QStringList problems;
    const QList<QWidget*> controls = controlsOf(window);
    *checked = static_cast<int>(controls.size());
    for (QWidget* widget : controls) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face) {
            problems << describe(widget) + QStringLiteral(": no interface");
            continue;
        }
        if (!rolesFor(widget).contains(face->role()))
            problems << describe(widget) + QStringLiteral(": role %1").arg(int(face->role()));
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(widget) + QStringLiteral(": no name");
    }
    return problems;
}

// The texts whose mnemonic a shown widget of the window answers to.
QStringList mnemonicTexts(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return {button->text()};
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
        return {label->text()};
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return {box->title()};
    QStringList texts;
    if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    }
    return texts;
}

QList<QWidget*> shownWidgets(QWidget* window) {
    QList<QWidget*> shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() == window && widget->isVisibleTo(window))
            shown << widget;
    }
    return shown;
}

// Letters that more than one shown widget of the window answers to.
QStringList repeatedMnemonics(QWidget* window) {
    QMultiMap<QString, QString> byLetter;
    for (QWidget* widget : shownWidgets(window)) {
        for (const QString& text : mnemonicTexts(widget)) {
            if (const QString letter = mnemonicLetter(text); !letter.isEmpty())
                byLetter.insert(letter, withoutMnemonic(text));
        }
    }
    QStringList problems;
    for (const QString& letter : byLetter.uniqueKeys()) {
        if (byLetter.count(letter) > 1)
            problems << letter + QStringLiteral(": ") + byLetter.values(letter).join(QStringLiteral(" / "));
    }
    return problems;
}

// In the program's dialogs every button, check box and caption of a field carries a mnemonic, and
// Alt with a caption's letter puts the focus into its field.
QStringList missingMnemonics(QWidget* dialog) {
    QStringList problems;
    for (QWidget* widget : shownWidgets(dialog)) {
        if (qobject_cast<QPushButton*>(widget) || qobject_cast<QRadioButton*>(widget) ||
            qobject_cast<QCheckBox*>(widget)) {
            const QString text = static_cast<QAbstractButton*>(widget)->text();
            if (mnemonicLetter(text).isEmpty())
                problems << QStringLiteral("no mnemonic: ") + text;
        }
        auto* caption = qobject_cast<QLabel*>(widget);
        if (!caption || !caption->buddy())
            continue;
        const QString letter = mnemonicLetter(caption->text());
        if (letter.isEmpty()) {
            problems << QStringLiteral("caption without mnemonic: ") + caption->text();
            continue;
        }
        // Somewhere else first, so that the focus has to move.
        for (QWidget* other : shownWidgets(dialog)) {
            if (other != caption->buddy() && qobject_cast<QAbstractButton*>(other)) {
                other->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        QTest::keyClick(dialog, Qt::Key(letter.toUpper().at(0).unicode()), Qt::AltModifier);
        if (QApplication::focusWidget() != caption->buddy())
            problems << QStringLiteral("Alt+%1 does not reach the field of ").arg(letter) + caption->text() +
                            (QApplication::focusWidget() ? describe(QApplication::focusWidget()) : QString());
    }
    return problems;
}

// The widgets the focus visits, Tab after Tab from the window, until it comes round again.
QList<QWidget*> tabWalk(QWidget* root, const std::function<void(QWidget*)>& atEach = {}) {
    root->setFocus();
    QList<QWidget*> visited;
    for (int i = 0; i < 500; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : root;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || visited.contains(now))
            break;
        visited << now;
        if (atEach)
            atEach(now);
    }
    return visited;
}

// The text of the caption a screen reader tells as the widget's label.
QString captionOf(QWidget* widget) {
    const auto labels = QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

LinkTabPage* activePage(DashboardApp& app) {
    return app.linkPages().linkPage(app.tabs().activeTab().value_or(QString()));
}

// The widgets Tab has to reach on a link tab, by name.
QList<QPair<QString, QWidget*>> mustReach(DashboardApp& app) {
    LinkTabPage* page = activePage(app);
    QList<QPair<QString, QWidget*>> widgets = {
        {"settings", app.rootWidget()->findChild<QWidget*>("settings_button")},
        {"refresh", app.rootWidget()->findChild<QWidget*>("refresh_button")},
        {"weather", app.header().weather_label()},
        {"kp", app.header().kp_label()},
        {"notam", app.header().notam_label()},
        {"add link", page->add_link_button},
        {"add files", page->add_files_button},
        {"note", page->note_button},
        {"view", page->view_mode_combo},
        {"entries", page->canvas},
        {"nfon", app.footer().nfon_status_frame()},
        {"aruba", app.footer().aruba_status_frame()},
        {"maker", app.footer().makerMark()},
        {"plus", app.tabs().plusButton()}};
    for (const QString& key : app.tabs().tabOrder())
        widgets.append({key, app.tabs().tabButton(key)});
    return widgets;
}

qsizetype indexIn(const QList<QWidget*>& walk, QWidget* widget) {
    return walk.indexOf(widget);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(!QApplication::activeModalWidget()); }

    void controlsHaveRoleAndName_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main";
        QTest::newRow("settings, all pages") << "settings";
        QTest::newRow("VPN window") << "vpn";
    }
    void controlsHaveRoleAndName() {
        QFETCH(QString, window);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        QStringList problems;
        int checked = 0;
        if (window == "main") {
            // Every page built, the quick find opened once: their controls exist only from then.
            for (const QString& key : app.tabs().tabOrder())
                app.tabs().select_tab(key);
            QTest::keyClick(app.rootWidget(), Qt::Key_F, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            problems = unnamedControls(app.rootWidget(), &checked);
            // The icon and emoji buttons are read in words.
            const QList<QPair<QWidget*, QString>> spoken = {
                {app.rootWidget()->findChild<QWidget*>("settings_button"), "Einstellungen"},
                {app.rootWidget()->findChild<QWidget*>("refresh_button"), "Aktualisieren"},
                {app.tabs().tabRowScroller()->leftArrow(), QString::fromUtf8("Reiter nach links blättern")},
                {app.tabs().tabRowScroller()->rightArrow(), QString::fromUtf8("Reiter nach rechts blättern")},
                {app.tabs().plusButton(), "Neuer Reiter"},
                {app.linkPages().linkPage("Start")->add_files_button, QString::fromUtf8("Datei auswählen")},
                {app.linkPages().linkPage("Start")->note_button, "Notiz"},
                {app.footer().nfon_status_frame(), "NFON-Statusseite"},
                {app.footer().aruba_status_frame(), "Aruba-Central-Statusseite"},
                {app.footer().makerMark(), MAKER_NAME},
                {app.rootWidget()->findChild<QWidget*>("quick_find_field"), "Schnellsuche"}};
            for (const auto& [widget, name] : spoken) {
                QVERIFY(widget);
                QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
            }
            // A combo box is read by its value; its caption is told as its label.
            QCOMPARE(captionOf(app.linkPages().linkPage("Start")->view_mode_combo),
                     QStringLiteral("Ansicht:"));
        } else if (window == "settings") {
            bool shown = false;
            whenShown<DashboardSettingsDialog>([&](DashboardSettingsDialog* dialog) {
                shown = true;
                problems = unnamedControls(dialog, &checked);
                const QList<QPair<const char*, QString>> named = {{"name_edit", "Dashboard-Name"},
                                                                  {"tab_list", "Karteireiter"},
                                                                  {"notam_url_edit", "API-URL"},
                                                                  {"notam_key_edit", "API-Key"}};
                for (const auto& [name, spoken] : named) {
                    auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(name));
                    if (!widget ||
                        QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name) != spoken)
                        problems << QString::fromLatin1(name) + QStringLiteral(" not named ") + spoken;
                }
            });
            app.open_settings();
            QVERIFY(shown);
        } else {
            QTest::keyClick(app.rootWidget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            auto* vpn = app.rootWidget()->findChild<VPNWindow*>();
            QVERIFY(vpn);
            problems = unnamedControls(vpn, &checked);
            QCOMPARE(QAccessible::queryAccessibleInterface(vpn->profile_tree())->text(QAccessible::Name),
                     QStringLiteral("VPN-Profile"));
            vpn->close();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // The walk found the controls it was meant to check.
        QVERIFY2(checked >= 10, qPrintable(QString::number(checked)));
    }

    void mnemonicsAndDialogNames_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"main", "settings 0", "settings 1", "settings 2", "settings 3", "vpn",
                                 "link", "webcam", "new tab", "location", "note", "sudo", "credentials"})
            QTest::newRow(name) << name;
    }
    void mnemonicsAndDialogNames() {
        QFETCH(QString, window);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        QWidget* main = app.rootWidget();
        QStringList problems;
        const auto check = [&problems](QWidget* shown, bool dialog) {
            // A dialog run by exec() over the offscreen window is not made active by itself.
            QApplication::setActiveWindow(shown);
            if (!QTest::qWaitForWindowActive(shown))
                qWarning("dialog not active");
            problems << repeatedMnemonics(shown);
            if (dialog) {
                problems << missingMnemonics(shown);
                // Their fields, lists and the note are named too.
                int controls = 0;
                problems << unnamedControls(shown, &controls);
            }
        };
        std::unique_ptr<QWidget> own;
        if (window == "main") {
            check(main, false);
        } else if (window.startsWith("settings")) {
            const int page = window.section(' ', 1).toInt();
            bool shown = false;
            whenShown<DashboardSettingsDialog>([&](DashboardSettingsDialog* dialog) {
                shown = true;
                dialog->findChild<QTabWidget*>("settings_pages")->setCurrentIndex(page);
                check(dialog, true);
            });
            app.open_settings();
            QVERIFY(shown);
        } else if (window == "vpn") {
            QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            auto* vpn = main->findChild<VPNWindow*>();
            QVERIFY(vpn);
            // Its buttons act at once; a repeated letter is all that is checked there.
            check(vpn, false);
            for (QPushButton* button : vpn->findChildren<QPushButton*>())
                QVERIFY2(!mnemonicLetter(button->text()).isEmpty(), qPrintable(button->text()));
            vpn->close();
        } else {
            if (window == "link")
                own = std::make_unique<LinkDialog>(main, fixture.prompts, fixture.platform);
            else if (window == "webcam")
                own = std::make_unique<WebcamDialog>(main, fixture.prompts);
            else if (window == "new tab")
                own = std::make_unique<NewTabDialog>(main, "#2563EB", fixture.prompts);
            else if (window == "location")
                own = std::make_unique<LocationDialog>(main, app.services());
            else if (window == "note")
                own = std::make_unique<NoteEditor>(main, QString(), [](const QString&) { return QString(); });
            else if (window == "sudo")
                own = std::make_unique<SudoPasswordDialog>(QStringLiteral("[sudo] Passwort für anna:"), main);
            else
                own = std::make_unique<CredentialsDialog>(main, "VPN-Anmeldung", "Anmeldedaten",
                                                          fixture.prompts);
            own->show();
            QVERIFY(QTest::qWaitForWindowExposed(own.get()));
            check(own.get(), true);
            own->close();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void keyboardStartsOnTheShownTab() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        QCOMPARE(QApplication::focusWidget(), app.tabs().tabButton(*app.tabs().activeTab()));
        // No ring at start: the focus did not come by keyboard.
        QVERIFY(!app.tabs().tabButton(*app.tabs().activeTab())->findChild<FocusRing*>() ||
                !app.tabs().tabButton(*app.tabs().activeTab())->findChild<FocusRing*>()->isVisible());
    }

    void tabReachesEveryControlInWindowOrder_data() {
        QTest::addColumn<bool>("afterNewTab");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("at start") << false << false;
        QTest::newRow("after a new tab") << true << false;
        QTest::newRow("many tabs, narrow window") << true << true;
    }
    void tabReachesEveryControlInWindowOrder() {
        QFETCH(bool, afterNewTab);
        QFETCH(bool, narrow);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        QWidget* root = app.rootWidget();
        if (afterNewTab) {
            // The buttons are built anew, after the footer.
            const int extra = narrow ? 20 : 1;
            for (int n = 0; n < extra; ++n)
                app.config().addTab(QStringLiteral("Neuer Reiter %1").arg(n), "#2563EB");
            app.tabs().select_tab("Start");
        }
        if (narrow)
            root->resize(root->minimumSize());
        root->layout()->activate();
        QApplication::processEvents();
        QTRY_VERIFY(!narrow || app.tabs().tabRowScroller()->overflowing());

        QStringList outOfSight;
        QWidget* viewport = app.tabs().tabRowScroller()->viewport();
        const QList<QWidget*> walk = tabWalk(root, [&](QWidget* now) {
            if (!qobject_cast<TabButton*>(now))
                return;
            // A button reached by Tab is scrolled into sight.
            const QRect inViewport(now->mapTo(viewport, QPoint()), now->size());
            if (!viewport->rect().contains(inViewport))
                outOfSight << static_cast<TabButton*>(now)->text();
        });
        QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight.join(", ")));

        for (const auto& [name, widget] : mustReach(app)) {
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(walk.contains(widget), qPrintable(name));
        }
        // Whatever else takes the focus is reached too.
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->window() == root && widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                QVERIFY2(walk.contains(widget), qPrintable(describe(widget)));
        }
        // In the window's order: header, the tab buttons in row order with the plus last, the
        // page, footer.
        QList<qsizetype> tabs;
        for (const QString& key : app.tabs().tabOrder())
            tabs << indexIn(walk, app.tabs().tabButton(key));
        tabs << indexIn(walk, app.tabs().plusButton());
        for (qsizetype i = 1; i < tabs.size(); ++i)
            QCOMPARE(tabs.at(i), tabs.at(i - 1) + 1);
        const qsizetype refresh = indexIn(walk, root->findChild<QWidget*>("refresh_button"));
        QVERIFY(refresh < tabs.first());
        QVERIFY(tabs.last() < indexIn(walk, activePage(app)->add_link_button));
        QVERIFY(indexIn(walk, activePage(app)->canvas) < indexIn(walk, app.footer().nfon_status_frame()));
    }

    void keysOnPressableTextsActAsAClick_data() {
        QTest::addColumn<QString>("target");
        for (const char* name : {"weather_label", "kp_label", "notam_label", "nfon_status_frame",
                                 "aruba_status_frame", "maker_mark", "notam_portal_link"})
            QTest::newRow(name) << name;
    }
    void keysOnPressableTextsActAsAClick() {
        QFETCH(QString, target);
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        const auto opened = [&fixture] { return fixture.platform.openedUrls + fixture.platform.openedMails; };
        QStringList byClick, byReturn, bySpace;
        bool ringByTab = false, ringByMouse = true;
        const auto drive = [&](QWidget* window) {
            auto* widget = window->findChild<QWidget*>(target);
            QVERIFY(widget);
            QVERIFY(widget->focusPolicy() & Qt::TabFocus);
            QTest::mouseClick(widget, Qt::LeftButton);
            byClick = opened();
            fixture.platform.openedUrls.clear();
            fixture.platform.openedMails.clear();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            // The first stop of a window has the focus from the start, not by Tab.
            widget->clearFocus();
            widget->setFocus(Qt::TabFocusReason);
            QVERIFY(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
            ringByTab = widget->findChild<FocusRing*>()->isVisible();
            QTest::keyClick(widget, Qt::Key_Return);
            byReturn = opened();
            fixture.platform.openedUrls.clear();
            fixture.platform.openedMails.clear();
            QTest::keyClick(widget, Qt::Key_Space);
            bySpace = opened();
            // A click gives no focus ring.
            widget->clearFocus();
            widget->setFocus(Qt::MouseFocusReason);
            ringByMouse = widget->findChild<FocusRing*>()->isVisible();
        };
        if (target == "notam_portal_link") {
            bool shown = false;
            whenShown<DashboardSettingsDialog>([&](DashboardSettingsDialog* dialog) {
                shown = true;
                dialog->findChild<QTabWidget*>("settings_pages")->setCurrentIndex(2);
                drive(dialog);
            });
            app.open_settings();
            QVERIFY(shown);
        } else {
            drive(app.rootWidget());
        }
        QVERIFY(!byClick.isEmpty());
        QCOMPARE(byReturn, byClick);
        QCOMPARE(bySpace, byClick);
        QVERIFY(ringByTab);
        QVERIFY(!ringByMouse);
    }

    void pressableLabelDrawsAsAPlainLabel() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        // A focused label that the toolkit turns into a text document draws emoji without colour.
        // The sun without and with the emoji selector, as the Kp and weather texts write it.
        const QString text = QString::fromUtf8("☀ Kp 3 · ☀️ 12 °C");
        ClickableLabel pressable(text, app.rootWidget());
        ClickableLabel plain(text, app.rootWidget());
        for (ClickableLabel* label : {&pressable, &plain}) {
            label->setTextFormat(Qt::PlainText);
            label->resize(label->sizeHint());
            label->show();
        }
        pressable.setPressableByKeyboard();
        const QImage expected = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Without the focus too: any focusable label is drawn and sized through a text document.
        QCOMPARE(pressable.sizeHint(), plain.sizeHint());
        QCOMPARE(pressable.minimumSizeHint(), plain.minimumSizeHint());
        QCOMPARE(pressable.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
        pressable.setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([&pressable] { return pressable.hasFocus(); }));
        QCOMPARE(pressable.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
        // By Tab: the same text inside a ring along the edge.
        pressable.clearFocus();
        pressable.setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&pressable] { return pressable.hasFocus(); }));
        const QImage ringed = pressable.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(ringed != expected);
        const QRect inside = expected.rect().adjusted(1, 1, -1, -1);
        QCOMPARE(ringed.copy(inside), expected.copy(inside));
    }

    void ctrlShiftVOpensTheVpnWindow() {
        AppFixture fixture;
        DashboardApp& app = fixture.startActive(CONFIG);
        QWidget* root = app.rootWidget();
        QCOMPARE(app.footer().vpn_footer_label()->toolTip(),
                 QString::fromUtf8("VPN-Fenster öffnen (Strg+Umschalt+V)"));
        QVERIFY(!root->findChild<VPNWindow*>());
        // From anywhere in the window, also from the entry list.
        activePage(app)->canvas->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        VPNWindow* window = root->findChild<VPNWindow*>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("VPN-Verbindungen"));
        // A second press brings the same window back instead of a new one.
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        QTest::keyClick(root, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(root->findChildren<VPNWindow*>().size(), 1);
        // Esc closes it again, as it closes the dialogs.
        QPointer<VPNWindow> shown(window);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        QTRY_VERIFY(!shown);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
