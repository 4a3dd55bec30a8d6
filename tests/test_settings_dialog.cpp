// SPDX-License-Identifier: MIT
// The settings dialog on the real main window: opened with the gear button, every page driven with
// its controls and scripted prompts, the configuration file and the header checked afterwards.
#include "app/header_bar.h"
#include "app/live_info.h"
#include "app/update_check.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/location_dialog.h"
#include "support/app_fixture.h"
#include "support/dialog_driver.h"
#include "support/tab_look.h"
#include "support/test_server.h"
#include "ui/clickable_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

using Dialog = DashboardSettingsDialog;

// Tabs "Start", "Projekte" and "Privat"; the stored dashboard name survives the load.
const char* const THREE_TABS = R"({"tabs": {"Start": [], "Projekte": [], "Privat": []},
    "settings": {"dashboard_name_v21_migrated": true}})";

// Builds a configuration file from two JSON texts: the settings and, if wanted, other tabs than
// the usual three. The settings must be a JSON object. The migration mark is set after they are
// assigned, because the assignment replaces the whole object and would wipe it out; with the mark,
// a dashboard name given by a test survives the load just as it does with THREE_TABS.
QByteArray configText(const char* settingsJson,
                      const char* tabs = R"({"Start": [], "Projekte": [], "Privat": []})") {
    Json config = Json::object();
    config["tabs"] = Json::parse(tabs);
    config["settings"] = Json::parse(settingsJson);
    config["settings"]["dashboard_name_v21_migrated"] = true;
    return QByteArray::fromStdString(config.dump());
}

// A file that cannot be opened gives the same empty result as an empty file. Tests call it before
// and after driving the dialog and compare the bytes, which also catches a rewrite that changes
// nothing but the formatting.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the file again on each call, so a test sees what was really saved, not what the running
// app holds in memory. It may be called while the dialog is still open, to check that a click was
// stored at once.
QString setting(const AppFixture& fixture, const char* key) {
    return jtext(fixture.configOnDisk()["settings"][key]);
}

// The names come in file order, and the tests compare them as such: "Start", "Projekte", "Privat"
// is not alphabetical, so Json has to keep the order of insertion. A sorted object type would
// break these comparisons.
QStringList tabsOnDisk(const AppFixture& fixture) {
    QStringList names;
    // The local copy has to outlive the loop, because items() only refers to the object it is
    // called on.
    const Json config = fixture.configOnDisk();
    for (const auto& [name, entries] : config["tabs"].items())
        names << QString::fromStdString(name);
    return names;
}

// Lines from top to bottom, so that comparing with an expected list checks the order and the
// number of tabs as well as their names.
QStringList listLines(QListWidget* list) {
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

QStringList comboItems(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Opens the dialog with the header's gear button, runs act while it is shown, and returns when it
// has been closed (act may leave it open: it is closed afterwards). False when it never showed.
bool withSettings(DashboardApp& app, std::function<void(Dialog*)> act) {
    // Set by the callback alone. It tells a dialog that was shown and closed again from a click
    // that opened nothing.
    bool shown = false;
    // The callback has to be in place before the click: the dialog is modal, and click() comes
    // back only after it has been closed. Anything written after the click would run too late to
    // drive it.
    whenShown<Dialog>([&](Dialog* dialog) {
        shown = true;
        // A QVERIFY or QCOMPARE that fails inside act leaves only act, not the test function. That
        // is why the tests mostly copy values into locals here and compare them after withSettings
        // has returned.
        act(dialog);
    });
    // Looked up by object name below the main window. Without the button the function returns
    // false, so the QVERIFY around the call fails and no null pointer is clicked.
    auto* gear = app.rootWidget()->findChild<QPushButton*>(QStringLiteral("settings_button"));
    if (!gear)
        return false;
    gear->click();
    return shown;
}

// Finds a button by its object name and ends the whole test program if there is none. The result
// is therefore never null, and callers click it directly.
QPushButton* button(QWidget* dialog, const char* name) {
    auto* found = child<QPushButton>(dialog, name);
    if (!found)
        qFatal("no button %s", name);
    return found;
}

// Makes a line of the tab list the current one, which the buttons for colour, renaming and
// deleting act on. The count must be exactly one: no match and a doubled name both end the
// program, so a test cannot go on with the wrong line.
void selectLine(Dialog* dialog, const QString& name) {
    auto* list = child<QListWidget>(dialog, "tab_list");
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.size() != 1)
        qFatal("no line %s", qPrintable(name));
    list->setCurrentItem(found.first());
}

// Chooses an item of the start tab combo box as the user does, through its "activated" signal.
void chooseStartTab(Dialog* dialog, const QString& name) {
    // The index is looked up by the visible text. findText gives -1 for an unknown name, and
    // setCurrentIndex(-1) would silently empty the combo box, hence the check before it is used.
    auto* combo = child<QComboBox>(dialog, "start_tab_combo");
    const int index = combo->findText(name);
    if (index < 0)
        qFatal("no start tab %s", qPrintable(name));
    combo->setCurrentIndex(index);
    // Qt sends "activated" only for a choice made by the user, not for setCurrentIndex. Without
    // this line the combo box would show the new tab, but a handler on that signal would not run.
    emit combo->activated(index);
}

// The texts of the page's labels, buttons and radio buttons, in the order they were made; those
// hidden until needed are left out.
QStringList pageTexts(QWidget* page) {
    QStringList texts;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // isHidden is asked, not isVisible: the widgets on a page that is not the current one are
        // invisible but not hidden themselves. With isVisible the lists of three of the four pages
        // would come out empty.
        if (widget->isHidden())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* pressable = qobject_cast<QAbstractButton*>(widget))
            texts << pressable->text();
    }
    return texts;
}

} // namespace

// The tests share no state: a test function builds its own AppFixture, writes a configuration,
// starts the app, queues the answers for prompts and then drives the dialog through withSettings.
// What was recorded there is compared afterwards with the file, the header and the list of prompts
// asked. Functions ending in _data supply the rows for the test of the same name, which then runs
// once for each row.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. A modal dialog left open would take the input meant
    // for the next one, so the check here and the one in cleanup() pin such a leftover to the test
    // that caused it.
    void init() { QVERIFY(!QApplication::activeModalWidget()); }
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void opensModalOverTheMainWindow() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        // Taken after the start, so that anything the app writes while starting is not mistaken
        // for a change made by the dialog.
        const QByteArray before = fileText(fixture.configPath());
        QString title;
        QSize size, minimum;
        // The start values here and below differ from the expected ones. If the callback were cut
        // short, the comparisons at the end would fail instead of passing by chance.
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* parent = nullptr;
        bool activeModal = false;
        QStringList pages;
        bool closedByButton = false;
        const bool shown = withSettings(app, [&](Dialog* dialog) {
            title = dialog->windowTitle();
            size = dialog->size();
            minimum = dialog->minimumSize();
            modality = dialog->windowModality();
            parent = dialog->parentWidget();
            activeModal = QApplication::activeModalWidget() == dialog;
            auto* tabs = child<QTabWidget>(dialog, "settings_pages");
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->tabText(i);
            // Typed but not applied: dropped on closing.
            QTest::keyClicks(child<QLineEdit>(dialog, "name_edit"), QStringLiteral("Nicht uebernommen"));
            QCOMPARE(button(dialog, "close_button")->text(), QString::fromUtf8("Schließen"));
            button(dialog, "close_button")->click();
            // Asked inside the callback, while the dialog still exists. After withSettings the
            // pointer may no longer be used.
            closedByButton = !dialog->isVisible();
        });
        QVERIFY(shown);
        QCOMPARE(title, QStringLiteral("Einstellungen"));
        // The dialog opens at 680 x 620, larger than its minimum of 600 x 550, so both sizes are
        // checked on their own.
        QCOMPARE(size, QSize(680, 620));
        QCOMPARE(minimum, QSize(600, 550));
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(parent, app.rootWidget());
        QVERIFY(activeModal);
        // The extra parentheses are needed: the macro would otherwise take the commas between the
        // braces as separators of its own arguments.
        QCOMPARE(pages, (QStringList{"Allgemein", "Karteireiter", "NOTAM", "Backup"}));
        QVERIFY(closedByButton);
        // The text typed into the name field left no trace: the file is the same byte for byte,
        // and the title still has no name behind it.
        QCOMPARE(fileText(fixture.configPath()), before);
        QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard"));
    }

    void pageTextsAsShown() {
        AppFixture fixture;
        // An empty logo path is given so that the page shows the text for no logo of one's own,
        // the last entry of the general page below.
        fixture.writeConfig(configText(R"({"logo_path": ""})"));
        DashboardApp& app = fixture.start();
        QStringList general, tabs, notam, backup;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            general = pageTexts(child<QWidget>(dialog, "general_page"));
            tabs = pageTexts(child<QWidget>(dialog, "tabs_page"));
            notam = pageTexts(child<QWidget>(dialog, "notam_page"));
            backup = pageTexts(child<QWidget>(dialog, "backup_page"));
        }));
        // Whole lists are compared, so a text that is changed, added, dropped or moved makes the
        // test fail. A new label or button on a page needs its entry here at the place where it is
        // created.
        QCOMPARE(general, (QStringList{"Dashboard-Name", "Text hinter „Dashboard“", "Übernehmen", "Standort",
                                       "Automatische Standortermittlung", "Ort ändern", "Header-Farbe",
                                       "Header-Farbe auswählen", "Zurücksetzen", "Logo",
                                       "Eigenes Logo auswählen", "Kein eigenes Logo ausgewählt"}));
        // The combo box for the start tab and the list of tabs are neither labels nor buttons, so
        // their contents do not appear here. startTabOnOpening checks those.
        QCOMPARE(tabs, (QStringList{"Startverhalten", "Letzten aktiven Reiter wieder öffnen",
                                    "Bestimmten Reiter öffnen:", "Karteireiter verwalten", "Farbe ändern",
                                    "Umbenennen", "Löschen", "+ Neuer Reiter"}));
        QCOMPARE(notam,
                 (QStringList{"NOTAM API", "Ohne API-URL bleibt die NOTAM-Anzeige im Header ausgeblendet.",
                              "NOTAM API bestellen / Zugang anfragen", "API-URL", "API-Key",
                              "Headername für API-Key", "NOTAM API speichern", "Leeren"}));
        // The check box for the daily backup appears because it is a QAbstractButton as well. The
        // empty entry is a label that has no text yet but is not hidden; pageTexts leaves out
        // hidden widgets, not empty ones.
        QCOMPARE(backup,
                 (QStringList{"Dashboard-Konfiguration",
                              "Backups werden standardmäßig unter ~/Documents/backup/dashboard gespeichert.",
                              "Backup erstellen (.dash)", "Backup importieren (.dash)",
                              "Täglich automatisch sichern", "Programmversion", "Aktuell: 2.1", "",
                              "Version aktualisieren", "Werkseinstellungen",
                              "Alle Karteireiter und Dashboard-Einstellungen löschen und den "
                              "Auslieferungszustand wiederherstellen.",
                              "Auf Werkseinstellungen zurücksetzen"}));
    }

    // The backup hint names the folder the export really proposes; Windows keeps its own wording.
    void backupHintNamesTheFolder_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Windows")
            << true << "Backups werden standardmäßig unter Dokumente\\backup\\dashboard gespeichert.";
        QTest::newRow("elsewhere")
            << false << "Backups werden standardmäßig unter ~/Documents/backup/dashboard gespeichert.";
    }
    void backupHintNamesTheFolder() {
        QFETCH(bool, windows);
        QFETCH(QString, hint);
        AppFixture fixture;
        // Set before start(), so that the app already runs on the chosen platform when the page is
        // built. The same test thus covers both wordings on any machine.
        fixture.platform.windows = windows;
        DashboardApp& app = fixture.start();
        QStringList backup;
        QVERIFY(withSettings(
            app, [&](Dialog* dialog) { backup = pageTexts(child<QWidget>(dialog, "backup_page")); }));
        // Guards at(1), which must not be called with an index beyond the end. Index 1 is the
        // second text of the page, right after its first heading.
        QVERIFY(backup.size() > 1);
        QCOMPARE(backup.at(1), hint);
    }

    // ---- Page "Allgemein" ----

    void dashboardName_data() {
        // The stored name and the text left in the field have columns of their own because they
        // can differ. "  Leitstelle Nord  " is stored without its blanks while the field keeps
        // them; an empty or blank input is replaced by the default in both places.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("button, trimmed") << "  Leitstelle Nord  " << false << "Leitstelle Nord"
                                         << "  Leitstelle Nord  ";
        QTest::newRow("Return") << "Störungsstelle" << true << "Störungsstelle"
                                << "Störungsstelle";
        QTest::newRow("empty: the maker's name") << "" << false << "Orvantis"
                                                 << "Orvantis";
        QTest::newRow("blanks by Return: the maker's name") << " \t " << true << "Orvantis"
                                                            << "Orvantis";
    }
    void dashboardName() {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QString, stored);
        QFETCH(QString, fieldAfter);
        AppFixture fixture;
        // A name other than the default is stored first, so the rows with empty input prove that
        // it was really replaced and not just never set.
        fixture.writeConfig(configText(R"({"dashboard_name": "Alt"})"));
        DashboardApp& app = fixture.start();
        QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard Alt"));
        QString initial, after;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* field = child<QLineEdit>(dialog, "name_edit");
            // Read before anything is typed, to show that the page opens with the stored name,
            // without the word "Dashboard" that the header puts in front of it.
            initial = field->text();
            // keyClicks types ASCII only.
            field->setText(typed);
            if (byReturn)
                QTest::keyClick(field, Qt::Key_Return);
            else
                button(dialog, "name_apply_button")->click();
            after = field->text();
            // Return meant the field, not the dialog.
            QVERIFY(dialog->isVisible());
        }));
        QCOMPARE(initial, QStringLiteral("Alt"));
        QCOMPARE(setting(fixture, "dashboard_name"), stored);
        QCOMPARE(after, fieldAfter);
        // The header follows at once, with no restart: for the first row it reads "Dashboard
        // Leitstelle Nord". The window title in the next check does not take the name over and
        // stays "Dashboard".
        QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard ") + stored);
        QCOMPARE(app.rootWidget()->windowTitle(), QStringLiteral("Dashboard"));
    }

    void changeLocationHandsTheInputOver() {
        AppFixture fixture;
        fixture.writeConfig(configText(
            R"({"manual_location": {"city": "Berlin", "region": "", "country": "Deutschland", "lat": 52.52, "lon": 13.405}})"));
        DashboardApp& app = fixture.start();
        // Waits until the city has reached the live information. The text expected after the
        // switch to automatic is made from this city, so the dialog must not be opened before it
        // is known.
        QTRY_COMPARE(app.liveInfo().current_city(), QStringLiteral("Berlin"));
        QString before, after;
        bool locationOnTop = false, settingsStillShown = false, settingsBackOnTop = false;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* text = child<QLabel>(dialog, "location_text");
            before = text->text();
            // A second callback inside the first: it has to be registered before the button is
            // clicked, because that click runs the location dialog to its end. When click()
            // returns, the inner dialog is closed and the settings dialog must be the active modal
            // one again.
            whenShown<LocationDialog>([&](LocationDialog* location) {
                locationOnTop = QApplication::activeModalWidget() == location;
                settingsStillShown = dialog->isVisible();
                child<QPushButton>(location, "automatic_button")->click();
            });
            button(dialog, "location_button")->click();
            settingsBackOnTop = QApplication::activeModalWidget() == dialog;
            after = text->text();
        }));
        // The empty region is left out of the text together with its comma, so only city and
        // country remain.
        QCOMPARE(before, QStringLiteral("Manuell: Berlin, Deutschland"));
        QVERIFY(locationOnTop);
        QVERIFY(settingsStillShown);
        QVERIFY(settingsBackOnTop);
        // Automatic again: the city known at this moment, the new run has not ended yet.
        QCOMPARE(after, QStringLiteral("Aktuell: Berlin"));
        // Going back to automatic stores null for the place as a whole; its city and coordinates
        // are not kept.
        QVERIFY(fixture.configOnDisk()["settings"]["manual_location"].is_null());
    }

    // The spelling shows where a stored value comes from. A chosen "#1E3A8A" is stored in lower
    // case, a cancelled chooser leaves "#0F766E" exactly as it was in the file, and the reset
    // writes its own "#DDE3EA". A cancelled chooser must not save at all.
    void headerColour_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("saved");
        QTest::newRow("chosen") << "header_color_button" << QVariant("#1E3A8A") << "#1e3a8a" << true;
        QTest::newRow("chooser cancelled") << "header_color_button" << QVariant() << "#0F766E" << false;
        QTest::newRow("reset") << "header_color_reset_button" << QVariant() << "#DDE3EA" << true;
    }
    void headerColour() {
        QFETCH(QString, control);
        QFETCH(QVariant, answer);
        QFETCH(QString, stored);
        QFETCH(bool, saved);
        AppFixture fixture;
        fixture.writeConfig(configText("{\"header_color\": \"#0F766E\"}"));
        DashboardApp& app = fixture.start();
        // Counted after the start, so only saves caused by the dialog make a difference.
        const int saves = app.config().saveCount();
        // In the reset row this answer is never fetched, since that button asks nothing; the check
        // for an empty prompt list below makes sure of it.
        fixture.prompts.answers << answer;
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            button(dialog, qPrintable(control))->click();
        }));
        QCOMPARE(setting(fixture, "header_color"), stored);
        QCOMPARE(app.config().saveCount(), saves + (saved ? 1 : 0));
        // Compared as colours, not as text, so upper and lower case do not matter here. The frame
        // must already show the stored colour while the app is running.
        QCOMPARE(app.header().frame()->palette().color(QPalette::Window), QColor(stored));
        if (control == "header_color_button") {
            QCOMPARE(fixture.prompts.asked.size(), 1);
            const ScriptedPrompts::Asked& asked = fixture.prompts.asked.first();
            QCOMPARE(asked.kind, QStringLiteral("color"));
            QCOMPARE(asked.title, QStringLiteral("Header-Farbe"));
            QCOMPARE(asked.initial, QStringLiteral("#0f766e"));
        } else {
            QVERIFY(fixture.prompts.asked.isEmpty());
        }
    }

    void logo_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("a picture chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void logo() {
        QFETCH(bool, chosen);
        AppFixture fixture;
        const QString picture = fixture.home.filePath(QStringLiteral("Mein Logo.png"));
        // One single colour over the whole picture: whatever size the header scales it to, the
        // pixel looked at later has to be dark green.
        QImage green(120, 120, QImage::Format_RGB32);
        green.fill(Qt::darkGreen);
        QVERIFY(green.save(picture));
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        // The header's picture may arrive after the start, so the test waits for it before it
        // takes a pixel for comparison.
        QTRY_VERIFY(!app.header().logo_image().isNull());
        const QRgb builtIn = app.header().logo_image().pixel(48, 48);
        // Makes sure that the pixel can tell the two logos apart. If the built-in one were dark
        // green there, the later checks would prove nothing.
        QVERIFY(QColor(builtIn) != QColor(Qt::darkGreen));
        const int saves = app.config().saveCount();
        // An empty path stands for a cancelled file dialog.
        fixture.prompts.answers << (chosen ? picture : QString());
        QString logoText;
        // Kept only to compare addresses with the parent of a prompt. The dialog may be gone once
        // withSettings has returned, so nothing may be called through this pointer afterwards.
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            button(dialog, "logo_button")->click();
            logoText = child<QLabel>(dialog, "logo_text")->text();
        }));
        QCOMPARE(fixture.prompts.asked.size(), 1);
        const ScriptedPrompts::Asked& asked = fixture.prompts.asked.first();
        QCOMPARE(asked.kind, QStringLiteral("open"));
        QCOMPARE(asked.title, QStringLiteral("Eigenes Logo auswählen"));
        QCOMPARE(asked.text,
                 QStringLiteral("Bilddateien (*.png *.jpg *.jpeg *.gif *.bmp);;Alle Dateien (*.*)"));
        QVERIFY(asked.parent && asked.parent == shownDialog);
        if (chosen) {
            QCOMPARE(setting(fixture, "logo_path"), picture);
            QCOMPARE(logoText, picture);
            // The picture is given time to reach the header, while the path is already in the file
            // and on the page when the click returns.
            QTRY_COMPARE(QColor(app.header().logo_image().pixel(48, 48)), QColor(Qt::darkGreen));
        } else {
            // Asked of the configuration in memory: THREE_TABS has no logo_path, and at() throws
            // for a missing key. The check thus also relies on the load having filled in the empty
            // default.
            QCOMPARE(jtext(app.config().config_data().at("settings").at("logo_path")), QString());
            QCOMPARE(app.config().saveCount(), saves);
            QCOMPARE(logoText, QStringLiteral("Kein eigenes Logo ausgewählt"));
            QCOMPARE(app.header().logo_image().pixel(48, 48), builtIn);
        }
    }

    // A picture that cannot be read leaves the built-in logo in the header, and the page says so
    // below the path, whether it was configured before or is chosen now.
    void unreadableLogoIsNamed_data() {
        QTest::addColumn<bool>("configured");
        QTest::newRow("configured at start") << true;
        QTest::newRow("chosen in the dialog") << false;
    }
    void unreadableLogoIsNamed() {
        QFETCH(bool, configured);
        AppFixture fixture;
        const QString broken = fixture.home.filePath(QStringLiteral("kaputt.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "kein Bild" has 9 characters, so the comparison shows that the whole text was written.
        // The name ends in .png, yet the content is no picture.
        QCOMPARE(file.write("kein Bild"), 9);
        // Closed before the app starts, so that the bytes are on disk and not still in the buffer
        // when the file is read.
        file.close();
        const QString good = fixture.home.filePath(QStringLiteral("gut.png"));
        QImage green(120, 120, QImage::Format_RGB32);
        green.fill(Qt::darkGreen);
        QVERIFY(green.save(good));
        // The path is put into the JSON text as it is, without escaping, so it must not contain
        // quotation marks or backslashes. The second branch is turned into a QByteArray because
        // both branches need the same type.
        fixture.writeConfig(configured
                                ? configText(qPrintable(QStringLiteral(R"({"logo_path": "%1"})").arg(broken)))
                                : QByteArray(THREE_TABS));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(!app.header().logo_image().isNull());
        const QRgb builtIn = app.header().logo_image().pixel(48, 48);
        QVERIFY(QColor(builtIn) != QColor(Qt::darkGreen));
        const QString note =
            broken +
            QStringLiteral("\nDieses Bild kann nicht gelesen werden; es wird das eingebaute Logo gezeigt.");
        // The answers are used up in order, one for each click. Chosen in the dialog: the first
        // click gets the broken file, the second the good one. Configured at the start: the broken
        // file is already in place, so the only click gets the good one.
        if (!configured)
            fixture.prompts.answers << broken;
        fixture.prompts.answers << good;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* text = child<QLabel>(dialog, "logo_text");
            if (!configured)
                button(dialog, "logo_button")->click();
            // The note may come later than the click, so it is waited for while the dialog is
            // open. The header must keep the pixel of the built-in logo, although the path of the
            // broken picture is the one set.
            QTRY_COMPARE(text->text(), note);
            QCOMPARE(app.header().logo_image().pixel(48, 48), builtIn);
            // A readable picture chosen next takes the note away.
            button(dialog, "logo_button")->click();
            QTRY_COMPARE(text->text(), good);
            QTRY_COMPARE(QColor(app.header().logo_image().pixel(48, 48)), QColor(Qt::darkGreen));
        }));
        QCOMPARE(setting(fixture, "logo_path"), good);
    }

    // ---- Page "Karteireiter" ----

    void startTabOnOpening_data() {
        // The rows cover how stored values are read: a mode counts as "fixed" regardless of case
        // and surrounding blanks, and anything else, including a missing mode, selects "last". A
        // start tab that no longer exists, such as "Archiv", is shown as the first tab.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("fixedChecked");
        QTest::newRow("stored tab, fixed")
            << configText(R"({"startup_tab": "Privat", "startup_tab_mode": "fixed"})") << "Privat" << true;
        QTest::newRow("the webcam tab")
            << configText(R"({"startup_tab": "📷 Webcams"})") << "📷 Webcams" << false;
        QTest::newRow("a tab that is gone: the first, not saved")
            << configText(R"({"startup_tab": "Archiv", "startup_tab_mode": "fixed"})") << "Start" << true;
        QTest::newRow("fixed in capitals opens as fixed")
            << configText(R"({"startup_tab": "Projekte", "startup_tab_mode": " FIXED "})") << "Projekte"
            << true;
        QTest::newRow("unknown mode behaves as last")
            << configText(R"({"startup_tab": "Projekte", "startup_tab_mode": "immer"})") << "Projekte"
            << false;
    }
    void startTabOnOpening() {
        QFETCH(QByteArray, config);
        QFETCH(QString, shown);
        QFETCH(bool, fixedChecked);
        AppFixture fixture;
        fixture.writeConfig(config);
        DashboardApp& app = fixture.start();
        // Compared again at the end: merely opening and closing the dialog must not save, even
        // when the page shows another tab than the stored one.
        const int saves = app.config().saveCount();
        QString current;
        QStringList items, lines;
        bool fixed = false, last = false;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* combo = child<QComboBox>(dialog, "start_tab_combo");
            current = combo->currentText();
            items = comboItems(combo);
            lines = listLines(child<QListWidget>(dialog, "tab_list"));
            fixed = child<QRadioButton>(dialog, "start_fixed_radio")->isChecked();
            // Both radio buttons are read, so that the test notices if neither or both of them
            // were checked.
            last = child<QRadioButton>(dialog, "start_last_radio")->isChecked();
        }));
        QCOMPARE(current, shown);
        QCOMPARE(items, (QStringList{"Start", "Projekte", "Privat", "📷 Webcams"}));
        // The webcam tab can open at start but is no line of the tab list.
        QCOMPARE(lines, (QStringList{"Start", "Projekte", "Privat"}));
        QCOMPARE(fixed, fixedChecked);
        QCOMPARE(last, !fixedChecked);
        QCOMPARE(app.config().saveCount(), saves);
    }

    void startTabChoiceOpensAtTheNextStart() {
        AppFixture fixture;
        // "Archiv" is not among the tabs, so the combo box falls back to "Start". The last active
        // tab is "Start" as well, so opening with "Privat" at the end can only come from the fixed
        // choice.
        fixture.writeConfig(configText(R"({"startup_tab": "Archiv", "last_active_tab": "Start"})"));
        DashboardApp& app = fixture.start();
        QStringList steps;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            // A radio button saves the tab the combo box shows.
            child<QRadioButton>(dialog, "start_fixed_radio")->click();
            // Read from the file while the dialog is open, so each step also proves that the click
            // was saved at once. The first one gives "fixed/Start": the radio button has replaced
            // the vanished "Archiv" by the tab shown.
            steps << setting(fixture, "startup_tab_mode") + "/" + setting(fixture, "startup_tab");
            chooseStartTab(dialog, "Privat");
            steps << setting(fixture, "startup_tab_mode") + "/" + setting(fixture, "startup_tab");
            // The start tab is kept in mode "last" as well.
            child<QRadioButton>(dialog, "start_last_radio")->click();
            steps << setting(fixture, "startup_tab_mode") + "/" + setting(fixture, "startup_tab");
            child<QRadioButton>(dialog, "start_fixed_radio")->click();
            steps << setting(fixture, "startup_tab_mode") + "/" + setting(fixture, "startup_tab");
        }));
        QCOMPARE(steps, (QStringList{"fixed/Start", "fixed/Privat", "last/Privat", "fixed/Privat"}));
        // The second start uses the same fixture and so the same file. The app reference from
        // before must not be used after stop(); the new one is used instead.
        fixture.stop();
        DashboardApp& again = fixture.start();
        QCOMPARE(again.activeTab().value_or(QString()), QStringLiteral("Privat"));
    }

    // A change made in the dialog that cannot be written is reported over the dialog.
    void saveFailureInTheDialogIsShownOverIt() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        // Only after the start, which still needs the file. A directory is then put in its place
        // under the same name, so the next attempt to write the configuration has to fail.
        QVERIFY(QFile::remove(fixture.configPath()));
        QVERIFY(QDir().mkdir(fixture.configPath()));
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            child<QRadioButton>(dialog, "start_fixed_radio")->click();
        }));
        // Exactly one prompt: a single failed save must not be reported twice.
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Speichern fehlgeschlagen"));
        QVERIFY(shownDialog && fixture.prompts.asked.first().parent == shownDialog);
    }

    void tabButtonsNeedASelectedLine() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        const int saves = app.config().saveCount();
        // Answers that would change something, were anything asked.
        fixture.prompts.answers << QVariant("Neu") << QVariant(true) << QVariant("#123456");
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            // No line is selected when the dialog opens. The three buttons are then clicked in
            // this state, and none of them may ask or save anything.
            QVERIFY(!dialog->get_selected_tab());
            for (const char* name : {"tab_color_button", "tab_rename_button", "tab_delete_button"})
                button(dialog, name)->click();
        }));
        QVERIFY(fixture.prompts.asked.isEmpty());
        QCOMPARE(app.config().saveCount(), saves);
        QCOMPARE(tabsOnDisk(fixture), (QStringList{"Start", "Projekte", "Privat"}));
    }

    // A cancelled chooser must leave the stored spelling "#0F766E" untouched, while a chosen
    // colour is stored in lower case.
    void tabColourFromTheList_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("chosen") << QVariant("#BE123C") << "#be123c";
        QTest::newRow("cancelled") << QVariant() << "#0F766E";
    }
    void tabColourFromTheList() {
        QFETCH(QVariant, answer);
        QFETCH(QString, stored);
        AppFixture fixture;
        // Two tabs have colours of their own, so the initial colour of the chooser shows that the
        // selected line was used and not the first tab.
        fixture.writeConfig(
            configText("{\"tab_colors\": {\"Start\": \"#2563EB\", \"Projekte\": \"#0F766E\"}}"));
        DashboardApp& app = fixture.start();
        const int saves = app.config().saveCount();
        fixture.prompts.answers << answer;
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            selectLine(dialog, "Projekte");
            button(dialog, "tab_color_button")->click();
        }));
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked.first().title, QString::fromUtf8("Farbe für „Projekte“"));
        QCOMPARE(fixture.prompts.asked.first().initial, QStringLiteral("#0f766e"));
        QVERIFY(fixture.prompts.asked.first().parent == shownDialog);
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["tab_colors"]["Projekte"]), stored);
        // An invalid QVariant is the cancelled chooser, so one save is expected for "chosen" and
        // none for "cancelled".
        QCOMPARE(app.config().saveCount(), saves + (answer.isValid() ? 1 : 0));
        // The button in the main window is checked as well. The stored text is turned to lower
        // case first because the cancelled row keeps its capitals.
        QCOMPARE(shownTabLook(app.tabButton("Projekte")).background, stored.toLower());
    }

    void renameFromTheList() {
        AppFixture fixture;
        fixture.writeConfig(configText(R"({"startup_tab": "Projekte", "startup_tab_mode": "fixed"})"));
        DashboardApp& app = fixture.start();
        // The blanks around the name are there on purpose: list, combo box, file and tab button
        // must all show "Kunden" without them.
        fixture.prompts.answers << QVariant("  Kunden ");
        QStringList lines, items;
        QString current;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            selectLine(dialog, "Projekte");
            button(dialog, "tab_rename_button")->click();
            // Read while the dialog is still open: the list and the combo box have to be refreshed
            // by the renaming itself, not by the next opening. The tab keeps its place in the
            // middle.
            lines = listLines(child<QListWidget>(dialog, "tab_list"));
            auto* combo = child<QComboBox>(dialog, "start_tab_combo");
            items = comboItems(combo);
            current = combo->currentText();
        }));
        QCOMPARE(fixture.prompts.titles(), QStringList{"Karteireiter umbenennen"});
        QCOMPARE(lines, (QStringList{"Start", "Kunden", "Privat"}));
        QCOMPARE(items, (QStringList{"Start", "Kunden", "Privat", "📷 Webcams"}));
        QCOMPARE(tabsOnDisk(fixture), (QStringList{"Start", "Kunden", "Privat"}));
        QVERIFY(app.tabButtons().contains("Kunden") && !app.tabButtons().contains("Projekte"));
        // The renamed start tab stays the start tab.
        QCOMPARE(setting(fixture, "startup_tab"), QStringLiteral("Kunden"));
        QCOMPARE(current, QStringLiteral("Kunden"));
    }

    void deletingTheStartTabMovesTheComboBox_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void deletingTheStartTabMovesTheComboBox() {
        QFETCH(bool, confirmed);
        AppFixture fixture;
        fixture.writeConfig(configText(R"({"startup_tab": "Privat", "startup_tab_mode": "fixed"})"));
        DashboardApp& app = fixture.start();
        // The one answer goes to the confirmation. With true the tab is deleted, with false the
        // list, the combo box and the stored start tab must stay as they were.
        fixture.prompts.answers << QVariant(confirmed);
        QStringList lines;
        QString current;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            selectLine(dialog, "Privat");
            button(dialog, "tab_delete_button")->click();
            lines = listLines(child<QListWidget>(dialog, "tab_list"));
            current = child<QComboBox>(dialog, "start_tab_combo")->currentText();
        }));
        QCOMPARE(fixture.prompts.titles(), QStringList{"Karteireiter löschen"});
        if (confirmed) {
            QCOMPARE(lines, (QStringList{"Start", "Projekte"}));
            QCOMPARE(tabsOnDisk(fixture), (QStringList{"Start", "Projekte"}));
            // "Privat" was the third and fixed start tab. After it is gone the first remaining tab
            // takes over, both in the combo box and in the file, so the setting does not point to
            // a missing tab.
            QCOMPARE(current, QStringLiteral("Start"));
            QCOMPARE(setting(fixture, "startup_tab"), QStringLiteral("Start"));
            QVERIFY(!app.tabButtons().contains("Privat"));
        } else {
            QCOMPARE(lines, (QStringList{"Start", "Projekte", "Privat"}));
            QCOMPARE(current, QStringLiteral("Privat"));
            QCOMPARE(setting(fixture, "startup_tab"), QStringLiteral("Privat"));
        }
    }

    void deletingTheLastTabIsRefused() {
        AppFixture fixture;
        // The second argument replaces the usual three tabs by a single one. No answer is queued,
        // since a message is expected here and not a question.
        fixture.writeConfig(configText("{}", R"({"Einzig": []})"));
        DashboardApp& app = fixture.start();
        QStringList lines;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            selectLine(dialog, "Einzig");
            button(dialog, "tab_delete_button")->click();
            lines = listLines(child<QListWidget>(dialog, "tab_list"));
        }));
        QVERIFY(fixture.prompts.sawMessage(
            "Karteireiter löschen", "Der letzte verbleibende Karteireiter kann nicht gelöscht werden."));
        QCOMPARE(lines, QStringList{"Einzig"});
        QCOMPARE(tabsOnDisk(fixture), QStringList{"Einzig"});
    }

    void newTab_data() {
        // Name and colour are the answers to two prompts in a row. A name is trimmed before it is
        // checked, so " Projekte" counts as taken and three blanks as empty. The webcam tab's name
        // is refused too, although it is not among the tabs in the file. Where the name is refused
        // or cancelled, the colour is never asked for.
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("colour");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::addColumn<QString>("created"); // empty: none
        QTest::addColumn<QString>("storedColour");
        QTest::newRow("cancelled") << QVariant() << QVariant() << ""
                                   << ""
                                   << "";
        QTest::newRow("empty") << QVariant("   ") << QVariant() << "Bitte einen Namen eingeben."
                               << ""
                               << "";
        QTest::newRow("taken") << QVariant(" Projekte") << QVariant()
                               << "Ein Karteireiter mit diesem Namen existiert bereits."
                               << ""
                               << "";
        QTest::newRow("the webcam tab's name")
            << QVariant("📷 Webcams") << QVariant() << "Ein Karteireiter mit diesem Namen existiert bereits."
            << ""
            << "";
        QTest::newRow("name and colour") << QVariant("  Kunden  ") << QVariant("#123456") << ""
                                         << "Kunden"
                                         << "#123456";
        QTest::newRow("colour chooser cancelled: the colour of its position")
            << QVariant("Kunden") << QVariant() << ""
            << "Kunden"
            << "#C2410C";
    }
    void newTab() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, colour);
        QFETCH(QString, warning);
        QFETCH(QString, created);
        QFETCH(QString, storedColour);
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        const int saves = app.config().saveCount();
        // The name comes first because it is asked for first. An invalid QVariant stands for a
        // cancelled prompt.
        fixture.prompts.answers << name << colour;
        const QWidget* shownDialog = nullptr;
        QStringList lines;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            button(dialog, "tab_add_button")->click();
            lines = listLines(child<QListWidget>(dialog, "tab_list"));
        }));
        const QList<ScriptedPrompts::Asked>& asked = fixture.prompts.asked;
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().kind, QStringLiteral("text"));
        QCOMPARE(asked.first().title, QStringLiteral("Neuer Karteireiter"));
        QCOMPARE(asked.first().text, QStringLiteral("Name des neuen Karteireiters:"));
        for (const ScriptedPrompts::Asked& one : asked)
            QVERIFY2(one.parent == shownDialog, qPrintable(one.title));
        if (!warning.isEmpty()) {
            // Exactly two prompts, the name and the warning: after a refused name the question is
            // not asked again.
            QCOMPARE(asked.size(), 2);
            QCOMPARE(asked.last().kind, QStringLiteral("warning"));
            QCOMPARE(asked.last().title, QStringLiteral("Neuer Karteireiter"));
            QCOMPARE(asked.last().text, warning);
        }
        // Without a new tab nothing may have been saved. The return skips the checks below, which
        // need a created tab.
        if (created.isEmpty()) {
            QCOMPARE(app.config().saveCount(), saves);
            QCOMPARE(tabsOnDisk(fixture), (QStringList{"Start", "Projekte", "Privat"}));
            QCOMPARE(lines, (QStringList{"Start", "Projekte", "Privat"}));
            return;
        }
        // The name and the colour chooser, nothing else. Cancelling the chooser does not undo the
        // new tab; it gets the proposed colour, stored as "#C2410C".
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().kind, QStringLiteral("color"));
        QCOMPARE(asked.last().title, QStringLiteral("Farbe für ") + created);
        // The fourth tab's colour of the palette.
        QCOMPARE(asked.last().initial, QStringLiteral("#c2410c"));
        QCOMPARE(tabsOnDisk(fixture), (QStringList{"Start", "Projekte", "Privat", created}));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["tab_colors"][created.toStdString()]),
                 storedColour);
        // The new tab also becomes the active one, both in the running app and in the file, where
        // it is the last active tab for the next start.
        QCOMPARE(setting(fixture, "last_active_tab"), created);
        QCOMPARE(lines, (QStringList{"Start", "Projekte", "Privat", created}));
        QCOMPARE(app.activeTab().value_or(QString()), created);
        QVERIFY(app.tabButtons().contains(created));
    }

    // ---- Page "NOTAM" ----

    void notamSourceSavedStartsARun() {
        // Follows a NOTAM source through its whole life: entered and saved in the dialog, asked by
        // the live run, shown again at the next opening and finally cleared. The server is created
        // before the fixture and so destroyed after it, which keeps it answering as long as the
        // app exists.
        TestServer server;
        server.serve("/notam",
                     fileText(QStringLiteral(TEST_FIXTURES_DIR "/live/notam_geojson.json")).toStdString(),
                     "application/json");
        server.start();
        AppFixture fixture;
        // A manual location gives the app its coordinates without any lookup, so the placeholders
        // for latitude and longitude in the address can be filled in.
        fixture.writeConfig(configText(
            R"({"manual_location": {"city": "Berlin", "region": "", "country": "Deutschland", "lat": 52.52, "lon": 13.405}})"));
        DashboardApp& app = fixture.start();
        ClickableLabel* label = app.header().notam_label();
        // No source is configured at the start, so the label has to be hidden. Only then does its
        // being visible after the save mean anything.
        QVERIFY(!label->isVisible());
        const QString url = server.url("/notam?lat={lat}&lon={lon}");
        QString masked, headerField, textAfterSave;
        bool shownAfterSave = false;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* urlEdit = child<QLineEdit>(dialog, "notam_url_edit");
            auto* keyEdit = child<QLineEdit>(dialog, "notam_key_edit");
            auto* headerEdit = child<QLineEdit>(dialog, "notam_header_edit");
            QCOMPARE(headerEdit->text(), QStringLiteral("Authorization"));
            // Typed with blanks in front, and the key below with blanks on both sides, to show
            // that both are trimmed before they are stored.
            QTest::keyClicks(urlEdit, QStringLiteral("  ") + url);
            QTest::keyClicks(keyEdit, QStringLiteral(" geheim-4711 "));
            headerEdit->clear();
            // displayText gives what the user sees and not the real text. The key has 11
            // characters and is typed with a blank on either side, which makes the 13 dots
            // expected below.
            masked = keyEdit->displayText();
            button(dialog, "notam_save_button")->click();
            // Read directly after the click, before the event loop can deliver a result: the label
            // must appear at once with the text for a check in progress.
            shownAfterSave = label->isVisible();
            textAfterSave = app.liveInfo().notam_var().get();
            headerField = headerEdit->text();
        }));
        QCOMPARE(masked, QString(13, QChar(0x2022)));
        QVERIFY(shownAfterSave);
        QCOMPARE(textAfterSave, QString::fromUtf8("NOTAM 15 km: wird geprüft ..."));
        // An empty header field stores the default and stays empty.
        QCOMPARE(headerField, QString());
        QCOMPARE(setting(fixture, "notam_api_key_header"), QStringLiteral("Authorization"));
        QCOMPARE(setting(fixture, "notam_api_url"), url);
        // The key: in the credential store, never in the file.
        QCOMPARE(setting(fixture, "notam_api_key"), QString());
        // The key is read back from the credential store without its blanks. The raw text of the
        // file is searched too, so the key would be found under any other setting as well.
        QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")).value_or(QString()),
                 QStringLiteral("geheim-4711"));
        QVERIFY(!fileText(fixture.configPath()).contains("geheim-4711"));
        // The run asks the new source with the new key.
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: 2 aktiv"));
        const httplib::Headers headers = server.headers("/notam");
        // The header name is the stored default, since the field was emptied before saving. The
        // value sent is the key with "Bearer " in front of it.
        const auto sent = headers.find("Authorization");
        QVERIFY(sent != headers.end());
        QCOMPARE(QString::fromStdString(sent->second), QStringLiteral("Bearer geheim-4711"));

        // "Leeren" without a source in the environment: the display goes.
        const int hits = server.hits("/notam");
        QString urlField, keyField, headerAfterClear;
        // Opened anew, so the fields are filled from what was stored: the address from the
        // settings and the key from the credential store. Clearing sets the header field back to
        // its default, whereas saving left it empty.
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            QCOMPARE(child<QLineEdit>(dialog, "notam_url_edit")->text(), url);
            QCOMPARE(child<QLineEdit>(dialog, "notam_key_edit")->text(), QStringLiteral("geheim-4711"));
            button(dialog, "notam_clear_button")->click();
            urlField = child<QLineEdit>(dialog, "notam_url_edit")->text();
            keyField = child<QLineEdit>(dialog, "notam_key_edit")->text();
            headerAfterClear = child<QLineEdit>(dialog, "notam_header_edit")->text();
        }));
        QCOMPARE(urlField, QString());
        QCOMPARE(keyField, QString());
        QCOMPARE(headerAfterClear, QStringLiteral("Authorization"));
        QVERIFY(!label->isVisible());
        QCOMPARE(app.liveInfo().notam_var().get(), QString());
        QCOMPARE(setting(fixture, "notam_api_url"), QString());
        QCOMPARE(fixture.credentials.read(QStringLiteral("notam_api_key")).value_or(QString()), QString());
        // Gives a request started by mistake time to reach the server before the hits are
        // compared. Without the wait the comparison could pass too early.
        QTest::qWait(50);
        QCOMPARE(server.hits("/notam"), hits);
    }

    void clearingKeepsTheEnvironmentsSource() {
        TestServer server;
        server.serve("/env-notam",
                     fileText(QStringLiteral(TEST_FIXTURES_DIR "/live/notam_geojson.json")).toStdString(),
                     "application/json");
        server.start();
        AppFixture fixture;
        // Put into the platform's environment before the start. The user's own address in the
        // configuration takes precedence over it, as the next checks show.
        fixture.platform.env.insert(QStringLiteral("DASHBOARD_NOTAM_API_URL"),
                                    server.url("/env-notam?lat={lat}&lon={lon}"));
        fixture.writeConfig(configText(
            "{\"notam_api_url\": \"http://127.0.0.1:9/eigene\", \"manual_location\": {\"city\": \"Berlin\", "
            "\"region\": \"\", \"country\": \"Deutschland\", \"lat\": 52.52, \"lon\": 13.405}}"));
        DashboardApp& app = fixture.start();
        // Waits until the display has some text. The label is then visible, yet the server has no
        // hit, so the environment's address was not used while the user's own one was set.
        QTRY_VERIFY(!app.liveInfo().notam_var().get().isEmpty());
        QVERIFY(app.header().notam_label()->isVisible());
        QCOMPARE(server.hits("/env-notam"), 0);
        QString textAfterClear;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            button(dialog, "notam_clear_button")->click();
            textAfterClear = app.liveInfo().notam_var().get();
        }));
        // Unlike a clear without any other source, the label stays visible and a new check starts
        // at once. It ends with the result of the environment's source, which was asked exactly
        // once.
        QCOMPARE(textAfterClear, QString::fromUtf8("NOTAM 15 km: wird geprüft ..."));
        QVERIFY(app.header().notam_label()->isVisible());
        QCOMPARE(setting(fixture, "notam_api_url"), QString());
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: 2 aktiv"));
        QCOMPARE(server.hits("/env-notam"), 1);
    }

    void notamPortalLink() {
        AppFixture fixture;
        // The base address is replaced before the start, and the platform of the fixture records
        // an opened address instead of starting a browser. The final check therefore covers the
        // joining of the base and the path.
        QVERIFY(fixture.addresses.setBase(Service::NotamApiPortal, QUrl("https://portal.example.test")));
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            auto* link = child<ClickableLabel>(dialog, "notam_portal_link");
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(link->font().underline());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor("#2563EB"));
            QCOMPARE(link->palette().color(QPalette::Window), QColor("#F0F0F0"));
            // The tab holding the link is shown, so the click lands on it.
            child<QTabWidget>(dialog, "settings_pages")->setCurrentIndex(2);
            QTest::mouseClick(link, Qt::LeftButton);
        }));
        QCOMPARE(fixture.platform.openedUrls,
                 QStringList{"https://portal.example.test/apis/cirium-sky-api/notam"});
    }

    // ---- Page "Backup" ----

    void exportKeepsTheDialogOpen() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        const QString target = fixture.home.filePath(QStringLiteral("sicherung.dash"));
        // The answer to the file dialog that asks for the target. The message afterwards needs no
        // answer, which makes two prompts in all.
        fixture.prompts.answers << target;
        bool stillOpen = false;
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            button(dialog, "export_button")->click();
            // Recorded right after the click, as withSettings would close the dialog later in any
            // case.
            stillOpen = dialog->isVisible();
        }));
        QVERIFY(stillOpen);
        QVERIFY(QFile::exists(target));
        QVERIFY(fixture.prompts.sawMessage("Backup", "Dashboard-Backup wurde erstellt."));
        // The file dialog and the message belong to the dialog the export was started from.
        QCOMPARE(fixture.prompts.asked.size(), 2);
        for (const ScriptedPrompts::Asked& one : fixture.prompts.asked)
            QVERIFY2(shownDialog && one.parent == shownDialog, qPrintable(one.title));
    }

    // Off for a file from before the setting; each click is saved at once and shown next time.
    void dailyBackupSetting() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        // Two rounds in the same app: the first finds the box unchecked and turns it on, the
        // second finds it checked and turns it off again.
        for (const bool on : {true, false}) {
            // Starts with the value that is not expected, so a callback that never gets to the
            // check box makes the comparison with !on fail.
            bool shownBefore = on;
            QVERIFY(withSettings(app, [&](Dialog* dialog) {
                auto* daily = child<QCheckBox>(dialog, "auto_backup_check");
                QVERIFY(daily);
                shownBefore = daily->isChecked();
                daily->click();
            }));
            QCOMPARE(shownBefore, !on);
            QCOMPARE(jtext(fixture.configOnDisk()["settings"]["auto_backup_daily"]), on ? "true" : "false");
        }
    }

    void importClosesTheDialogFirst() {
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        const QString backup = fixture.home.filePath(QStringLiteral("alt.json"));
        {
            // The braces around these lines close the file before the import reads it, so its
            // content is complete on disk.
            QFile file(backup);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"tabs": {"Importiert": []}, "settings": {}})");
        }
        fixture.prompts.answers << backup;
        // Starts as true so that the check also fails if the file dialog is never opened; only the
        // handler below can set it to false.
        bool settingsShownAtFileDialog = true;
        int settingsDialogsAlive = -1;
        // Runs at the moment a prompt is asked, the only time at which one can see whether the
        // settings dialog has already gone. Prompts other than the one for opening a file are
        // ignored, so the closing message does not change the result.
        fixture.prompts.onAsk = [&](const ScriptedPrompts::Asked& asked) {
            if (asked.kind != QLatin1String("open"))
                return;
            settingsShownAtFileDialog = false;
            for (Dialog* dialog : app.rootWidget()->findChildren<Dialog*>())
                settingsShownAtFileDialog = settingsShownAtFileDialog || dialog->isVisible();
        };
        bool returnedFromClick = false;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            // The button belongs to the dialog that this click closes. The flag after it shows
            // that the click still returns normally to the callback.
            button(dialog, "import_button")->click();
            returnedFromClick = true;
        }));
        // Counted after withSettings. Zero means that the dialog was destroyed and not merely
        // hidden, which a check of isVisible could not tell.
        settingsDialogsAlive = app.rootWidget()->findChildren<Dialog*>().size();
        QVERIFY(returnedFromClick);
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Dashboard-Konfiguration importieren"));
        QVERIFY(!settingsShownAtFileDialog);
        QCOMPARE(settingsDialogsAlive, 0);
        QVERIFY(fixture.prompts.sawMessage("Import", "Dashboard-Backup wurde importiert."));
        // The imported tab replaces the three earlier ones in the file and is not added to them.
        QCOMPARE(tabsOnDisk(fixture), QStringList{"Importiert"});
        QVERIFY(app.tabButtons().contains("Importiert"));
    }

    void factoryReset_data() {
        // The answers are given in the order of the questions. An invalid one cancels at the first
        // question; false there means no backup, and the second value then refuses or confirms the
        // reset itself. Only {false, true} carries it out.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("first question cancelled") << QVariantList{QVariant()} << false;
        QTest::newRow("confirmation refused") << QVariantList{false, false} << false;
        QTest::newRow("without backup, confirmed") << QVariantList{false, true} << true;
    }
    void factoryReset() {
        QFETCH(QVariantList, answers);
        QFETCH(bool, carriedOut);
        AppFixture fixture;
        fixture.writeConfig(configText(R"({"dashboard_name": "Nord"})"));
        DashboardApp& app = fixture.start();
        const QByteArray before = fileText(fixture.configPath());
        fixture.prompts.answers = answers;
        bool openAfter = false;
        const QWidget* shownDialog = nullptr;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            shownDialog = dialog;
            button(dialog, "factory_reset_button")->click();
            openAfter = dialog->isVisible();
        }));
        // The dialog closes itself only when the reset is carried out; after a cancelled or
        // refused one the user is still in the settings.
        QCOMPARE(openAfter, !carriedOut);
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Werkseinstellungen"));
        // The questions belong to the dialog.
        QVERIFY(fixture.prompts.asked.first().parent == shownDialog);
        if (carriedOut) {
            // Back to a single tab, and the name "Nord" is gone from the header without a restart.
            // Otherwise the file has to be unchanged byte for byte.
            QCOMPARE(tabsOnDisk(fixture), QStringList{"Start"});
            QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard"));
            QVERIFY(fixture.prompts.sawMessage("Werkseinstellungen",
                                               "Das Dashboard wurde auf Werkseinstellungen zurückgesetzt."));
        } else {
            QCOMPARE(fileText(fixture.configPath()), before);
            QCOMPARE(app.header().title_label()->text(), QStringLiteral("Dashboard Nord"));
        }
    }

    void versionNoticeAndUpdate_data() {
        // The button and the notice are two ways to the same update, so both rows go through the
        // same checks. The column holds the object name of the widget to click.
        QTest::addColumn<QString>("control");
        QTest::newRow("button") << "update_button";
        QTest::newRow("notice") << "latest_version_notice";
    }
    void versionNoticeAndUpdate() {
        QFETCH(QString, control);
        AppFixture fixture;
        fixture.writeConfig(THREE_TABS);
        DashboardApp& app = fixture.start();
        QString version, noticeBefore, noticeAfter;
        QVERIFY(withSettings(app, [&](Dialog* dialog) {
            version = child<QLabel>(dialog, "version_label")->text();
            auto* notice = child<ClickableLabel>(dialog, "latest_version_notice");
            noticeBefore = notice->text();
            // Set by hand in place of an update check. The notice has to follow at once, since its
            // text is read in the very next step without waiting.
            app.updates().latest_version_var().set(QStringLiteral("Neueste Version: 9.9"));
            noticeAfter = notice->text();
            child<QTabWidget>(dialog, "settings_pages")->setCurrentIndex(3);
            QWidget* target = child<QWidget>(dialog, qPrintable(control));
            // A real mouse click is sent, because the notice is a label and has no click() like a
            // button. The page is made the current one before, index 3 being "Backup".
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            // The download checks again first; the endpoint is closed.
            QTRY_VERIFY(!fixture.prompts.asked.isEmpty());
        }));
        QCOMPARE(version, QStringLiteral("Aktuell: 2.1"));
        QCOMPARE(noticeBefore, QString());
        QCOMPARE(noticeAfter, QStringLiteral("Neueste Version: 9.9"));
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Version aktualisieren"));
        QCOMPARE(fixture.prompts.asked.first().kind, QStringLiteral("error"));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file has to be included
// after the class because a class with Q_OBJECT defined in a .cpp file has no header for moc to
// work from.
QTEST_MAIN(SettingsDialogTest)
#include "test_settings_dialog.moc"
