// SPDX-License-Identifier: MIT
// Files and links dropped on the real main window, the Windows queue road and the file dialog.
#include "app/entry_drops.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "core/user_folders.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace {

// Builds a configuration with two empty tabs and selects the one that opens first. last is
// inserted into the JSON without escaping, so it must not contain quotes or backslashes. It may
// name a tab outside "tabs", as the webcam test does.
QByteArray twoTabs(const char* last = "Start") {
    return QStringLiteral(
               R"({"tabs": {"Start": [], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "%1"}})")
        .arg(QString::fromUtf8(last))
        .toUtf8();
}

// Creates missing folders along the way and returns the full path, or an empty string if the file
// cannot be opened. The file is closed on return, so callers can drop or read it at once.
QString makeFile(const QString& folder, const QString& name, const QByteArray& content = "inhalt") {
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

// A drag that enters the window and is dropped in the middle of it.
void dropOn(DashboardApp& app, QMimeData* data) {
    // The middle of the root widget is used for both events, so they hit the same spot of the
    // window.
    const QPoint at = app.rootWidget()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.rootWidget(), &enter);
    // A real drag delivers a drop only after its entry was accepted, so this is checked before the
    // drop event is sent.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.rootWidget(), &drop);
    QVERIFY(drop.isAccepted());
    // The drop is handled right after the event.
    QApplication::processEvents();
    // The events only borrow the data, so it is freed here. Callers must pass a fresh object from
    // filesData or textData for each drop and not use it afterwards.
    delete data;
}

// Delivers paths as file URLs, the way a file manager does. fromLocalFile takes care of blanks,
// braces and percent signs in the names. dropOn deletes the returned object.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A null string leaves its format out entirely, which differs from an empty text. A row with null
// text therefore produces a drop that offers HTML only.
QMimeData* textData(const QString& text, const QString& html = {}) {
    auto* data = new QMimeData;
    if (!text.isNull())
        data->setText(text);
    if (!html.isNull())
        data->setHtml(html);
    return data;
}

// Reads the saved configuration and not the state in memory, so a test also proves that the drop
// was written. Without a saved object the result is an empty array; a tab missing from it makes
// at() throw.
Json entriesOnDisk(const AppFixture& fixture, const char* tab) {
    const Json disk = fixture.configOnDisk();
    return disk.is_object() ? disk.at("tabs").at(tab) : Json::array();
}

// An entry without a name yields an empty string and keeps its place, so positions in the result
// match those in entries.
QStringList names(const Json& entries) {
    QStringList result;
    for (const Json& entry : entries)
        result << QString::fromStdString(entry.value("name", std::string()));
    return result;
}

} // namespace

// Runs complete drops against a started application and judges them by the saved configuration,
// the copied files and the prompts shown. Each test has its own AppFixture; platform and
// configuration are set before start(). Drops are handled right after the event by default. With
// platform.windows set, dropped files go through a queue that a repeating poll empties, so those
// tests wait with QTRY macros, while dropped text is still handled directly.
class DropsTest : public QObject {
    Q_OBJECT
private slots:
    void filesAreCopiedUnderFreeNames() {
        AppFixture fixture;
        QTemporaryDir outside;
        const QString report = makeFile(outside.path() + "/mit Leerzeichen", "Bericht.pdf", "pdf-daten");
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // The same file is dropped three times. The first copy keeps its name, and the later ones
        // find it taken and get (2) and (3), so no copy overwrites an earlier one.
        for (int i = 0; i < 3; ++i)
            dropOn(app, filesData({report}));
        const Json entries = entriesOnDisk(fixture, "Start");
        QCOMPARE(names(entries), QStringList({"Bericht.pdf", "Bericht (2).pdf", "Bericht (3).pdf"}));
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        for (const char* name : {"Bericht.pdf", "Bericht (2).pdf", "Bericht (3).pdf"}) {
            QFile copy(folder + "/" + QString::fromUtf8(name));
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(name));
            // A new name alone would not prove a copy; the content shows that all three files are
            // complete.
            QCOMPARE(copy.readAll(), QByteArray("pdf-daten"));
        }
        // The second entry must point to its own copy in the tab's folder, neither to the first
        // copy nor to the original outside.
        QCOMPARE(QString::fromStdString(entries[1]["path"]),
                 QFileInfo(folder + "/Bericht (2).pdf").canonicalFilePath());
        QCOMPARE(jtext(entries[0]["type"]), QStringLiteral("file"));
        // The tab shows them.
        QCOMPARE(app.linkPages().linkPage("Start")->canvas->count(), 3);
    }

    // Names with braces, quotes, backslashes and blanks reach the tab exactly as the file manager
    // gave them; in one gesture no name spoils the others.
    void anyFileNameSurvivesTheDrop_data() {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("opening brace") << QStringList{"Bericht {Entwurf.pdf"};
        QTest::newRow("closing brace") << QStringList{"a}b.txt"};
        QTest::newRow("whole name in braces") << QStringList{"{Plan}.pdf"};
        QTest::newRow("backslash and quote") << QStringList{"x\\y \"z\".txt"};
        QTest::newRow("one gesture of several")
            << QStringList{"Bericht {Entwurf.pdf", "Plan 2024.xlsx", "a}b.txt", "ende\\"};
    }
    void anyFileNameSurvivesTheDrop() {
        QFETCH(QStringList, files);
        AppFixture fixture;
        QTemporaryDir outside;
        QStringList paths;
        // The folder name contains braces and blanks as well, so the complete path is tested. Each
        // file holds its own name as content, which reveals a mix-up between the files of one
        // gesture.
        for (const QString& name : files)
            paths << makeFile(outside.path() + "/mit {Klammer} Ordner", name, name.toUtf8());
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        dropOn(app, filesData(paths));
        const Json entries = entriesOnDisk(fixture, "Start");
        // Compares the names in order: a name split into pieces would show as additional entries,
        // and a swallowed one as a missing entry.
        QCOMPARE(names(entries), files);
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(jtext(entries[i]["type"]), QStringLiteral("file"));
            QCOMPARE(jtext(entries[i]["path"]), QFileInfo(folder + "/" + files[i]).canonicalFilePath());
            QFile copy(folder + "/" + files[i]);
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(files[i]));
            QCOMPARE(copy.readAll(), files[i].toUtf8());
        }
        // No prompt may have appeared, neither a question nor a warning about one of the names.
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    // A file URI dropped as text names a file: it is copied like a dropped file, never saved as
    // the website "https://file:///...".
    void fileUriTextIsImported_data() {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("one file, escaped blank") << QStringList{"Mein Bericht.pdf"};
        QTest::newRow("address list of two files") << QStringList{"a.txt", "Grüße.txt"};
    }
    void fileUriTextIsImported() {
        QFETCH(QStringList, files);
        AppFixture fixture;
        QTemporaryDir outside;
        QStringList uris;
        // Full encoding turns blanks into %20 and the letters of "Grüße" into percent escapes, so
        // the import has to decode them to find the files.
        for (const QString& name : files)
            uris << QUrl::fromLocalFile(makeFile(outside.path(), name)).toString(QUrl::FullyEncoded);
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // Several URIs are joined with \r\n, the line end of an address list; a single one stays
        // without a line break. The data carries plain text only, no URLs.
        dropOn(app, textData(uris.join("\r\n")));
        const Json entries = entriesOnDisk(fixture, "Start");
        QCOMPARE(names(entries), files);
        const QString folder = get_tab_documents_dir(fixture.folders, "Start");
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(jtext(entries[i]["type"]), QStringLiteral("file"));
            QCOMPARE(jtext(entries[i]["path"]), QFileInfo(folder + "/" + files[i]).canonicalFilePath());
        }
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    void oneGestureOfMixedItems() {
        AppFixture fixture;
        QTemporaryDir outside;
        const QString setup = makeFile(outside.path(), "SETUP.EXE");
        const QString folder = outside.path() + "/Ablage";
        QDir().mkpath(folder);
        // This path is never created. It stands for a file that disappeared before the drop and
        // must be left out without spoiling the other two.
        const QString gone = outside.path() + "/weg.pdf";
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // Taken after the start, so that only saves caused by the drop are counted.
        const int saves = app.config().saveCount();
        dropOn(app, filesData({setup, folder, gone}));
        // One gesture, one save (the selection of the tab included).
        QCOMPARE(app.config().saveCount() - saves, 1);
        const Json entries = entriesOnDisk(fixture, "Start");
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(jtext(entries[0]["type"]), QStringLiteral("program"));
        // The name of an imported file keeps its suffix and capitals, unlike
        // build_entry_from_drop, which would call it "SETUP".
        QCOMPARE(jtext(entries[0]["name"]), QStringLiteral("SETUP.EXE"));
        // A folder becomes an entry in place, named after it.
        QCOMPARE(jtext(entries[1]["name"]), QStringLiteral("Ablage"));
        // Both sides are resolved before comparing, so a different spelling of the same folder
        // does not matter.
        QCOMPARE(QFileInfo(jtext(entries[1]["path"])).canonicalFilePath(),
                 QFileInfo(folder).canonicalFilePath());
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    void linksBecomeWebsites_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare address") << "example.com/page" << QString() << "https://example.com/page"
                                      << "example.com";
        QTest::newRow("braces") << "{https://www.beispiel.de/a}" << QString() << "https://www.beispiel.de/a"
                                << "beispiel.de";
        QTest::newRow("uri list") << "# kommentar\nhttps://intranet.local/start\n"
                                  << QString() << "https://intranet.local/start"
                                  << "intranet.local";
        // Only HTML is offered here and the text is null, so the address has to come from the
        // href.
        QTest::newRow("html anchor") << QString() << "  <a href=\"https://wiki.example.org/Seite\">Wiki</a>  "
                                     << "https://wiki.example.org/Seite"
                                     << "wiki.example.org";
    }
    void linksBecomeWebsites() {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(QString, path);
        QFETCH(QString, name);
        AppFixture fixture;
        // The second tab is the active one. An entry that always went to the first tab would be
        // noticed, and so would a drop that changed the selection, which the last check covers.
        fixture.writeConfig(twoTabs("Zweit"));
        DashboardApp& app = fixture.start();
        dropOn(app, textData(text, html));
        const Json entries = entriesOnDisk(fixture, "Zweit");
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(jtext(entries[0]["type"]), QStringLiteral("website"));
        QCOMPARE(jtext(entries[0]["path"]), path);
        QCOMPARE(jtext(entries[0]["name"]), name);
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Zweit"));
    }

    void unrecognisedTextWarns() {
        AppFixture fixture;
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        dropOn(app, textData("hallo welt"));
        QVERIFY(fixture.prompts.sawMessage(
            "Drag & Drop", "Die Datei wurde erkannt, konnte aber nicht als Verknüpfung übernommen werden."));
        // Text that gives no entry may leave the configuration unwritten, so a missing file is
        // accepted too. The existence check comes first because the tab is only read when there is
        // something to read.
        QVERIFY(!QFileInfo::exists(fixture.configPath()) || entriesOnDisk(fixture, "Start").empty());
    }

    void windowsFilesTakeTheQueue() {
        AppFixture fixture;
        // Selects the Windows road through the application's platform object, so the queue is
        // tested on other systems as well.
        fixture.platform.windows = true;
        QTemporaryDir outside;
        const QString a = makeFile(outside.path(), "a.txt");
        const QString b = makeFile(outside.path(), "b.txt");
        fixture.writeConfig(twoTabs("Zweit"));
        DashboardApp& app = fixture.start();
        // The capture spans both the drop and the waiting, because one log line is written when
        // the gesture is queued and the other only when the poll takes it.
        const QByteArray output = captureStdout([&] {
            // Three paths are queued but two entries are expected. The queue road skips the
            // folder, while the direct road in oneGestureOfMixedItems adds one in place.
            dropOn(app, filesData({a, b, outside.path()}));
            // Queued, then taken by the poll within 100 ms.
            QTRY_COMPARE_WITH_TIMEOUT(names(entriesOnDisk(fixture, "Zweit")), QStringList({"a.txt", "b.txt"}),
                                      2000);
        });
        // The gesture is logged as it is queued, every path on its own line, then as it is taken.
        const QString log = QString::fromUtf8(output);
        const QString queued =
            QStringLiteral("Native Drop: 3 Datei(en)\n  DROP: '%1'\n  DROP: '%2'\n  DROP: '%3'\n")
                .arg(a, b, outside.path());
        QVERIFY2(log.contains(queued), qPrintable(log));
        // The second indexOf gives -1 if the line is missing. The comparison then fails too, so
        // this covers both presence and order.
        QVERIFY2(log.indexOf(queued) < log.indexOf("Drop-Queue verarbeitet: 3 Datei(en)\n"), qPrintable(log));
        QVERIFY(app.drops().queueEmpty());
        QVERIFY(fixture.prompts.asked.isEmpty());
        // A gesture of only a folder adds nothing and says so.
        app.drops().enqueue({outside.path()});
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.prompts.sawMessage("Drag & Drop", "Die abgelegte Datei konnte nicht übernommen werden."),
            2000);
    }

    // A gesture whose handling fails is reported; the gestures behind it stay queued for the next
    // turn and the program goes on.
    void windowsQueueFailureKeepsTheRest() {
        AppFixture fixture;
        fixture.platform.windows = true;
        QTemporaryDir outside;
        const QString a = makeFile(outside.path(), "a.txt");
        const QString b = makeFile(outside.path(), "b.txt");
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // A save that breaks off with an exception, as a failing library call would.
        app.config().setBeforeWrite([] { throw std::runtime_error("Schreiben abgebrochen"); });
        // Two separate calls make two gestures. A single call with both paths would be handled as
        // a whole and could not show what stays behind after a failure.
        app.drops().enqueue({a});
        app.drops().enqueue({b});
        // The poll is called directly. No event loop runs between the enqueue calls and this one,
        // so the timer cannot take a gesture first, and exactly one turn is observed.
        const QByteArray output = captureStdout([&] { app.drops().poll_drop_queue(); });
        QVERIFY2(output.contains("Drop-Queue verarbeitet: 1 Datei(en)\n"), output.constData());
        QVERIFY2(output.contains("Drop-Queue Fehler: "), output.constData());
        // Exactly one gesture was taken: the turn ended with the failure, and b is still waiting,
        // as the next line confirms.
        QCOMPARE(output.count("Drop-Queue verarbeitet:"), 1);
        QVERIFY(!app.drops().queueEmpty());
        // Removes the failing hook. From here on the regular poll can save, and it must pick up
        // the remaining gesture by itself.
        app.config().setBeforeWrite({});
        QTRY_VERIFY_WITH_TIMEOUT(app.drops().queueEmpty(), 2000);
        // Asks only for b.txt, leaving open whether a.txt, whose save was broken off, is listed as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(names(entriesOnDisk(fixture, "Start")).contains("b.txt"), 2000);
    }

    void windowsDropWhileWebcamTabIsShownGoesToFirstTab() {
        AppFixture fixture;
        fixture.platform.windows = true;
        QTemporaryDir outside;
        const QString a = makeFile(outside.path(), "c.txt");
        fixture.writeConfig(twoTabs("📷 Webcams"));
        DashboardApp& app = fixture.start();
        // Confirms the starting point. Without the webcam tab in front, the rest of the test would
        // pass without proving anything.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QString::fromUtf8("📷 Webcams"));
        app.drops().enqueue({a});
        QTRY_COMPARE_WITH_TIMEOUT(names(entriesOnDisk(fixture, "Start")), QStringList({"c.txt"}), 2000);
        // The view changes to the tab that received the file, so the user sees where it went.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
    }

    void windowsTextIsBrowserDrop() {
        AppFixture fixture;
        fixture.platform.windows = true;
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        dropOn(app, textData("https://example.com/x"));
        // Read without waiting: text does not take the queue, so the entry is already saved when
        // dropOn returns.
        QCOMPARE(jtext(entriesOnDisk(fixture, "Start")[0]["path"]), QStringLiteral("https://example.com/x"));
        // Text without an address is ignored silently.
        dropOn(app, textData("kein link"));
        QCOMPARE(entriesOnDisk(fixture, "Start").size(), size_t(1));
        QVERIFY(fixture.prompts.asked.isEmpty());
    }

    // On Windows a file URI that arrives as text is passed over without a prompt. It must not be
    // saved as a website either.
    void windowsFileUriTextIsNoWebsite() {
        AppFixture fixture;
        fixture.platform.windows = true;
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        dropOn(app, textData("file:///C:/Daten/Bericht%202024.pdf"));
        QVERIFY(fixture.prompts.asked.isEmpty());
        // Compares the text form of the array, so a failure shows the unwanted entries and not
        // just their number.
        QCOMPARE(jtext(entriesOnDisk(fixture, "Start")), QStringLiteral("[]"));
    }

    void cancelledCopyLeavesNothing() {
        AppFixture fixture;
        QTemporaryDir outside;
        // 8 << 20 is 8,388,608 bytes. The copy needs enough work for the cancel to arrive before
        // it is finished.
        const QString big = makeFile(outside.path(), "Gross.bin", QByteArray(8 << 20, 'g'));
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // With no delay the progress dialog appears at once; otherwise a quick copy could end
        // before it is ever shown.
        app.drops().setCopyProgressDelayMs(0);
        bool dialogSeen = false;
        // The progress dialog appears at once; the user cancels it.
        QTimer::singleShot(0, [&] {
            // Looks the dialog up by its object name. The result is recorded in dialogSeen and
            // checked after the import, so a dialog that never appeared fails the test instead of
            // passing unnoticed.
            auto* progress = app.rootWidget()->findChild<QProgressDialog*>("copy_progress");
            dialogSeen = progress != nullptr;
            if (progress)
                progress->cancel();
        });
        // Sets the answer of the file selection in advance. The timer above is also set before the
        // import starts, because the call does not return until the copy has ended.
        fixture.prompts.answers = {QStringList({big})};
        app.drops().add_files_via_dialog("Start");
        QVERIFY(dialogSeen);
        const QDir folder(get_tab_documents_dir(fixture.folders, "Start"));
        // Hidden files are listed too, so a partial copy left under a hidden name would also be
        // found.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFileInfo::exists(fixture.configPath()) || entriesOnDisk(fixture, "Start").empty());
    }

    void fileDialogImportsChosenFiles() {
        AppFixture fixture;
        QTemporaryDir outside;
        const QString a = makeFile(outside.path(), "Plan.pdf");
        fixture.writeConfig(twoTabs());
        DashboardApp& app = fixture.start();
        // The second chosen path does not exist. It must be skipped while Plan.pdf is still
        // imported.
        fixture.prompts.answers = {QStringList({a, outside.path() + "/fehlt.pdf"})};
        // Clicks the real button of the tab, which also checks its connection to the dialog. The
        // cancelled run further down calls the function directly.
        QTest::mouseClick(app.linkPages().linkPage("Start")->add_files_button, Qt::LeftButton);
        QCOMPARE(fixture.prompts.asked.first().title, QStringLiteral("Dateien oder Programme auswählen"));
        QCOMPARE(fixture.prompts.asked.first().text,
                 QStringLiteral(
                     "PDF-Dateien (*.pdf);;Programme (*.exe *.bat *.cmd *.com *.msi *.app *.sh *.command);;"
                     "Alle Dateien (*.*)"));
        QCOMPARE(names(entriesOnDisk(fixture, "Start")), QStringList({"Plan.pdf"}));
        // Cancelling saves nothing.
        QFile file(fixture.configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Keeps the exact bytes from before the cancelled dialog. The file is closed afterwards
        // because the same QFile object is opened again for the second reading.
        const QByteArray saved = file.readAll();
        file.close();
        // An empty list is the answer of a cancelled dialog.
        fixture.prompts.answers = {QStringList()};
        app.drops().add_files_via_dialog("Start");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
    }
};

// Unlike the parsing and queue tests, these need a full QApplication, because they work with real
// widgets.
QTEST_MAIN(DropsTest)
#include "test_drops.moc"
