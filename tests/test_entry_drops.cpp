// SPDX-License-Identifier: MIT
// EntryDrops on its own: what each gesture saves and which re-draws it asks for.
#include "app/config_document.h"
#include "app/entry_drops.h"
#include "app/operation_gate.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "core/user_folders.h"
#include "support/fake_platform.h"
#include "support/files.h"
#include "support/scripted_prompts.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace {

// Both tabs start empty and "Start" is the last active one, so added names and a switch to "Zweit"
// both show up in the file.
const QByteArray kConfig =
    R"({"tabs": {"Start": [], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})";

// The helper with a document on a temporary data folder; every announced tab is written down with
// the entry names the file held at that moment.
struct Setup {
    // Members are built from top to bottom: the folders need the directory's path, and the two
    // pointers are filled in the constructor once everything they are given exists. Destruction
    // runs in reverse, so the drops go before the document, and both before the window, the gate
    // and the directory.
    QTemporaryDir dir;
    UserFolders folders = UserFolders::under(dir.filePath("daten"));
    FakePlatform platform;
    ScriptedPrompts prompts;
    MemoryCredentialStore credentials;
    QWidget window;
    OperationGate operations;
    std::unique_ptr<ConfigDocument> document;
    std::unique_ptr<EntryDrops> drops;
    // The tab the helper is told is on show; it is handed over through a callback, not as a fixed
    // value.
    std::optional<QString> active;
    QStringList added; // "tab: names on disk"
    QStringList redrawn;

    explicit Setup(std::optional<QString> shown) : active(std::move(shown)) {
        platform.home = dir.path();
        // The file has to be in place before a document is created on its path.
        writeFile(folders.configFile, kConfig);
        document = std::make_unique<ConfigDocument>(folders.configFile, credentials, false, prompts, &window,
                                                    operations);
        drops = std::make_unique<EntryDrops>(&window, *document, prompts, platform, folders, operations,
                                             [this] { return active; });
        // The slot runs inside the emit and reads the file right there, so a tab announced before
        // its save would be recorded without the new names. Two files dropped on "Zweit" give
        // "Zweit: a.txt,b.txt / Zweit", the last part being the active tab on disk.
        QObject::connect(drops.get(), &EntryDrops::entriesAdded, [this](const QString& tab) {
            added << tab + ": " + namesOnDisk(tab).join(",") + " / " + lastActiveOnDisk();
        });
        QObject::connect(drops.get(), &EntryDrops::tabRedrawDue,
                         [this](const QString& tab) { redrawn << tab; });
    }

    Json onDisk() const { return Json::parse(readFile(folders.configFile).toStdString()); }
    QStringList namesOnDisk(const QString& tab) const {
        // The parsed document is kept in a local variable, because the loop walks a part of it and
        // a temporary would be gone before the first pass.
        const Json disk = onDisk();
        QStringList names;
        for (const Json& entry : disk["tabs"][tab.toStdString()])
            names << QString::fromStdString(entry.value("name", std::string()));
        return names;
    }
    QString lastActiveOnDisk() const {
        return QString::fromStdString(onDisk()["settings"].value("last_active_tab", std::string()));
    }
    QString makeFile(const QString& name) {
        const QString path = dir.filePath("quelle/" + name);
        writeFile(path, "inhalt");
        return path;
    }
};

// The caller owns the data. The tests pass it as a temporary that lives only until the drop call
// returns.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> textData(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

enum class Gesture { FilesDropped, LinkDropped, UnknownTextDropped, Queued, DialogChosen, DialogCancelled };

} // namespace

// Needed so that the enum can travel through a test data column; the macro has to stand outside
// the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(Gesture)

class EntryDropsTest : public QObject {
    Q_OBJECT
private slots:
    // "added" holds the announcements made during the gesture, "redrawn" the tabs asked for
    // afterwards, "saves" the document's save count and "warned" whether a prompt titled "Drag &
    // Drop" appeared.
    void gestureSavesOnceAndAsksForRedraws_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("redrawn");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("warned");
        QTest::newRow("files on the shown tab")
            << "Zweit" << Gesture::FilesDropped << QStringList{"Zweit: a.txt,b.txt / Zweit"}
            << QStringList{"Zweit"} << 1 << false;
        // A link is added at once; it needs no second re-draw.
        QTest::newRow("link on the shown tab")
            << "Zweit" << Gesture::LinkDropped << QStringList{"Zweit: example.com / Zweit"} << QStringList{}
            << 1 << false;
        QTest::newRow("text that is no entry")
            << "Start" << Gesture::UnknownTextDropped << QStringList{} << QStringList{} << 0 << true;
        // The webcam tab takes no files: the first link tab does.
        QTest::newRow("queued while the webcams are shown")
            << WEBCAM_TAB_KEY << Gesture::Queued << QStringList{"Start: a.txt / Start"}
            << QStringList{"Start"} << 1 << false;
        // The dialog is opened for "Zweit" while "Start" is shown: the files go to the tab named
        // in the call, which also becomes the last active one.
        QTest::newRow("file dialog") << "Start" << Gesture::DialogChosen
                                     << QStringList{"Zweit: a.txt,b.txt / Zweit"} << QStringList{"Zweit"} << 1
                                     << false;
        QTest::newRow("file dialog cancelled")
            << "Start" << Gesture::DialogCancelled << QStringList{} << QStringList{} << 0 << false;
    }
    void gestureSavesOnceAndAsksForRedraws() {
        QFETCH(QString, shown);
        QFETCH(Gesture, gesture);
        QFETCH(QStringList, added);
        QFETCH(QStringList, redrawn);
        QFETCH(int, saves);
        QFETCH(bool, warned);
        Setup setup(shown);
        const QStringList files{setup.makeFile("a.txt"), setup.makeFile("b.txt")};
        switch (gesture) {
        case Gesture::FilesDropped:
            setup.drops->handle_root_drop(*filesData(files));
            break;
        case Gesture::LinkDropped:
            setup.drops->handle_root_drop(*textData("https://example.com/x"));
            break;
        case Gesture::UnknownTextDropped:
            setup.drops->handle_root_drop(*textData("hallo welt"));
            break;
        case Gesture::Queued:
            // The second item is only blanks. The expected result names a.txt alone, so the blank
            // one must add nothing, yet a single poll has to empty the queue of both.
            setup.drops->enqueue({files.first(), "  "});
            setup.drops->poll_drop_queue();
            QVERIFY(setup.drops->queueEmpty());
            break;
        case Gesture::DialogChosen:
            // The prompt's answer must be set before the dialog call, which uses it in place of a
            // real file choice.
            setup.prompts.answers = {files};
            setup.drops->add_files_via_dialog("Zweit");
            break;
        case Gesture::DialogCancelled:
            // One answer that is an empty list stands for the cancelled dialog.
            setup.prompts.answers = {QStringList()};
            setup.drops->add_files_via_dialog("Start");
            break;
        }
        // Announced after the save, in the gesture itself.
        QCOMPARE(setup.added, added);
        // Two files in one gesture still count as one save; a refused text or a cancelled dialog
        // counts none.
        QCOMPARE(setup.document->saveCount(), saves);
        QCOMPARE(setup.prompts.titles().contains("Drag & Drop"), warned);
        // No events have been processed since the gesture, so a re-draw request seen here would
        // have been sent directly and not deferred.
        QCOMPARE(setup.redrawn, QStringList());
        // An expected empty list would match at once and prove nothing, so that case waits 100 ms
        // to give an unwanted request time to arrive.
        if (redrawn.isEmpty())
            QTest::qWait(100);
        else
            QTRY_COMPARE(setup.redrawn, redrawn);
        QCOMPARE(setup.redrawn, redrawn);
    }

    // The later re-draw may move a note entry and so change the document: it waits for an
    // operation under way.
    void laterRedrawWaitsForTheOperation() {
        Setup setup(QStringLiteral("Start"));
        const QString file = setup.makeFile("a.txt");
        {
            // The scope counts as an operation under way until the closing brace ends it.
            const OperationGate::Scope busy(setup.operations);
            setup.drops->handle_root_drop(*filesData({file}));
            // Adding and announcing the file are not held back by the operation; only the re-draw
            // is.
            QCOMPARE(setup.added, QStringList{"Start: a.txt / Start"});
            // The wait keeps the event loop running, so the request had its chance to come and was
            // held back by the gate.
            QTest::qWait(100);
            QCOMPARE(setup.redrawn, QStringList());
        }
        // With the scope gone, the pending request must arrive by itself, without another gesture.
        QTRY_COMPARE(setup.redrawn, QStringList{"Start"});
    }
};

QTEST_MAIN(EntryDropsTest)
#include "test_entry_drops.moc"
