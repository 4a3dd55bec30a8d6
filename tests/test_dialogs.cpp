// SPDX-License-Identifier: MIT
#include "dialogs/link_dialog.h"
#include "dialogs/new_tab_dialog.h"
#include "support/dialog_driver.h"
#include "support/fake_platform.h"
#include "support/scripted_prompts.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>

namespace {

// Runs `act` on the modal dialog once run() has started blocking. `act` must not assert: it only
// acts and records; the test checks after run() has returned. Whatever `act` leaves open is
// closed afterwards so that a failing test cannot hang.
QString swatchBackground(QWidget* dialog) {
    // Hands back the label's style sheet text, not a painted colour, so callers look for the
    // colour as a substring, and its letter case counts.
    return child<QLabel>(dialog, "color_swatch")->styleSheet();
}

} // namespace

// A test builds its dialog as a local, hands whenShown() a callback, and only then calls run(),
// which blocks until the dialog is closed. The callback works the widgets and stores what it saw
// in locals captured by reference; the checks follow once run() has returned. Scripted answers and
// platform settings must therefore be in place before run(), while the questions the dialog asked
// are read afterwards from the same m_prompts object.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // The file dialogs keep their side bar and history in the toolkit's settings: the tests', not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so no row sees the prompts or the window position left by the one before.
    void init();
    void cleanup();
    void allFilesFilterShowsFilesWithoutDot_data();
    void allFilesFilterShowsFilesWithoutDot();
    void openDialogOffersPlaces();

    void newTabLayout();
    void newTabNameChecked_data();
    void newTabNameChecked();
    void newTabCancelled_data();
    void newTabCancelled();
    void newTabColour_data();
    void newTabColour();
    void newTabPlacement_data();
    void newTabPlacement();

    void linkLayout();
    void linkChooseFile_data();
    void linkChooseFile();
    void linkFieldsAsTyped();
    void linkReturnDoesNothing_data();
    void linkReturnDoesNothing();
    void linkClosed_data();
    void linkClosed();

private:
    // The window that the dialogs get as their parent argument. A test's dialog is a local and is
    // gone before cleanup() destroys this window.
    std::unique_ptr<QWidget> m_main;
    // Holds the answers the dialogs will receive and the list of what they asked. Tests fill
    // `answers` before run() and inspect `asked` after it.
    ScriptedPrompts m_prompts;
    // Lets a row choose Windows behaviour through its `windows` flag, whatever system the tests
    // run on.
    FakePlatform m_platform;
};

void TestDialogs::init() {
    m_main = std::make_unique<QWidget>();
    m_main->resize(600, 400);
    m_main->move(50, 40);
    m_main->show();
    // Waits until the window is really on screen, since the placement test reads its global
    // position. If this fails, Qt Test skips the test function for that row.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // Assigning fresh objects drops the recorded questions and any unused answers, so a check such
    // as asked.size() == 1 counts one row's questions only.
    m_prompts = ScriptedPrompts();
    m_platform = FakePlatform();
}

void TestDialogs::cleanup() {
    // A dialog still modal here would block input to the windows of the following rows, so it is
    // reported with the row that left it open.
    QVERIFY(!QApplication::activeModalWidget());
    m_main.reset();
}

// Reads the look of the dialog while it is shown and leaves it open. The helper closes it, which
// has to count as cancelling: run() returns no result.
void TestDialogs::newTabLayout() {
    NewTabDialog dialog(m_main.get(), "#2563EB", m_prompts);
    QString title;
    QSize minimum, maximum;
    // Starts with the value that fails the check, so a callback that never ran cannot pass as a
    // modal dialog.
    bool modal = false;
    QWidget* focused = nullptr;
    QString swatch;
    QStringList buttons;
    whenShown<NewTabDialog>([&](NewTabDialog* shown) {
        title = shown->windowTitle();
        minimum = shown->minimumSize();
        maximum = shown->maximumSize();
        modal = shown->isModal();
        focused = shown->focusWidget();
        swatch = swatchBackground(shown);
        // The texts are collected in the order of these object names, and the expected list
        // further down must keep the same order.
        for (const char* name : {"color_button", "create_button", "cancel_button"})
            buttons << child<QPushButton>(shown, name)->text();
    });
    QVERIFY(!dialog.run());

    QCOMPARE(title, QString("Neuer Karteireiter"));
    QCOMPARE(minimum, QSize(430, 230));
    // Minimum and maximum are equal, which is what makes the size fixed. The expected positions in
    // newTabPlacement_data() are worked out from this 430 x 230, so they change along with it.
    QCOMPARE(maximum, QSize(430, 230));
    QVERIFY(modal);
    // Compares addresses only. The dialog object outlives run(), so its name field can still be
    // looked up after closing.
    QCOMPARE(focused, child<QLineEdit>(&dialog, "name_edit"));
    QVERIFY2(swatch.contains("#2563EB") && swatch.contains("1px solid"), qPrintable(swatch));
    QCOMPARE(buttons, (QStringList{"Farbe auswählen", "Erstellen", "Abbrechen"}));
}

// Covers both outcomes of asking for a tab: a name with nothing but white space is refused, any
// other is accepted with the blanks around it removed. Return has to mean "Erstellen" wherever the
// focus is, even on the other two buttons.
void TestDialogs::newTabNameChecked_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("trigger"); // how "Erstellen" is asked for
    QTest::addColumn<QString>("name");    // empty: refused
    QTest::newRow("blanks, button") << "   "
                                    << "button"
                                    << "";
    QTest::newRow("blanks, Return") << "  \t "
                                    << "return"
                                    << "";
    QTest::newRow("empty, Return on the colour button") << ""
                                                        << "return-on-colour"
                                                        << "";
    // The blanks at both ends are cut: "  Projekte  " comes back as "Projekte". The link dialog
    // differs and keeps them, see linkFieldsAsTyped().
    QTest::newRow("name, button") << "  Projekte  "
                                  << "button"
                                  << "Projekte";
    QTest::newRow("name, Return") << "Kunden"
                                  << "return"
                                  << "Kunden";
    QTest::newRow("name, Return on the cancel button") << "Kunden"
                                                       << "return-on-cancel"
                                                       << "Kunden";
}

void TestDialogs::newTabNameChecked() {
    QFETCH(QString, typed);
    QFETCH(QString, trigger);
    QFETCH(QString, name);

    NewTabDialog dialog(m_main.get(), "#0F766E", m_prompts);
    // Whether the dialog survived the trigger must be noted inside the callback, because after
    // run() it is closed in either case.
    bool openAfterTrigger = false;
    bool focusBackInName = false;
    whenShown<NewTabDialog>([&](NewTabDialog* shown) {
        auto* edit = child<QLineEdit>(shown, "name_edit");
        QTest::keyClicks(edit, typed);
        if (trigger == "button") {
            child<QPushButton>(shown, "create_button")->click();
        } else if (trigger == "return") {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // Any trigger other than "button" and "return" ends up here, and anything but
            // "return-on-colour" picks the cancel button. A new trigger word in the data needs its
            // own branch.
            auto* button =
                child<QPushButton>(shown, trigger == "return-on-colour" ? "color_button" : "cancel_button");
            // Moves the focus off the name field first. In the refused colour button row, finding
            // it there again afterwards shows that the dialog put it back.
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
        }
        openAfterTrigger = shown->isVisible();
        focusBackInName = shown->focusWidget() == edit;
    });
    const std::optional<NewTabDialog::Result> result = dialog.run();

    if (name.isEmpty()) {
        QVERIFY(!result); // closed by the helper afterwards
        QVERIFY(openAfterTrigger);
        QVERIFY(focusBackInName);
        // Exactly one question, and it is the warning. In the colour button row this also proves
        // that Return did not open the colour chooser, which would have been recorded as a second
        // question.
        QCOMPARE(m_prompts.asked.size(), 1);
        QCOMPARE(m_prompts.asked[0].kind, QString("warning"));
        QCOMPARE(m_prompts.asked[0].title, QString("Neuer Karteireiter"));
        QCOMPARE(m_prompts.asked[0].text, QString("Bitte einen Namen eingeben."));
    } else {
        QVERIFY(!openAfterTrigger);
        QVERIFY(result);
        QCOMPARE(result->name, name);
        // The colour suggested to the constructor comes back untouched when nobody chooses
        // another.
        QCOMPARE(result->color, QString("#0F766E"));
        QVERIFY(m_prompts.asked.isEmpty()); // Return did not open the colour chooser either
    }
}

void TestDialogs::newTabCancelled_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Abbrechen") << "button";
    QTest::newRow("close box") << "close";
}

// Leaves the dialog in three ways after a valid name was typed, so an empty result can only come
// from the way it was left and not from a refused name.
void TestDialogs::newTabCancelled() {
    QFETCH(QString, how);
    NewTabDialog dialog(m_main.get(), "#2563EB", m_prompts);
    bool closedByAction = false;
    whenShown<NewTabDialog>([&](NewTabDialog* shown) {
        auto* edit = child<QLineEdit>(shown, "name_edit");
        QTest::keyClicks(edit, "Neu");
        if (how == "escape")
            QTest::keyClick(edit, Qt::Key_Escape);
        else if (how == "button")
            child<QPushButton>(shown, "cancel_button")->click();
        else
            shown->close();
        // Needed besides the empty result: the helper closes a dialog that stayed open, and run()
        // would then return nothing as well, hiding an action without effect.
        closedByAction = !shown->isVisible();
    });
    QVERIFY(!dialog.run());
    QVERIFY(closedByAction);
    // Leaving is silent: neither the warning about a missing name nor a question about the typed
    // text may appear.
    QVERIFY(m_prompts.asked.isEmpty());
}

void TestDialogs::newTabColour_data() {
    QTest::addColumn<QString>("suggested");
    // An invalid QVariant stands for a cancelled chooser. The list's length is also the number of
    // clicks on the colour button, so an empty list means the chooser is never opened.
    QTest::addColumn<QVariantList>("answers"); // colour chooser answers, one per click
    QTest::addColumn<QString>("expected");
    QTest::newRow("suggested colour unchanged") << "#BE123C" << QVariantList{} << "#BE123C";
    QTest::newRow("chosen colour") << "#BE123C" << QVariantList{"#112233"} << "#112233";
    QTest::newRow("chooser cancelled") << "#BE123C" << QVariantList{QVariant()} << "#BE123C";
    // A chosen colour is expected in lower case, as QColor::name() writes it: "#A0B0C0" becomes
    // "#a0b0c0". A suggested colour keeps its spelling, hence "#BE123C" in the rows without a
    // choice.
    QTest::newRow("chosen twice, last wins") << "#BE123C" << QVariantList{"#112233", "#A0B0C0"} << "#a0b0c0";
    // Cancelling the second time falls back to the colour chosen before, not to the one first
    // suggested.
    QTest::newRow("chosen then cancelled") << "#BE123C" << QVariantList{"#112233", QVariant()} << "#112233";
}

void TestDialogs::newTabColour() {
    QFETCH(QString, suggested);
    QFETCH(QVariantList, answers);
    QFETCH(QString, expected);
    // Set before run(), because each click in the callback takes its answer from here.
    m_prompts.answers = answers;
    NewTabDialog dialog(m_main.get(), suggested, m_prompts);
    QString swatch;
    whenShown<NewTabDialog>([&](NewTabDialog* shown) {
        for (qsizetype i = 0; i < answers.size(); ++i)
            child<QPushButton>(shown, "color_button")->click();
        // Read before "Erstellen" closes the dialog, to show that the swatch follows the choice at
        // once. It is compared with the same text as the result, so both must use the same letter
        // case.
        swatch = swatchBackground(shown);
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "Farbig");
        child<QPushButton>(shown, "create_button")->click();
    });
    const std::optional<NewTabDialog::Result> result = dialog.run();

    QVERIFY(result);
    QCOMPARE(result->name, QString("Farbig"));
    QCOMPARE(result->color, expected);
    QVERIFY2(swatch.contains(expected), qPrintable(swatch));
    // One question per click. Together with the loop below it also shows that accepting a valid
    // name raised no warning.
    QCOMPARE(m_prompts.asked.size(), answers.size());
    for (const ScriptedPrompts::Asked& asked : m_prompts.asked) {
        QCOMPARE(asked.kind, QString("color"));
        QCOMPARE(asked.title, QString("Farbe des Karteireiters"));
    }
}

void TestDialogs::newTabPlacement_data() {
    // With "fromEnd" the x/y values count from the screen's right and bottom edges.
    QTest::addColumn<QRect>("mainGeometry");
    QTest::addColumn<bool>("mainFromEnd");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<bool>("expectedFromEnd");
    // Half the difference in size is added to the window's corner: x = 100 + (600 - 430) / 2 = 185
    // and y = 50 + (400 - 230) / 2 = 135.
    QTest::newRow("centred over the main window")
        << QRect(100, 50, 600, 400) << false << QPoint(185, 135) << false;
    // The same sum with a negative difference: x = 300 + (200 - 430) / 2 = 185 and y = 200 + (100
    // - 230) / 2 = 135. The dialog sticks out evenly around the window.
    QTest::newRow("main window smaller than the dialog")
        << QRect(300, 200, 200, 100) << false << QPoint(185, 135) << false;
    // Centring would put the corner at 15 left of the right edge and 5 below the bottom edge. It
    // is pulled back by the dialog's full size, so the dialog ends exactly at both edges.
    QTest::newRow("off the right and bottom")
        << QRect(-100, -80, 600, 400) << true << QPoint(-430, -230) << true;
    // Centring gives x = -500 + 85 = -415 and y = -350 + 85 = -265; both are raised to 0.
    QTest::newRow("off the left and top") << QRect(-500, -350, 600, 400) << false << QPoint(0, 0) << false;
}

void TestDialogs::newTabPlacement() {
    QFETCH(QRect, mainGeometry);
    QFETCH(bool, mainFromEnd);
    QFETCH(QPoint, expected);
    QFETCH(bool, expectedFromEnd);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint end(screen.width(), screen.height());
    if (mainFromEnd)
        mainGeometry.moveTopLeft(end + mainGeometry.topLeft());
    if (expectedFromEnd)
        expected += end;
    // Bring the main window's client area exactly where the row says; window frames may shift
    // the first attempt.
    const QPoint before = m_main->mapToGlobal(QPoint(0, 0));
    m_main->setGeometry(mainGeometry);
    // Waits for the first move to take effect, as the window system may apply it later. A row that
    // asks for the place where init() already put the window would time out here.
    QTRY_VERIFY(m_main->mapToGlobal(QPoint(0, 0)) != before);
    // What is still missing after the first attempt. If 100,50 was wanted and the window landed at
    // 104,74, the shift is -4,-24 and the second request aims that much further left and up.
    const QPoint shift = mainGeometry.topLeft() - m_main->mapToGlobal(QPoint(0, 0));
    if (!shift.isNull())
        m_main->setGeometry(m_main->geometry().translated(shift));
    QTRY_COMPARE(m_main->mapToGlobal(QPoint(0, 0)), mainGeometry.topLeft());
    // A window system that forced another size would move the centre and make the expected
    // position wrong, so this is ruled out before the dialog is built.
    QCOMPARE(m_main->size(), mainGeometry.size());

    NewTabDialog dialog(m_main.get(), "#2563EB", m_prompts);
    QPoint shownAt;
    // The position is the dialog's outer corner, frame included.
    whenShown<NewTabDialog>([&](NewTabDialog* shown) { shownAt = shown->frameGeometry().topLeft(); });
    QVERIFY(!dialog.run());
    QCOMPARE(shownAt, expected);
}

void TestDialogs::linkLayout() {
    LinkDialog dialog(m_main.get(), m_prompts, m_platform);
    QString title;
    QSize minimum, maximum;
    QStringList types;
    QString type;
    // Starts as true, the value that fails, so the check below depends on the callback having run.
    bool editable = true;
    QStringList buttons;
    whenShown<LinkDialog>([&](LinkDialog* shown) {
        title = shown->windowTitle();
        minimum = shown->minimumSize();
        maximum = shown->maximumSize();
        auto* combo = child<QComboBox>(shown, "type_combo");
        for (int i = 0; i < combo->count(); ++i)
            types << combo->itemText(i);
        type = combo->currentText();
        editable = combo->isEditable();
        for (const char* name : {"choose_button", "add_button", "cancel_button"})
            buttons << child<QPushButton>(shown, name)->text();
    });
    QVERIFY(!dialog.run());

    QCOMPARE(title, QString("Verknüpfung hinzufügen"));
    QCOMPARE(minimum, QSize(560, 300));
    QCOMPARE(maximum, QSize(560, 300));
    // The order matters as well as the texts: linkFieldsAsTyped() selects "program" by its index
    // 2.
    QCOMPARE(types, (QStringList{"website", "file", "program"}));
    QCOMPARE(type, QString("website"));
    QVERIFY(!editable);
    QCOMPARE(buttons, (QStringList{"Datei / Programm auswählen", "Hinzufügen", "Abbrechen"}));
}

// A chosen file replaces the path, but fills the name only if that is empty or blank. The name is
// the file name without its last extension, so "Plan.final.pdf" gives "Plan.final".
void TestDialogs::linkChooseFile_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("chosen"); // empty: file dialog cancelled
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("empty name filled") << false << ""
                                       << "/home/a/Berichte/Plan.final.pdf"
                                       << "Plan.final"
                                       << "/home/a/Berichte/Plan.final.pdf";
    QTest::newRow("typed name kept") << false << "Mein Plan"
                                     << "/home/a/Plan.pdf"
                                     << "Mein Plan"
                                     << "/home/a/Plan.pdf";
    QTest::newRow("blank name counts as empty") << false << "  "
                                                << "/home/a/Plan.pdf"
                                                << "Plan"
                                                << "/home/a/Plan.pdf";
    // Backslashes separate folders here because the platform says Windows: the name is "Angebot",
    // not the whole path, and the path itself keeps its backslashes.
    QTest::newRow("windows path") << true << ""
                                  << "C:\\Daten\\Angebot.docx"
                                  << "Angebot"
                                  << "C:\\Daten\\Angebot.docx";
    // Cancelling leaves both fields alone. The result then has an empty name, which this dialog
    // accepts, unlike the one for a new tab.
    QTest::newRow("cancelled") << false << ""
                               << ""
                               << ""
                               << "alt.example.org";
}

void TestDialogs::linkChooseFile() {
    QFETCH(bool, windows);
    QFETCH(QString, typedName);
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    QFETCH(QString, path);
    m_platform.windows = windows;
    m_prompts.answers = {chosen};
    LinkDialog dialog(m_main.get(), m_prompts, m_platform);
    whenShown<LinkDialog>([&](LinkDialog* shown) {
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), typedName);
        // Text typed beforehand shows that a chosen file replaces the path instead of being added
        // to it, and that cancelling keeps it.
        QTest::keyClicks(child<QLineEdit>(shown, "path_edit"), "alt.example.org");
        child<QPushButton>(shown, "choose_button")->click();
        child<QPushButton>(shown, "add_button")->click();
    });
    const std::optional<LinkDialog::Result> result = dialog.run();

    QVERIFY(result);
    // Choosing a file does not switch the type; it stays at the first entry until the user changes
    // it.
    QCOMPARE(result->type, QString("website"));
    QCOMPARE(result->name, name);
    QCOMPARE(result->path, path);
    QCOMPARE(m_prompts.asked.size(), 1);
    QCOMPARE(m_prompts.asked[0].kind, QString("open"));
    QCOMPARE(m_prompts.asked[0].title, QString("Datei oder Programm auswählen"));
    QCOMPARE(m_prompts.asked[0].text, QString()); // no file-type filter
}

// Nothing is trimmed or checked on the way out: the blanks around name and path must arrive
// exactly as typed.
void TestDialogs::linkFieldsAsTyped() {
    LinkDialog dialog(m_main.get(), m_prompts, m_platform);
    whenShown<LinkDialog>([&](LinkDialog* shown) {
        child<QComboBox>(shown, "type_combo")->setCurrentIndex(2);
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "  Werkzeug ");
        QTest::keyClicks(child<QLineEdit>(shown, "path_edit"), " /opt/werkzeug/start.sh  ");
        child<QPushButton>(shown, "add_button")->click();
    });
    const std::optional<LinkDialog::Result> result = dialog.run();

    QVERIFY(result);
    QCOMPARE(result->type, QString("program"));
    QCOMPARE(result->name, QString("  Werkzeug "));
    QCOMPARE(result->path, QString(" /opt/werkzeug/start.sh  "));
    QVERIFY(m_prompts.asked.isEmpty());
}

// Covers both the main Return key and the keypad's Enter, which Qt reports as different keys, on
// text fields as well as on buttons.
void TestDialogs::linkReturnDoesNothing_data() {
    QTest::addColumn<QString>("target"); // object name of the widget that has the focus
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the name field") << "name_edit" << int(Qt::Key_Return);
    QTest::newRow("Enter in the path field") << "path_edit" << int(Qt::Key_Enter);
    QTest::newRow("Return on Hinzufügen") << "add_button" << int(Qt::Key_Return);
    QTest::newRow("Return on Abbrechen") << "cancel_button" << int(Qt::Key_Return);
}

void TestDialogs::linkReturnDoesNothing() {
    QFETCH(QString, target);
    QFETCH(int, key);
    LinkDialog dialog(m_main.get(), m_prompts, m_platform);
    bool openAfterKey = false;
    whenShown<LinkDialog>([&](LinkDialog* shown) {
        // Both fields are filled, so a key that wrongly added the link would yield a proper result
        // and fail the check for an empty one.
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "Wiki");
        QTest::keyClicks(child<QLineEdit>(shown, "path_edit"), "wiki.example.org");
        // Looked up as a plain QWidget because the rows name widgets of different classes.
        auto* widget = shown->findChild<QWidget*>(target);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key));
        openAfterKey = shown->isVisible();
        // Then the user leaves with "Abbrechen".
        child<QPushButton>(shown, "cancel_button")->click();
    });
    QVERIFY(!dialog.run());
    // Tells a key without effect from one that cancelled: in both cases run() returns nothing.
    QVERIFY(openAfterKey);
}

void TestDialogs::linkClosed_data() {
    // "button", "close", or the object name of the widget that gets Escape
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "button";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape in the name field") << "name_edit";
    QTest::newRow("Escape on the type") << "type_combo";
}

void TestDialogs::linkClosed() {
    QFETCH(QString, how);
    LinkDialog dialog(m_main.get(), m_prompts, m_platform);
    bool closedByAction = false;
    whenShown<LinkDialog>([&](LinkDialog* shown) {
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "Wiki");
        QTest::keyClicks(child<QLineEdit>(shown, "path_edit"), "wiki.example.org");
        if (how == "close") {
            shown->close();
        } else if (how == "button") {
            child<QPushButton>(shown, "cancel_button")->click();
        } else {
            auto* widget = shown->findChild<QWidget*>(how);
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Escape);
        }
        closedByAction = !shown->isVisible();
        // Closes the dialog if the tried action did not, so that run() returns and the failure
        // shows up in the check of closedByAction.
        if (!closedByAction)
            child<QPushButton>(shown, "cancel_button")->click();
    });
    QVERIFY(!dialog.run());
    QVERIFY(closedByAction);
}

// The program's filters name "*.*" for all files; the real file dialog outside Windows must offer
// "*" instead, or files without a dot (most programs, README) are hidden.
void TestDialogs::allFilesFilterShowsFilesWithoutDot_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all files alone") << "Alle Dateien (*.*)" << QStringList{"Alle Dateien (*)"};
    QTest::newRow("after other filters") << "Bilddateien (*.png *.jpg);;Alle Dateien (*.*)"
                                         << QStringList{"Bilddateien (*.png *.jpg)", "Alle Dateien (*)"};
    // The pattern is replaced where it stands. The "*" already in the list stays too, so the
    // result holds it twice.
    QTest::newRow("among patterns") << "Alles (*.txt *.* *)" << QStringList{"Alles (*.txt * *)"};
    // Only the exact pattern "*.*" is rewritten; patterns with a real extension pass unchanged.
    QTest::newRow("no all-files pattern") << "OpenVPN-Dateien (*.ovpn);;Programme (*.exe)"
                                          << QStringList{"OpenVPN-Dateien (*.ovpn)", "Programme (*.exe)"};
}

void TestDialogs::allFilesFilterShowsFilesWithoutDot() {
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QtPrompts prompts;
    // One pass for each way of asking: open one file, open several, save. All three must hand the
    // dialog the same rewritten filters.
    for (int call = 0; call < 3; ++call) {
        QStringList offered;
        // Must be set up anew for each pass and before the call that blocks. Rejecting the dialog
        // ends that call without a choice.
        whenShown<QFileDialog>([&offered](QFileDialog* dialog) {
            offered = dialog->nameFilters();
            dialog->reject();
        });
        if (call == 0)
            prompts.openFileName(nullptr, "Datei", QDir::tempPath(), filter);
        else if (call == 1)
            prompts.openFileNames(nullptr, "Dateien", QDir::tempPath(), filter);
        else
            prompts.saveFileName(nullptr, "Speichern", QDir::tempPath() + "/x", filter);
        QCOMPARE(offered, shown);
    }
}

// The import's dialog offers the automatic backups in its side bar, besides the places it had.
void TestDialogs::openDialogOffersPlaces() {
    // A real folder that exists for the whole test; QTemporaryDir removes it at the end of the
    // function.
    QTemporaryDir place;
    QtPrompts prompts;
    QList<QUrl> sidebar;
    QString folder;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        sidebar = dialog->sidebarUrls();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    const QString chosen =
        prompts.openFileName(nullptr, "Import", QDir::tempPath(), "Dashboard (*.dash)", {place.path()});
    QVERIFY(chosen.isEmpty());
    // More than one entry means that the extra place was added to the existing ones and did not
    // replace them.
    QVERIFY(sidebar.size() > 1);
    QCOMPARE(sidebar.last(), QUrl::fromLocalFile(place.path()));
    // The place must appear once only, not also among the entries that were there before.
    QCOMPARE(sidebar.count(QUrl::fromLocalFile(place.path())), 1);
    // Offering a place must not change where the dialog starts: that is still the folder passed
    // in.
    QCOMPARE(folder, QDir(QDir::tempPath()).absolutePath());
}

// Creates the QApplication that widgets need. The test class is declared in a source file, so its
// moc output has to be included after it.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
