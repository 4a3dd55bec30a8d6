// SPDX-License-Identifier: MIT
// Link pages on the real main window: drawing in the three view modes, row buttons, the entry
// operations they call, the note editor, and what reaches the configuration file.
#include "app/entry_operations.h"
#include "app/favicon_loader.h"
#include "app/header_bar.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "core/user_folders.h"
#include "support/app_fixture.h"
#include "support/entry_ref.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "ui/clickable_label.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// Drives the whole application from a configuration text: a test writes JSON through AppFixture,
// starts the app, acts by mouse, keyboard or entryOperations(), then compares the drawn entries,
// the file on disk and the recorded prompts and platform calls. The helpers at the top build the
// JSON and read results back. Dialogs and menus run an event loop of their own and block the
// caller, so a test queues a zero timer before opening one, and its callback acts inside that
// loop. Positions are measured after layOut has settled the window.
QByteArray tabWith(const QString& entriesJson, const QString& mode = "Liste") {
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the entries
    // would not be replaced by the mode.
    return QStringLiteral(
               R"({"tabs": {"Start": [%1], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true,
        "tab_view_modes": {"Start": "%2"}}})")
        .arg(entriesJson, mode)
        .toUtf8();
}

// Numbering starts at 0: sites(2) gives "Seite 0" with seite0.de and "Seite 1" with seite1.de. The
// paths carry no scheme, which the opening tests rely on.
QString sites(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral(R"({"type": "website", "name": "Seite %1", "path": "seite%1.de"})").arg(i);
    return items.join(',');
}

// Called again after each action, so that an index means the position in the order drawn now.
QList<EntryRef> items(DashboardApp& app, const QString& tab = "Start") {
    return entryRefs(app, tab);
}

// Reads the saved file rather than the app's memory, so a test that uses it also proves that the
// change was saved. An entry without a name yields an empty string and still counts.
QStringList namesOnDisk(const AppFixture& fixture, const char* tab = "Start") {
    QStringList names;
    const Json disk = fixture.configOnDisk();
    for (const Json& entry : disk.at("tabs").at(std::string(tab)))
        names << QString::fromStdString(entry.value("name", std::string()));
    return names;
}

// Buttons of a list row from left to right, as drawn.
QStringList rowButtons(EntryRef row) {
    // The texts come from the row itself; the rectangles then prove that the drawn order agrees
    // with them.
    QStringList texts = row->buttonTexts();
    QList<int> lefts;
    for (const QString& text : texts)
        lefts << row->buttonRect(text).left();
    // Drawn in the order given, each to the right of the one before.
    for (int i = 1; i < lefts.size(); ++i) {
        // The message is returned as the list, so the caller's comparison fails and prints the
        // reason.
        if (lefts[i] <= lefts[i - 1])
            return {QStringLiteral("buttons overlap or are out of order")};
    }
    return texts;
}

// A real mouse click on a row button.
void clickRowButton(EntryRef row, const QString& text) {
    const QRect rect = row->buttonRect(text);
    // An empty rectangle means that the row does not draw this button. The check leaves only this
    // helper, not the calling test.
    QVERIFY2(!rect.isEmpty(), qPrintable(text));
    QTest::mouseClick(row, Qt::LeftButton, {}, rect.center());
}

// Pixels of the keyboard's mark (#2563EB) on an entry.
int markInk(const EntryRef& entry) {
    const QImage image = entry->grab().toImage();
    int ink = 0;
    // Adds 1 for each pixel of exactly this colour. Blended edge pixels are not counted, so
    // callers only ask whether the result is zero.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixelColor(x, y) == QColor("#2563EB");
    return ink;
}

// activate() applies pending geometry at once, and processEvents() then delivers the resize and
// paint events that follow from it.
void layOut(DashboardApp& app) {
    app.rootWidget()->layout()->activate();
    QApplication::processEvents();
}

} // namespace

// Each slot builds its own AppFixture, so configuration, recorded prompts and platform calls do
// not carry over from one test to the next.
class LinkPageTest : public QObject {
    Q_OBJECT
private slots:
    // Each count is one full row plus one tile, 8 + 1 and 6 + 1, so tiles[columns] is the single
    // tile of the second row.
    void iconModesMakeGridRows_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("tile");
        QTest::newRow("small icons, nine entries") << "Kleine Symbole" << 9 << 8 << QSize(125, 78);
        QTest::newRow("large icons, seven entries")
            << QString::fromUtf8("Große Symbole") << 7 << 6 << QSize(145, 105);
    }
    void iconModesMakeGridRows() {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(QSize, tile);
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(count), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        const QList<EntryRef> tiles = items(app);
        QCOMPARE(tiles.size(), count);
        for (EntryRef t : tiles)
            QCOMPARE(t->size(), tile);
        // The first row holds `columns` tiles left to right, the rest starts a new row at the left.
        for (int i = 1; i < columns; ++i) {
            QCOMPARE(tiles[i]->y(), tiles[0]->y());
            QVERIFY(tiles[i]->x() > tiles[i - 1]->x());
        }
        QVERIFY(tiles[columns]->y() > tiles[0]->y());
        QCOMPARE(tiles[columns]->x(), tiles[0]->x());
        // 8 px around every tile: above the first row too, and 8 + 8 between rows.
        QCOMPARE(tiles[0]->y(), 8);
        // The 16 px are the lower margin of the first row plus the upper margin of the second:
        // small icons start their second row at 8 + 78 + 16 = 102, large ones at 8 + 105 + 16 =
        // 129.
        QCOMPARE(tiles[columns]->y(), 8 + tile.height() + 16);
        QCOMPARE(app.linkPages().linkPage("Start")->view_mode_combo->currentText(), mode);
    }

    // Names of tiles: wrapped at word boundaries, inside a word only when it alone is too wide;
    // the lines that fit whole, the last one ending in "…" when text is left over.
    void tileNamesWrap_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected"); // empty: only the rules below
        QTest::addColumn<bool>("leftOver");
        // Only names whose breaks fall between words have exact expected lines. Where a long word
        // is split depends on the font's metrics, so those rows are checked by rules.
        const QString large = QString::fromUtf8("Große Symbole");
        const QString word = QString::fromUtf8("Donaudampfschifffahrtsgesellschaftskapitänsmütze");
        QTest::newRow("short") << large << "Bank" << QStringList({"Bank"}) << false;
        QTest::newRow("two words on one line")
            << large << "Mein Konto" << QStringList({"Mein Konto"}) << false;
        QTest::newRow("wraps between words") << large << "Stadtwerke Energieberatung"
                                             << QStringList({"Stadtwerke", "Energieberatung"}) << false;
        QTest::newRow("long word, large icons") << large << word << QStringList() << true;
        QTest::newRow("long word, small icons") << "Kleine Symbole" << word << QStringList() << true;
        QTest::newRow("third line of words")
            << large << "Verwaltung der Kundenkonten und Rechnungen im Jahresabschluss" << QStringList()
            << true;
        // A short word comes first, so the long one has to be split although it does not start the
        // name.
        QTest::newRow("word behind a long word")
            << large << (QStringLiteral("Info ") + word) << QStringList() << true;
    }
    void tileNamesWrap() {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(bool, leftOver);
        AppFixture fixture;
        fixture.writeConfig(
            tabWith(QStringLiteral(R"({"type": "website", "name": "%1", "path": "a.de"})").arg(name), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        EntryRef tile = items(app)[0];
        const QStringList lines = tile->nameLines();
        if (!expected.isEmpty())
            QCOMPARE(lines, expected);
        // The test measures with the font and wrap width expected of the tile: 9 pt and 110 px for
        // small icons, 10 pt and 135 px for large ones.
        const QFont font(QStringLiteral("Segoe UI"), mode == "Kleine Symbole" ? 9 : 10);
        const int wrap = mode == "Kleine Symbole" ? 110 : 135;
        const QFontMetrics metrics(font);
        QVERIFY(!lines.isEmpty());
        // Every line fits the wrap width, and all lines fit the tile below the icon.
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= wrap, qPrintable(line));
        // Top margin, icon and gap add up to 5 + 32 + 3 = 40 for small icons and 5 + 52 + 3 = 60
        // for large ones. The lines have to fit between there and the last pixel row.
        const int iconBottom = 5 + (mode == "Kleine Symbole" ? 32 : 52) + 3;
        QVERIFY(iconBottom + lines.size() * metrics.height() <= tile->height() - 1);
        // The lines are the name from its start; only the last may end in the ellipsis.
        const QString ellipsis = QString::fromUtf8("…");
        QCOMPARE(lines.last().endsWith(ellipsis), leftOver);
        // The lines are joined without a separator, because the break has taken the place of a
        // space. Spaces are then dropped from both texts before they are compared.
        QString shown = lines.join(QString());
        // The ellipsis is a single QChar, so chopping one character leaves just the part taken
        // from the name.
        if (leftOver)
            shown.chop(1);
        QString plain = name;
        plain.remove(' ');
        // remove() changes `shown` itself, so the comparisons after this line also work on the
        // text without spaces.
        QVERIFY2(plain.startsWith(shown.remove(' ')), qPrintable(lines.join('|')));
        if (!leftOver)
            QCOMPARE(shown, plain);
        else
            QVERIFY(shown.size() < plain.size());
        // What is drawn stays inside the wrap width and stops below the last whole line: no ink at
        // the tile's sides and none of a cut-through line at its bottom.
        const QImage image = tile->grab().toImage();
        // The free strip on each side: (125 - 110) / 2 = 7 px for small icons and (145 - 135) / 2
        // = 5 px for large ones.
        const int side = (tile->width() - wrap) / 2;
        const int inkBottom = iconBottom + static_cast<int>(lines.size()) * metrics.height();
        // The threshold counts the dark core of the letters and passes over faint smoothing at
        // their edges.
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
        int bands = 0;
        bool inBand = false;
        // The scan starts below the icon, so its pixels are not taken for text, and leaves out the
        // outermost pixels of the tile.
        for (int y = iconBottom; y < tile->height() - 1; ++y) {
            bool inked = false;
            for (int x = 1; x < tile->width() - 1; ++x) {
                // A pixel is outside if it lies in a side strip or below the last whole line. Dark
                // ink there means text that was clipped instead of wrapped.
                const bool outside = x < side || x >= tile->width() - side || y >= inkBottom;
                QVERIFY2(!(outside && dark(x, y)), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                inked = inked || dark(x, y);
            }
            // Counts the changes from a blank pixel row to an inked one: blank, ink, blank, ink
            // gives 2. This relies on a blank pixel row between two lines of text.
            bands += inked && !inBand;
            inBand = inked;
        }
        // One band of ink per line: a word too wide for the tile is not drawn as one clipped line.
        QCOMPARE(bands, static_cast<int>(lines.size()));
    }

    void listRowsCarryTheirButtons() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(3)));
        DashboardApp& app = fixture.start();
        layOut(app);
        const QList<EntryRef> rows = items(app);
        QCOMPARE(rows.size(), 3);
        // An arrow that would lead nowhere is left out: the first row has no "↑", the last no "↓",
        // and the middle one has both.
        QCOMPARE(rowButtons(rows[0]), QStringList({"Löschen", "Umbenennen", "Öffnen", "↓"}));
        QCOMPARE(rowButtons(rows[1]), QStringList({"Löschen", "Umbenennen", "Öffnen", "↑", "↓"}));
        QCOMPARE(rowButtons(rows[2]), QStringList({"Löschen", "Umbenennen", "Öffnen", "↑"}));
    }

    void singleEntryAndNoteRowsHaveNoArrows() {
        AppFixture fixture;
        // The file name is in capitals, so this also checks that the note is recognised whatever
        // the case of its path.
        fixture.writeConfig(
            tabWith(R"({"type": "file", "name": "Notiz", "path": "/x/NOTIZ.TXT"}, )" + sites(1)));
        DashboardApp& app = fixture.start();
        QCOMPARE(rowButtons(items(app)[0]), QStringList({"Löschen", "Öffnen"}));
        // The arrow follows the position alone. Being second, the entry shows "↑" although it
        // cannot pass the note above it, as noteStaysFirst checks.
        QCOMPARE(rowButtons(items(app)[1]), QStringList({"Löschen", "Umbenennen", "Öffnen", "↑"}));

        AppFixture single;
        single.writeConfig(tabWith(sites(1)));
        DashboardApp& one = single.start();
        QCOMPARE(rowButtons(items(one)[0]), QStringList({"Löschen", "Umbenennen", "Öffnen"}));
    }

    void dropHintFollowsEmptiness() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // The label's parent is what gets hidden. isHidden() asks for the explicit state, so the
        // answer does not depend on whether the window is on screen.
        QWidget* hintZone = app.linkPages().linkPage("Start")->drop_hint_label->parentWidget();
        QVERIFY(hintZone->isHidden());
        // Deleting the only entry makes the page empty, and the hint has to appear without a
        // restart.
        clickRowButton(items(app)[0], "Löschen");
        QVERIFY(!hintZone->isHidden());
        // Styled when it first shows: italic, in its grey.
        QLabel* hint = app.linkPages().linkPage("Start")->drop_hint_label;
        QVERIFY(hint->font().italic());
        QCOMPARE(hint->palette().color(QPalette::WindowText), QColor("#5B6B82"));
        QVERIFY(fixture.configOnDisk()["tabs"]["Start"].empty());
        QVERIFY(items(app).isEmpty());
    }

    void arrowButtonsMoveAndSave() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(3)));
        DashboardApp& app = fixture.start();
        // Starting from 0, 1, 2, the first row moves down to give 1, 0, 2. The last row then moves
        // up to give 1, 2, 0.
        clickRowButton(items(app)[0], "↓");
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 1", "Seite 0", "Seite 2"}));
        clickRowButton(items(app)[2], "↑");
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 1", "Seite 2", "Seite 0"}));
        // true moves to the front and false to the end: index 2 of 1, 2, 0 gives 0, 1, 2, and
        // index 0 of that gives 1, 2, 0 again.
        app.entryOperations().move_link_to_edge("Start", 2, true);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 0", "Seite 1", "Seite 2"}));
        app.entryOperations().move_link_to_edge("Start", 0, false);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 1", "Seite 2", "Seite 0"}));
    }

    void noteStaysFirst() {
        AppFixture fixture;
        // A note stored further down is brought to the front when the tab is drawn.
        fixture.writeConfig(
            tabWith(sites(2) + R"(, {"type": "file", "name": "Notiz", "path": "/x/Notiz.txt"})"));
        DashboardApp& app = fixture.start();
        // Drawing the tab changes the stored order and saves it, as the next line reads it from
        // the file.
        app.linkPages().refresh_link_tab("Start");
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Seite 0", "Seite 1"}));
        // Index 1 is "Seite 0", directly behind the note, so the click has no effect. The move to
        // the front after it puts "Seite 1" at index 1 rather than 0, because the note keeps index
        // 0.
        clickRowButton(items(app)[1], "↑");
        app.entryOperations().move_link_to_edge("Start", 2, true);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Seite 1", "Seite 0"}));
    }

    void viewModeIsStoredPerTabAndSurvivesRestart() {
        AppFixture fixture;
        // The stored mode is not a known one, so the page has to fall back to the list.
        fixture.writeConfig(tabWith(sites(9), "Unsinn"));
        DashboardApp& app = fixture.start();
        LinkTabPage* page = app.linkPages().linkPage("Start");
        QCOMPARE(page->view_mode_combo->currentText(), QStringLiteral("Liste"));
        QCOMPARE(items(app)[0]->objectName(), QStringLiteral("entry_row"));
        // Setting the text does not emit activated(), which Qt reserves for a choice by the user.
        // The test therefore emits it, after the text, so that a handler reading the box finds the
        // new mode.
        page->view_mode_combo->setCurrentText("Kleine Symbole");
        emit page->view_mode_combo->activated(1);
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["tab_view_modes"]["Start"]),
                 QStringLiteral("Kleine Symbole"));
        // The tab whose mode was not chosen gets no setting of its own.
        QVERIFY(!fixture.configOnDisk()["settings"]["tab_view_modes"].contains("Zweit"));
        QCOMPARE(items(app)[0]->objectName(), QStringLiteral("entry_tile"));
        // The second start reads the file that the first one saved, so the mode can only come from
        // there.
        DashboardApp& again = fixture.start();
        QCOMPARE(again.linkPages().linkPage("Start")->view_mode_combo->currentText(),
                 QStringLiteral("Kleine Symbole"));
        QCOMPARE(items(again)[0]->objectName(), QStringLiteral("entry_tile"));
    }

    void redrawScrollsToTop() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(60)));
        DashboardApp& app = fixture.start();
        layOut(app);
        QScrollBar* bar = app.linkPages().linkPage("Start")->canvas->verticalScrollBar();
        // The range is known only after the view has been laid out, so the test waits for it
        // before scrolling to the end.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // Moves entry 5 one place down, which redraws the list. Its new place is far from the
        // scrolled position, and the view still returns to the top.
        app.entryOperations().move_link("Start", 5, 1);
        layOut(app);
        QCOMPARE(bar->value(), 0);
    }

    void scrollbarOnlyForMoreThanTwoPixels_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("overflow"); // content height minus visible height
        QTest::addColumn<bool>("shown");
        // Both the list and the tiles are checked at 0, 1, 2 and 3 px, so the limit lies exactly
        // between 2 and 3.
        for (const QString mode : {"Liste", "Große Symbole"}) {
            QTest::addRow("%s, fits", qPrintable(mode)) << mode << 0 << false;
            QTest::addRow("%s, 1 px more", qPrintable(mode)) << mode << 1 << false;
            QTest::addRow("%s, 2 px more", qPrintable(mode)) << mode << 2 << false;
            QTest::addRow("%s, 3 px more", qPrintable(mode)) << mode << 3 << true;
        }
    }

    void scrollbarOnlyForMoreThanTwoPixels() {
        QFETCH(QString, mode);
        QFETCH(int, overflow);
        QFETCH(bool, shown);
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(8), mode));
        DashboardApp& app = fixture.start();
        LinkEntryView* canvas = app.linkPages().linkPage("Start")->canvas;
        QScrollBar* bar = canvas->verticalScrollBar();
        // Measured with far too little room: the scroll range is what lies below the view.
        canvas->setFixedHeight(60);
        layOut(app);
        QTRY_VERIFY(bar->maximum() > 0);
        // Total height is what can be scrolled plus what is visible. With 60 px visible and a
        // range of 300, the content would be 360, and the view would be set to 357 for an overflow
        // of 3.
        const int content = bar->maximum() + canvas->viewport()->height();
        canvas->setFixedHeight(content - overflow);
        layOut(app);
        // Confirms that the visible area is as high as the view. Otherwise a frame or a second
        // scrollbar would shift the overflow under test.
        QCOMPARE(canvas->viewport()->height(), content - overflow);
        // isVisibleTo() asks about the bar relative to the view, whether or not the window itself
        // is shown.
        QCOMPARE(bar->isVisibleTo(canvas), shown);
        // The wheel reaches what lies below, with or without the bar.
        QCOMPARE(bar->maximum(), std::max(0, overflow));
    }

    void addLinkThroughDialog() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            // Both fields are typed with blanks around the text, which must be gone in the saved
            // entry.
            QTest::keyClicks(dialog->findChild<QLineEdit*>("name_edit"), "  Wiki ");
            QTest::keyClicks(dialog->findChild<QLineEdit*>("path_edit"), " wiki.intern/start ");
            QTest::mouseClick(dialog->findChild<QPushButton*>("add_button"), Qt::LeftButton);
        });
        QTest::mouseClick(app.linkPages().linkPage("Start")->add_link_button, Qt::LeftButton);
        const Json added = fixture.configOnDisk()["tabs"]["Start"][1];
        // Comparing the whole object also excludes additional keys, and shows that the address is
        // stored as typed, without a scheme.
        QVERIFY(added == Json({{"type", "website"}, {"name", "Wiki"}, {"path", "wiki.intern/start"}}));
        QCOMPARE(items(app).size(), 2);
    }

    void addLinkWithEmptyPathWarns() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QTest::keyClicks(dialog->findChild<QLineEdit*>("name_edit"), "Wiki");
            // The path field is left empty. Nothing else in the test closes the dialog, so
            // add_link has to come back after the warning by itself.
            QTest::mouseClick(dialog->findChild<QPushButton*>("add_button"), Qt::LeftButton);
        });
        app.entryOperations().add_link("Start");
        QVERIFY(fixture.prompts.sawMessage("Unvollständig", "Bitte Name und Pfad eingeben."));
        QVERIFY(!QFileInfo::exists(fixture.configPath()) ||
                fixture.configOnDisk()["tabs"]["Start"].size() == 1);
    }

    void openEntry() {
        AppFixture fixture;
        QTemporaryDir files;
        QFile report(files.filePath("Bericht.pdf"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.close();
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // The double click lands in the middle of the row. The stored "seite0.de" is completed to
        // an https address before it reaches the platform.
        QTest::mouseDClick(items(app)[0], Qt::LeftButton, {}, items(app)[0]->rect().center());
        QCOMPARE(fixture.platform.openedUrls, QStringList({"https://seite0.de"}));
        // open_entry receives the entry itself, so it need not be stored in a tab. The same
        // existing file is opened once as a file and once as a program.
        app.entryOperations().open_entry(
            {{"type", "file"}, {"name", "B"}, {"path", report.fileName().toStdString()}});
        app.entryOperations().open_entry(
            {{"type", "program"}, {"name", "P"}, {"path", report.fileName().toStdString()}});
        QCOMPARE(fixture.platform.openedPaths, QStringList({report.fileName(), report.fileName()}));
        // The platform starts what is stored as a program itself.
        QCOMPARE(fixture.platform.openedAsProgram, QList<bool>({false, true}));
        const QString gone = files.filePath("weg.pdf");
        app.entryOperations().open_entry({{"type", "program"}, {"name", "W"}, {"path", gone.toStdString()}});
        QVERIFY(fixture.prompts.sawMessage("Nicht gefunden",
                                           "Die Datei bzw. das Programm wurde nicht gefunden:\n\n" + gone));
        // The missing path is noticed before the platform is asked, so the count stays at the two
        // earlier openings.
        QCOMPARE(fixture.platform.openedPaths.size(), 2);
    }

    // A launch that fails says so, with the address that was actually tried.
    void openFailureIsReported() {
        AppFixture fixture;
        QTemporaryDir files;
        QFile report(files.filePath("Bericht.pdf"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.close();
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // The fake still records what it was asked to open while reporting failure, so the address
        // in the message can be compared with the one tried.
        fixture.platform.launchSucceeds = false;
        QTest::mouseDClick(items(app)[0], Qt::LeftButton, {}, items(app)[0]->rect().center());
        QCOMPARE(fixture.platform.openedUrls, QStringList({"https://seite0.de"}));
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("error"));
        QCOMPARE(fixture.prompts.asked[0].title, QString::fromUtf8("Fehler beim Öffnen"));
        QCOMPARE(fixture.prompts.asked[0].text,
                 QStringLiteral("Die Adresse konnte nicht geöffnet werden:\n\nhttps://seite0.de"));

        // The same entry point, now for a file. Its failure arrives later than that of the
        // address, so the number of prompts is checked twice.
        app.entryOperations().open_entry(
            {{"type", "file"}, {"name", "B"}, {"path", report.fileName().toStdString()}});
        QCOMPARE(fixture.platform.openedPaths, QStringList({report.fileName()}));
        // The opener's failure is found after the call has returned, not by waiting for it.
        QCOMPARE(fixture.prompts.asked.size(), 1);
        // QTRY_COMPARE keeps the event loop turning, which gives the late failure a chance to be
        // delivered.
        QTRY_COMPARE(fixture.prompts.asked.size(), 2);
        QCOMPARE(fixture.prompts.asked[1].kind, QStringLiteral("error"));
        QCOMPARE(fixture.prompts.asked[1].title, QString::fromUtf8("Fehler beim Öffnen"));
        QCOMPARE(fixture.prompts.asked[1].text,
                 "Das Standardprogramm konnte nicht gestartet werden:\n\n" + report.fileName());
    }

    // Renaming an entry of a tab that is not shown brings that tab to the front.
    void renameSelectsItsTab() {
        AppFixture fixture;
        fixture.writeConfig(
            QStringLiteral(R"({"tabs": {"Start": [], "Zweit": [%1]}, "settings": )"
                           R"({"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})")
                .arg(sites(2))
                .toUtf8());
        DashboardApp& app = fixture.start();
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        // The answer is put in place before the call, because the rename asks for it before it
        // returns.
        fixture.prompts.answers = {QStringLiteral("Intranet")};
        app.entryOperations().rename_dashboard_entry("Zweit", 1);
        QCOMPARE(namesOnDisk(fixture, "Zweit"), QStringList({"Seite 0", "Intranet"}));
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Zweit"));
        // The active name, the page on top of the stack and the saved setting must all agree. A
        // tab that was merely highlighted would fail here.
        QCOMPARE(app.tabs().tabContentContainer()->currentWidget(), app.tabs().tabFrames().value("Zweit"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Zweit"));
    }

    // What the user is asked and told when renaming, over the main window, and what then stays.
    void renamePromptsAndRefusals_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QVariant>("answer");   // invalid: the prompt is cancelled
        QTest::addColumn<QStringList>("asked"); // kind|title|text|preset of each box shown
        QTest::addColumn<QString>("nameAfter");
        const QString prompt = QString::fromUtf8("text|Eintrag umbenennen|Neuer Name:|");
        // A name made only of blanks is offered as "Ohne Name", but cancelling leaves the two
        // stored blanks as they are.
        QTest::newRow("cancelled, nameless entry preset")
            << R"({"type": "website", "name": "  ", "path": "a.de"})" << QVariant()
            << QStringList{prompt + "Ohne Name"} << "  ";
        // The preset is the trimmed "Wiki", while the stored name keeps its blanks because the
        // blank answer is refused.
        QTest::newRow("blank answer")
            << R"({"type": "website", "name": " Wiki ", "path": "a.de"})" << QVariant("   ")
            << QStringList{prompt + "Wiki", "warning|Umbenennen|Bitte einen Namen eingeben.|"} << " Wiki ";
        // An answer is supplied although no prompt may appear. Were the note's name asked for
        // after all, both the list of boxes and the name would differ.
        QTest::newRow("the note, not even asked")
            << R"({"type": "file", "name": "Notiz", "path": "/x/notiz.TXT"})" << QVariant("Neu")
            << QStringList{"information|Umbenennen|Die feste Reiter-Notiz kann nicht umbenannt werden.|"}
            << "Notiz";
    }

    void renamePromptsAndRefusals() {
        QFETCH(QString, entry);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, asked);
        QFETCH(QString, nameAfter);
        AppFixture fixture;
        fixture.writeConfig(tabWith(entry));
        DashboardApp& app = fixture.start();
        // An invalid QVariant stands for a cancelled prompt, so no answer is set on that row.
        if (answer.isValid())
            fixture.prompts.answers = {answer};
        app.entryOperations().rename_dashboard_entry("Start", 0);
        QStringList shown;
        for (const auto& box : fixture.prompts.asked) {
            // Each box is flattened into one string, so a single comparison covers kind, title,
            // text and preset as well as the number and order of boxes.
            shown << box.kind + '|' + box.title + '|' + box.text + '|' + box.initial;
            QCOMPARE(box.parent, static_cast<const QWidget*>(app.rootWidget()));
        }
        QCOMPARE(shown, asked);
        QCOMPARE(namesOnDisk(fixture), QStringList{nameAfter});
    }

    void renameManagedFileOnDisk() {
        AppFixture fixture;
        // The file lies in the tab's own documents folder. Renaming such an entry also renames the
        // file, unlike that of a website.
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        QFile file(folder + "/Bericht.pdf");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("pdf");
        file.close();
        // This file occupies the name that the first rename asks for.
        QFile other(folder + "/Alt.pdf");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        fixture.writeConfig(tabWith(QStringLiteral(R"({"type": "file", "name": "Bericht", "path": "%1"})")
                                        .arg(folder + "/Bericht.pdf")));
        DashboardApp& app = fixture.start();
        // The answer has no extension; the file's ".pdf" is added, and "Alt.pdf" then meets the
        // existing file. The rename is refused and the source stays.
        fixture.prompts.answers = {QStringLiteral("Alt")};
        app.entryOperations().rename_dashboard_entry("Start", 0);
        QVERIFY(fixture.prompts.sawMessage("Umbenennen",
                                           "Eine Datei mit diesem Namen existiert bereits:\n\nAlt.pdf"));
        QVERIFY(QFileInfo::exists(folder + "/Bericht.pdf"));

        fixture.prompts.answers = {QStringLiteral("Jahresbericht")};
        app.entryOperations().rename_dashboard_entry("Start", 0);
        QVERIFY(!QFileInfo::exists(folder + "/Bericht.pdf"));
        QVERIFY(QFileInfo::exists(folder + "/Jahresbericht.pdf"));
        const Json entry = fixture.configOnDisk()["tabs"]["Start"][0];
        // The stored name carries the extension too, although "Jahresbericht" was typed.
        QCOMPARE(jtext(entry["name"]), QStringLiteral("Jahresbericht.pdf"));
        // Canonical paths are compared, since the temporary folder may be reached through a link
        // and so be spelled in two ways.
        QCOMPARE(QFileInfo(QString::fromStdString(entry["path"])).canonicalFilePath(),
                 QFileInfo(folder + "/Jahresbericht.pdf").canonicalFilePath());
    }

    void renameWebsiteChangesOnlyName() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // A colon and a question mark are not allowed in Windows file names. They survive here
        // because a website entry has no file to rename.
        fixture.prompts.answers = {QStringLiteral("Start: Seite?")};
        app.entryOperations().rename_dashboard_entry("Start", 0);
        QVERIFY(fixture.configOnDisk()["tabs"]["Start"][0] ==
                Json({{"type", "website"}, {"name", "Start: Seite?"}, {"path", "seite0.de"}}));
    }

    void noteSavedTwiceGivesOneEntry() {
        AppFixture fixture;
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        // An older note under another file name, with an entry of its own. Saving a note must deal
        // with that entry without touching its file.
        QFile old(folder + "/Notizen.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        fixture.writeConfig(
            tabWith(sites(1) + QStringLiteral(R"(, {"type": "file", "name": "Notizen", "path": "%1"})")
                                   .arg(folder + "/Notizen.txt")));
        DashboardApp& app = fixture.start();
        // The first round creates the note and the second one changes it. Each goes through the
        // button and a new editor.
        for (const char* text : {"Erste Fassung", "Zweite Fassung\nmit Umlaut ä"}) {
            // The pointer is captured by value, because the callback runs later, once the editor's
            // event loop has started.
            QTimer::singleShot(0, [text] {
                QWidget* editor = QApplication::activeModalWidget();
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QStringLiteral("Notiz"));
                auto* area = editor->findChild<QPlainTextEdit*>("note_text");
                area->setPlainText(QString::fromUtf8(text));
                QTest::mouseClick(editor->findChild<QPushButton*>("save_button"), Qt::LeftButton);
            });
            QTest::mouseClick(app.linkPages().linkPage("Start")->note_button, Qt::LeftButton);
        }
        const Json entries = fixture.configOnDisk()["tabs"]["Start"];
        // Two entries remain out of three candidates: "Notiz" has taken the place of "Notizen" and
        // stands first, and the second save has added nothing.
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(jtext(entries[0]["name"]), QStringLiteral("Notiz"));
        QCOMPARE(jtext(entries[1]["name"]), QStringLiteral("Seite 0"));
        QFile note(folder + "/Notiz.txt");
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(note.readAll()), QString::fromUtf8("Zweite Fassung\nmit Umlaut ä"));
        // Only the entry of the old note is gone; its file is kept.
        QVERIFY(QFileInfo::exists(folder + "/Notizen.txt"));
        QCOMPARE(rowButtons(items(app)[0]), QStringList({"Löschen", "Öffnen"}));
    }

    // Saving writes back what the note holds: no-break spaces (typed with AltGr+Space on German
    // keyboards) stay no-break spaces.
    void noteKeepsItsCharacters() {
        AppFixture fixture;
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        // QPlainTextEdit::toPlainText() turns U+00A0 into an ordinary space, so saving through it
        // would change these bytes. The final line break has to survive as well.
        const QByteArray content = QString::fromUtf8("10\u00A0€, z.\u00A0B.\nzweite Zeile\n").toUtf8();
        QFile note(folder + "/Notiz.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write(content);
        note.close();
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* editor = QApplication::activeModalWidget();
            QVERIFY(editor);
            // The text is saved without being edited, so any difference in the file would come
            // from loading or writing it.
            QTest::mouseClick(editor->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), content);
    }

    // The editor as it opens: its window, the text area with the focus, the buttons at the right.
    void noteEditorWindow() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // A fixed window size makes the centred position calculable.
        app.rootWidget()->resize(1000, 800);
        layOut(app);
        const QRect main(app.rootWidget()->mapToGlobal(QPoint(0, 0)), app.rootWidget()->size());
        // The measurements are taken inside the callback and compared after the editor has closed.
        // The start values of -1 and false make the comparisons fail if the callback never got
        // that far.
        QString title;
        QSize size, minimum;
        QPoint topLeft;
        bool modal = false, focusInText = false, textGrows = false;
        int gap = -1, rowHeight = -1, rightMargin = -1, belowText = -1;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            QTRY_VERIFY(editor->isVisible());
            title = editor->windowTitle();
            size = editor->size();
            minimum = editor->minimumSize();
            topLeft = editor->pos();
            modal = editor->isModal();
            auto* area = editor->findChild<QPlainTextEdit*>("note_text");
            // Focus arrives only when the window is active, so this waits instead of asking once.
            QTRY_VERIFY(area->hasFocus());
            focusInText = true;
            auto* save = editor->findChild<QPushButton*>("save_button");
            auto* cancel = editor->findChild<QPushButton*>("cancel_button");
            // From the right edge of the save button to the left edge of the cancel button, both
            // in the editor's coordinates because they are mapped from the button row.
            gap = cancel->mapTo(editor, QPoint(0, 0)).x() - save->mapTo(editor, QPoint(save->width(), 0)).x();
            rowHeight = save->parentWidget()->height();
            rightMargin = editor->width() - cancel->mapTo(editor, QPoint(cancel->width(), 0)).x();
            belowText = save->parentWidget()->mapTo(editor, QPoint(0, 0)).y() -
                        area->mapTo(editor, QPoint(0, area->height())).y();
            const int before = area->height();
            // The height grows from 520 to 700. All 180 px have to go to the text area, so the
            // button row keeps its height.
            editor->resize(800, 700);
            // Applies the new size at once; otherwise the text area would still report its old
            // height.
            editor->layout()->activate();
            textGrows = area->height() == before + 180;
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        QCOMPARE(title, QStringLiteral("Notiz"));
        QVERIFY(modal);
        QVERIFY(focusInText);
        QCOMPARE(size, QSize(700, 520));
        QCOMPARE(minimum, QSize(560, 420));
        // With a main window of 1000 x 800 the editor's corner lies (1000 - 700) / 2 = 150 to the
        // right and (800 - 520) / 2 = 140 below the window's corner.
        QCOMPARE(topLeft, QPoint(main.x() + (main.width() - 700) / 2, main.y() + (main.height() - 520) / 2));
        QCOMPARE(gap, 8);
        QCOMPARE(rowHeight, 46);
        QCOMPARE(rightMargin, 14);
        QCOMPARE(belowText, 12);
        QVERIFY(textGrows);
    }

    // A note that cannot be written is reported over the editor, which stays open with the text;
    // the note on disk stays as it was.
    void noteSaveFailureIsReported_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("reason"); // part of the box's text besides the path
        QTest::newRow("folder missing") << false << QString();
        // The full disk is imitated by a limit on file size, so the expected reason is the
        // system's text for a file that is too large.
        QTest::newRow("full disk") << true << QStringLiteral("Die Datei ist zu groß");
    }
    void noteSaveFailureIsReported() {
        QFETCH(bool, fullDisk);
        QFETCH(QString, reason);
#ifndef Q_OS_UNIX
        // The limit is set only on Unix. The row with the missing folder runs on every platform.
        if (fullDisk)
            QSKIP("needs a file size limit");
#endif
        AppFixture fixture;
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        if (fullDisk)
            writeFile(folder + "/Notiz.txt", "alte Notiz");
        else // a link into a folder that does not exist: nothing can be written there
            QVERIFY(QFile::link(folder + "/fehlt/Notiz.txt", folder + "/Notiz.txt"));
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        // The whole configuration is kept as text, so any change made by the failed save would
        // show in the last comparison.
        const QString before = QString::fromStdString(fixture.configOnDisk().dump());
        bool stillOpen = false;
        QString textAfter;
        QTimer::singleShot(0, [&] {
            QWidget* editor = QApplication::activeModalWidget();
            QVERIFY(editor);
            auto* area = editor->findChild<QPlainTextEdit*>("note_text");
            area->setPlainText("nicht verloren");
            // The click is wrapped so that the same action can run with or without the size limit
            // around it.
            const auto save = [editor] {
                QTest::mouseClick(editor->findChild<QPushButton*>("save_button"), Qt::LeftButton);
            };
#ifdef Q_OS_UNIX
            if (fullDisk)
                withFileSizeLimit(4, save); // the first bytes fit, the rest does not
            else
#endif
                save();
            // Read before the editor is cancelled below; the failed save must have left it open.
            stillOpen = editor->isVisible();
            textAfter = area->toPlainText();
            // After the failure the editor waits for the user, so the test has to end its event
            // loop.
            QTest::mouseClick(editor->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        QVERIFY(stillOpen);
        QCOMPARE(textAfter, QStringLiteral("nicht verloren"));
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("error"));
        QCOMPARE(fixture.prompts.asked[0].title, QStringLiteral("Speichern fehlgeschlagen"));
        QVERIFY2(fixture.prompts.asked[0].text.contains(folder + "/Notiz.txt"),
                 qPrintable(fixture.prompts.asked[0].text));
        QVERIFY2(fixture.prompts.asked[0].text.contains(reason), qPrintable(fixture.prompts.asked[0].text));
        // The old content must still be complete, which rules out emptying the note before the new
        // text has been written.
        if (fullDisk)
            QCOMPARE(readFile(folder + "/Notiz.txt"), QByteArray("alte Notiz"));
        else
            QVERIFY(!QFileInfo::exists(folder + "/fehlt/Notiz.txt"));
        // The only name left is the note itself, so no partly written file stays behind.
        // QDir::System is needed because Qt lists a link without a target only with it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Notiz.txt"});
        // No note entry was made.
        QCOMPARE(QString::fromStdString(fixture.configOnDisk().dump()), before);
    }

    void noteCancelCreatesNothing() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* editor = QApplication::activeModalWidget();
            editor->findChild<QPlainTextEdit*>("note_text")->setPlainText("verworfen");
            QTest::mouseClick(editor->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        // The text was entered but not saved, so neither the file nor an entry for it may exist.
        QVERIFY(!QFileInfo::exists(get_tab_documents_dir(fixture.folders, "Start") + "/Notiz.txt"));
        QVERIFY(!QFileInfo::exists(fixture.configPath()) ||
                fixture.configOnDisk()["tabs"]["Start"].size() == 1);
    }

    // Only "Abbrechen" and the close box throw the text away: Escape while typing keeps the editor.
    void noteEscapeKeepsTheEditorOpen() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        bool stillOpen = false;
        QString textAfter;
        QTimer::singleShot(0, [&] {
            QWidget* editor = QApplication::activeModalWidget();
            QVERIFY(editor);
            auto* area = editor->findChild<QPlainTextEdit*>("note_text");
            QTest::keyClicks(area, "halb getippt");
            // QDialog closes on Escape by default, so the editor has to intercept the key, here
            // sent to the focused text area.
            QTest::keyClick(area, Qt::Key_Escape);
            stillOpen = editor->isVisible();
            textAfter = area->toPlainText();
            // Saving afterwards shows that the editor is still working, not merely visible, and
            // ends its event loop.
            QTest::mouseClick(editor->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        QVERIFY(stillOpen);
        QCOMPARE(textAfter, QStringLiteral("halb getippt"));
        QFile note(get_tab_documents_dir(fixture.folders, "Start") + "/Notiz.txt");
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("halb getippt"));
    }

    // Names, addresses and the dashboard's name are drawn to their first 1,000 characters; the
    // configuration keeps them whole.
    void longTextsAreShownCut() {
        AppFixture fixture;
        const QString longText(5000, QLatin1Char('n'));
        // 1,000 characters plus the ellipsis, so what is shown is 1,001 characters long.
        const QString shown = QString(1000, QLatin1Char('n')) + QString::fromUtf8("…");
        const std::string stored = longText.toStdString();
        // The same long text serves as entry name, end of the address, tab name and dashboard
        // name, so one start covers all of them.
        const Json config = {{"tabs",
                              {{"Start", Json::array({{{"type", "website"},
                                                       {"name", stored},
                                                       {"path", "https://a.example/" + stored}}})},
                               {stored, Json::array()}}},
                             {"settings",
                              {{"dashboard_name_v21_migrated", true},
                               {"dashboard_name", stored},
                               {"last_active_tab", "Start"}}}};
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        DashboardApp& app = fixture.start();
        layOut(app);
        QCOMPARE(items(app)[0].name(), shown);
        // The button is looked up by the full name: only its label is cut, not the key that
        // identifies the tab.
        QCOMPARE(app.tabs().tabButtons().value(longText)->text(), shown);
        // The cut applies to the whole title. "Dashboard " takes 10 of the 1,000 characters, which
        // leaves 990 for the name.
        QCOMPARE(app.header().title_label()->text(),
                 QStringLiteral("Dashboard ") + shown.left(990) + QString::fromUtf8("…"));
        // Nothing was cut in the file.
        app.config().save_config();
        // The file has just been written from memory, so a text cut there would show up in these
        // comparisons.
        const Json disk = fixture.configOnDisk();
        QCOMPARE(jtext(disk["tabs"]["Start"][0]["name"]), longText);
        QCOMPARE(jtext(disk["tabs"]["Start"][0]["path"]), QStringLiteral("https://a.example/") + longText);
        QCOMPARE(jtext(disk["settings"]["dashboard_name"]), longText);
        QVERIFY(disk["tabs"].contains(longText.toStdString()));
    }

    // A note over 16 MiB is not opened: a box names its size, and the file stays as it is.
    void hugeNoteIsRefused() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(1)));
        const QString path = get_tab_documents_dir(fixture.folders, "Start") + "/Notiz.txt";
        QFile note(path);
        QVERIFY(note.open(QIODevice::WriteOnly));
        QVERIFY(note.write("Anfang") == 6);
        // Extends the file from 6 bytes to 200 MiB without the test having to write them.
        QVERIFY(note.resize(200LL * 1024 * 1024));
        note.close();
        // Taken before the start, so that any later write to the note would show.
        const QDateTime written = QFileInfo(path).lastModified();
        DashboardApp& app = fixture.start();
        QStringList opened;
        // No editor is expected. If one opens after all, it is recorded and cancelled, so that the
        // test fails instead of waiting forever.
        QTimer::singleShot(0, [&] {
            if (QWidget* editor = QApplication::activeModalWidget()) {
                opened << editor->objectName();
                QTest::mouseClick(editor->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
            }
        });
        app.entryOperations().open_note_editor("Start");
        QCOMPARE(opened, QStringList());
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("warning"));
        QCOMPARE(fixture.prompts.asked[0].title, QString::fromUtf8("Notiz zu groß"));
        // The size is given in units of 1,048,576 bytes with a decimal comma, so 200 MiB reads
        // "200,0 MB" and the limit "16,0 MB".
        QCOMPARE(
            fixture.prompts.asked[0].text,
            QString::fromUtf8("Die Notiz ist 200,0 MB groß; bearbeitet werden Notizen bis 16,0 MB.\n\n") +
                path + QString::fromUtf8("\n\nDie Datei bleibt unverändert."));
        QCOMPARE(QFileInfo(path).size(), 200LL * 1024 * 1024);
        QCOMPARE(QFileInfo(path).lastModified(), written);
        QCOMPARE(fixture.configOnDisk()["tabs"]["Start"].size(), std::size_t(1));
    }

    void unreadableNoteIsKeptAside() {
        AppFixture fixture;
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        QFile broken(folder + "/Notiz.txt");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 0xFF does not occur in UTF-8, so these bytes cannot be decoded as text.
        broken.write("\xff\xfe\xfa kaputt");
        broken.close();
        fixture.writeConfig(tabWith(sites(1)));
        DashboardApp& app = fixture.start();
        QTimer::singleShot(0, [] {
            QWidget* editor = QApplication::activeModalWidget();
            auto* area = editor->findChild<QPlainTextEdit*>("note_text");
            // An undecodable note opens as an empty editor. Saving from there would replace the
            // old bytes, which is why they have to be kept in another file.
            QVERIFY(area->toPlainText().isEmpty());
            area->setPlainText("neu");
            QTest::mouseClick(editor->findChild<QPushButton*>("save_button"), Qt::LeftButton);
        });
        app.entryOperations().open_note_editor("Start");
        QFile aside(folder + "/Notiz.txt.unlesbar");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The copy is compared byte by byte, so it must have been made without decoding the note.
        QCOMPARE(aside.readAll(), QByteArray("\xff\xfe\xfa kaputt"));
        QCOMPARE(jtext(fixture.configOnDisk()["tabs"]["Start"][0]["name"]), QStringLiteral("Notiz"));
    }

    void hiddenTabIsDrawnWhenShown() {
        AppFixture fixture;
        fixture.writeConfig(
            QStringLiteral(
                R"({"tabs": {"Start": [], "Zweit": [%1]}, "settings": {"dashboard_name_v21_migrated": true}})")
                .arg(sites(2))
                .toUtf8());
        DashboardApp& app = fixture.start();
        // "Zweit" is not in front. The move reaches the file at once, while the page is drawn from
        // the new order when it is shown.
        app.entryOperations().move_link("Zweit", 0, 1);
        QCOMPARE(namesOnDisk(fixture, "Zweit"), QStringList({"Seite 1", "Seite 0"}));
        QTest::mouseClick(app.tabs().tabButton("Zweit"), Qt::LeftButton);
        const QList<EntryRef> rows = items(app, "Zweit");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->name(), QStringLiteral("Seite 1"));
        // The hint must be hidden as well, although the page was not in front while its entries
        // changed.
        QVERIFY(app.linkPages().linkPage("Zweit")->drop_hint_label->parentWidget()->isHidden());
    }

    // Inside a link page the keyboard moves a visible mark from entry to entry and acts on the
    // marked one through the same paths as the mouse.
    void keyboardMovesTheMark_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        // The first arrow key only brings up the mark on entry 0; later keys move it. The traces
        // below count from there.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("marked");
        QTest::newRow("list: first press marks the first") << "Liste" << 3 << QList<int>{Qt::Key_Down} << 0;
        // Three times down gives 0, 1, 2, and up leads back to 1.
        QTest::newRow("list: down, down, up")
            << "Liste" << 3 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 1;
        // Two entries and four presses give 0, 1, 1, 1: the mark neither leaves the list nor wraps
        // round.
        QTest::newRow("list: stops at the end")
            << "Liste" << 2 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 1;
        QTest::newRow("list: end") << "Liste" << 5 << QList<int>{Qt::Key_Down, Qt::Key_End} << 4;
        QTest::newRow("tiles: right, right")
            << "Kleine Symbole" << 9 << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right} << 2;
        // Right twice gives 0 and 1; down adds a row of eight and lands on 9.
        QTest::newRow("tiles: down is a row of eight")
            << "Kleine Symbole" << 12 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 9;
        // With eight tiles in rows of six, the keys give 0, 7, 6, 5, 4. Down would lead to 4 + 6 =
        // 10, which does not exist, so the mark ends on the last tile, 7.
        QTest::newRow("tiles: down into a short row ends on the last")
            << QString::fromUtf8("Große Symbole") << 8
            << QList<int>{Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Down}
            << 7;
        // The mark is on 1, and there is no row above it, so it does not jump to 0.
        QTest::newRow("tiles: up from the first row stays")
            << QString::fromUtf8("Große Symbole") << 8 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}
            << 1;
    }
    void keyboardMovesTheMark() {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QList<int>, keys);
        QFETCH(int, marked);
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(count), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        view->setFocus();
        // Key presses depend on the focus, which arrives only with an active window.
        QTRY_VERIFY(view->hasFocus());
        // No mark before the keyboard is used.
        QVERIFY(!view->focusMarkShown());
        QCOMPARE(markInk(items(app)[0]), 0);
        for (int key : keys)
            QTest::keyClick(view, Qt::Key(key));
        QVERIFY(view->focusMarkShown());
        // The row number is checked first and the drawing after it, so a mark that is right in
        // memory but painted elsewhere is noticed too.
        QCOMPARE(view->focusRow(), marked);
        // The mark is drawn on that entry only.
        for (const EntryRef& entry : items(app))
            QVERIFY2((markInk(entry) > 0) == (entry.index() == marked), qPrintable(entry.name()));
        // A mouse click hides it; nothing else changes.
        QTest::mouseClick(items(app)[0], Qt::LeftButton, {}, items(app)[0]->rect().topLeft() + QPoint(4, 4));
        QVERIFY(!view->focusMarkShown());
        for (const EntryRef& entry : items(app))
            QCOMPARE(markInk(entry), 0);
        // Neither the keys nor the click in the entry's corner may have set off an action that
        // asks something.
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    void keyboardActsOnTheMarkedEntry() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(4)));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        view->setFocus();
        // The first press marks entry 0 and the second entry 1.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->focusRow(), 1);

        // Return opens as a double click does.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(fixture.platform.openedUrls, QStringList({"https://seite1.de"}));

        // Ctrl+Down and Ctrl+Up move the entry, saved at once; the mark goes with it.
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        // "Seite 1" moves from index 1 to 2, and the mark follows the entry instead of staying on
        // row 1.
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 0", "Seite 2", "Seite 1", "Seite 3"}));
        QCOMPARE(view->focusRow(), 2);
        QVERIFY(view->focusMarkShown());
        // Twice up takes it from index 2 through 1 to 0.
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 1", "Seite 0", "Seite 2", "Seite 3"}));
        QCOMPARE(view->focusRow(), 0);
        // Nothing before the first.
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Seite 1", "Seite 0", "Seite 2", "Seite 3"}));

        // F2 renames through the usual prompt.
        fixture.prompts.answers = {QStringLiteral("Intranet")};
        // The mark is on index 0, so "Seite 1" becomes "Intranet".
        QTest::keyClick(view, Qt::Key_F2);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Intranet", "Seite 0", "Seite 2", "Seite 3"}));

        // Delete removes the entry at once, without a question, as the button does.
        const int asked = static_cast<int>(fixture.prompts.asked.size());
        // The mark moves from 0 to 1, which is "Seite 0", the entry that the delete key then
        // removes.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Intranet", "Seite 2", "Seite 3"}));
        // The count is compared with the one taken before, because the rename has already left a
        // prompt in the list.
        QCOMPARE(static_cast<int>(fixture.prompts.asked.size()), asked);
        // The mark stays in its place, now on the entry that followed.
        QCOMPARE(view->focusRow(), 1);
        QCOMPARE(items(app)[1]->name(), QStringLiteral("Seite 2"));
    }

    void keyboardLeavesTheNoteAlone() {
        AppFixture fixture;
        fixture.writeConfig(
            tabWith(R"({"type": "file", "name": "Notiz", "path": "/x/NOTIZ.TXT"}, )" + sites(2)));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->focusRow(), 0);
        // Unlike rename_dashboard_entry, which shows an information box for the note, the key does
        // nothing at all. Moving the note down has no effect either.
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        QVERIFY(fixture.prompts.asked.isEmpty());
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Seite 0", "Seite 1"}));
        // Nor can another entry be moved in front of it.
        QTest::keyClick(view, Qt::Key_Down);
        // "Seite 0" is at index 1, so moving it up would make it first.
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(namesOnDisk(fixture), QStringList({"Notiz", "Seite 0", "Seite 1"}));
    }

    void showEntryInTabSelectsScrollsAndMarks() {
        AppFixture fixture;
        fixture.writeConfig(
            QStringLiteral(
                R"({"tabs": {"Start": [%1], "Zweit": [%2]}, "settings": {"dashboard_name_v21_migrated": true}})")
                .arg(sites(1), sites(60))
                .toUtf8());
        DashboardApp& app = fixture.start();
        layOut(app);
        // Entry 50 of 60 is outside the first screenful, so the view has to scroll to show it.
        app.linkPages().showEntryInTab("Zweit", 50);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Zweit"));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Zweit"));
        // The page has only now come to the front, so its geometry has to settle before positions
        // are read.
        layOut(app);
        const EntryRef entry = items(app, "Zweit")[50];
        LinkEntryView* view = app.linkPages().linkPage("Zweit")->canvas;
        QVERIFY(view->verticalScrollBar()->value() > 0);
        // The entry has to be visible as a whole, not just touch the edge of the view.
        QVERIFY(view->viewport()->rect().contains(entry->rect()));
        // markedRow is separate from the keyboard's focusRow: it goes back to -1 by itself, but is
        // drawn in the same colour, so markInk finds it.
        QCOMPARE(view->markedRow(), 50);
        QVERIFY(markInk(entry) > 0);
        // For a moment only.
        QTRY_COMPARE_WITH_TIMEOUT(view->markedRow(), -1, 3000);
        QCOMPARE(markInk(entry), 0);
        // Gone tabs and entries are ignored.
        app.linkPages().showEntryInTab("Weg", 0);
        app.linkPages().showEntryInTab("Zweit", 500);
        // Neither the unknown tab nor index 500 of 60 entries may change which tab is in front.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Zweit"));
    }

    // However many favicons arrive, their tab is re-drawn at most once per 100 ms, the last
    // arrival is drawn too, and each such re-draw scrolls to the top. The rule is checked against
    // the time that passed, so a slow build (fewer arrivals, slower re-draws) cannot break it.
    void arrivingIconsRedrawAtMostEveryHundredMs() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(60)));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        QScrollBar* bar = view->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The view's counter may already be above zero after the start, so only the difference is
        // used.
        const int before = view->resets();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> redraws;
        // Records when each re-draw took place, measured on the same clock as the arrivals.
        connect(app.linkPages().linkPage("Start")->entries_model, &QAbstractItemModel::modelReset, view,
                [&] { redraws << clock.elapsed(); });
        int arrived = 0;
        qint64 lastArrival = 0;
        // Runs for at least 600 ms and at least 60 arrivals, so there is time for several re-draws
        // and every site gets an icon even if the build is slow.
        while (clock.elapsed() < 600 || arrived < 60) {
            lastArrival = clock.elapsed();
            emit app.favicons().iconReady(QStringLiteral("https://seite%1.de").arg(arrived % 60), 24,
                                          QStringLiteral("Start"));
            ++arrived;
            QTest::qWait(5);
        }
        // Waits until a re-draw has happened at or after the last arrival; without it the last
        // icon would stay undrawn.
        QTRY_VERIFY(!redraws.isEmpty() && redraws.last() >= lastArrival);
        // Longer than the 100 ms interval, so a surplus re-draw still pending would be recorded
        // before the counts are compared.
        QTest::qWait(150);
        QCOMPARE(view->resets() - before, static_cast<int>(redraws.size()));
        // The first arrival is drawn at once, the last one after the arrivals ended.
        QVERIFY2(redraws.size() >= 2, QByteArray::number(redraws.size()));
        // n re-draws, each starting at least 100 ms after the one before (less a coarse timer's
        // 5 %), need (n - 1) * 95 ms between the first arrival and the end of the last re-draw.
        const qint64 allowed = redraws.last() / 95 + 1;
        QVERIFY2(redraws.size() <= allowed, qPrintable(QStringLiteral("%1 re-draws for %2 arrivals in %3 ms")
                                                           .arg(redraws.size())
                                                           .arg(arrived)
                                                           .arg(redraws.last())));
        // The bar was at its end before the icons came, so a re-draw must have moved it back.
        QCOMPARE(bar->value(), 0);
    }

    void contextMenuOfTile() {
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(3), "Kleine Symbole"));
        DashboardApp& app = fixture.start();
        layOut(app);
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // Separators are noted as "-", so the grouping of the actions is compared together
            // with their order.
            for (QAction* action : menu->actions())
                shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // The menu blocks the sendEvent call below until it is closed.
            menu->close();
        });
        // The middle one of three tiles has a neighbour on both sides, so moving makes sense in
        // either direction.
        EntryRef tile = items(app)[1];
        const QPoint at = tile->rect().topLeft() + QPoint(5, 5);
        // The event is built by hand with both the local and the screen position, as a right click
        // would supply them.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tile->mapToGlobal(at));
        QApplication::sendEvent(tile, &event);
        QCOMPARE(shown, QStringList({"Öffnen", "-", "Umbenennen", "-", "Nach vorne", "Ganz nach vorne",
                                     "Nach hinten", "Ganz nach hinten", "-", "Löschen"}));
    }

    // The menu key (and Shift+F10) opens the menu of the keyboard's entry beside it, not of the
    // one under the mouse; its "Löschen" removes that entry.
    void keyboardMenuActsOnTheFocusedEntry_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << "Liste";
        QTest::newRow("small icons") << "Kleine Symbole";
    }
    void keyboardMenuActsOnTheFocusedEntry() {
        QFETCH(QString, mode);
        AppFixture fixture;
        fixture.writeConfig(tabWith(sites(4), mode));
        DashboardApp& app = fixture.start();
        layOut(app);
        LinkEntryView* view = app.linkPages().linkPage("Start")->canvas;
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // The first key may only bring up the mark, as the arrows do. End then moves it to the
        // last of the four entries.
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->focusRow(), 3);
        // The mouse rests on the first entry.
        const EntryRef under = items(app)[0];
        QTest::mouseMove(under, under->rect().center());

        QPoint menuAt;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // The position is read while the menu is open, for the comparison after it has closed.
            menuAt = menu->pos();
            for (QAction* action : menu->actions()) {
                // The action is found by its text. If it were missing, nothing would be removed
                // and the comparison of names below would fail.
                if (action->text() == QString::fromUtf8("Löschen"))
                    action->trigger();
            }
            menu->close();
        });
        // Noted before the menu opens, because the entry no longer exists once its deletion has
        // run.
        const QRect focused = items(app)[3]->rect();
        const QRect focusedOnScreen(items(app)[3]->mapToGlobal(focused.topLeft()), focused.size());
        // As the window system sends it for the key: at the mouse position.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, under->rect().center(),
                                under->mapToGlobal(under->rect().center()));
        QApplication::sendEvent(under, &event);
        // "Seite 3" is gone, not "Seite 0" under the mouse, although the event was sent to the
        // first entry with its position.
        QTRY_COMPARE(namesOnDisk(fixture), QStringList({"Seite 0", "Seite 1", "Seite 2"}));
        // The rectangle is extended by 2 px at the bottom, so a menu that opens at the entry's
        // lower edge still counts as beside it.
        QVERIFY2(focusedOnScreen.adjusted(0, 0, 0, 2).contains(menuAt),
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menuAt.x()).arg(menuAt.y())));
        QVERIFY(fixture.prompts.asked.isEmpty());
    }
};

// Real widgets, painting and focus need a full QApplication, which this macro creates.
QTEST_MAIN(LinkPageTest)
#include "test_link_page.moc"
