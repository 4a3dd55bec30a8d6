// SPDX-License-Identifier: MIT
#include "app/config_document.h"
#include "app/live_info.h"
#include "app/operation_gate.h"
#include "app/tab_strip.h"
#include "app/webcam_page.h"
#include "app/webcam_tab.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "dialogs/webcam_dialog.h"
#include "support/app_fixture.h"
#include "support/fake_platform.h"
#include "support/files.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// The one-letter names let a test read from the titles left over which index was removed.
const QByteArray THREE =
    R"({"tabs": {"Start": []}, "webcams": [{"name": "A", "url": "https://a.example"}, {"name": "B", "url": "https://b.example"}, {"name": "C", "url": "https://c.example"}]})";

// Call this before the click that opens the dialog. The modal dialog blocks its caller, so the
// zero timer can only fire from the dialog's own event loop. The lambda copies both strings
// because this function has long returned by then.
void typeIntoDialog(const QString& name, const QString& url) {
    QTimer::singleShot(0, [name, url] {
        auto* dialog = qobject_cast<WebcamDialog*>(QApplication::activeModalWidget());
        // With no webcam dialog open nothing is typed, and the test fails at its own comparisons
        // instead of crashing on a null pointer.
        if (!dialog)
            return;
        QTest::keyClicks(dialog->findChild<QLineEdit*>("name_edit"), name);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("url_edit"), url);
        dialog->findChild<QPushButton*>("add_button")->click();
    });
}

// The titles are read back from the labels, so they show what was drawn and not what was stored.
// Only direct children count, in the order in which the cards were created.
QStringList cardTitles(WebcamTabPage* page) {
    QStringList titles;
    for (QFrame* card : page->listFrame()->findChildren<QFrame*>("webcam_card", Qt::FindDirectChildrenOnly))
        titles << card->findChild<QLabel*>("webcam_name_label")->text();
    return titles;
}

// dump() without an indent gives one compact line, so a single string comparison covers number,
// order and content of the saved webcams.
QString webcamsOnDisk(const AppFixture& fx) {
    return QString::fromStdString(fx.configOnDisk()["webcams"].dump());
}

// The helper alone: a document on a temporary data folder, a tab area and the fakes.
struct TabSetup {
    QTemporaryDir dir;
    // The initializer reads `dir`, so `dir` has to stay declared above it.
    QString path = dir.filePath("daten/dashboard_config.json");
    MemoryCredentialStore credentials;
    ScriptedPrompts prompts;
    FakePlatform platform;
    ServiceAddresses addresses;
    QWidget window;
    // The window owns this widget as its Qt parent, which is why a plain pointer is enough.
    QStackedWidget* pages = new QStackedWidget(&window);
    OperationGate operations;
    // These two stay last: members are destroyed in reverse order, so the tab goes before the
    // document, and both go while the gate, prompts and window passed to them still exist.
    std::unique_ptr<ConfigDocument> document;
    std::unique_ptr<WebcamTab> tab;

    // The file is written before the document is made, so that the document finds its
    // configuration at the path.
    explicit TabSetup(const QByteArray& config) {
        writeFile(path, config);
        document = std::make_unique<ConfigDocument>(path, credentials, false, prompts, &window, operations);
        tab = std::make_unique<WebcamTab>(&window, pages, *document, operations, prompts, platform, addresses,
                                          [] { return QString(); });
    }

    // Parses the file anew on each call, so it shows what was saved and not what the document
    // holds in memory.
    QString webcamsOnDisk() const {
        return QString::fromStdString(Json::parse(readFile(path).toStdString())["webcams"].dump());
    }
};

} // namespace

// Each test builds its own fixture and shares nothing with the others. Most start the whole
// application through AppFixture; those that need the stack of pages or the operation gate in hand
// use TabSetup. A slot ending in _data supplies the rows for the slot of the same name.
class TestWebcamTab : public QObject {
    Q_OBJECT
private slots:
    void tabAfterLinkTabs();
    void addByDialog();
    void incompleteDialog();
    void dropTwoOnWindow();
    void dropRefused_data();
    void dropRefused();
    void droppedWebcamsSurviveRestart();
    void deleteFirstRenumbers();
    void keyboardDeletionKeepsTheFocusOnThePage_data();
    void keyboardDeletionKeepsTheFocusOnThePage();
    void openCard();
    void nearbySearch();
    void pageTakesTheStandInsPlace();
    void pageOfAnOldTabBarIsLeftAlone();
    void dropWaitsForTheRunningOperation();
};

void TestWebcamTab::tabAfterLinkTabs() {
    AppFixture fx;
    fx.writeConfig(THREE);
    DashboardApp& app = fx.start();
    // The configuration lists only "Start" under tabs; the webcam tab is added behind it without
    // being stored there.
    QCOMPARE(app.tabs().tabOrder(), (QStringList{"Start", QString::fromUtf8("📷 Webcams")}));
    QCOMPARE(app.tabs().get_tab_color(QString::fromUtf8("📷 Webcams")), QString("#64748B"));
    QCOMPARE(cardTitles(app.webcams().webcamPage()).size(), 3);
}

void TestWebcamTab::addByDialog() {
    AppFixture fx;
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    typeIntoDialog(" Zugspitze ", "www.foto-webcam.eu/webcam/zugspitze/");
    // The click returns only after the dialog has closed, so file and cards can be compared
    // without waiting.
    app.webcams().webcamPage()->add_button->click();
    const QString expected = R"([{"name":"Zugspitze","url":"https://www.foto-webcam.eu/webcam/zugspitze/"}])";
    QCOMPARE(webcamsOnDisk(fx), expected);
    QCOMPARE(cardTitles(app.webcams().webcamPage()), QStringList{QString::fromUtf8("📷 Zugspitze")});
    QVERIFY(fx.prompts.asked.isEmpty());
}

void TestWebcamTab::incompleteDialog() {
    AppFixture fx;
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    // The address would do by itself, so the refusal comes from the name, whose three blanks count
    // as empty.
    typeIntoDialog("   ", "cam.example");
    app.webcams().webcamPage()->add_button->click();
    QVERIFY(fx.prompts.sawMessage("Unvollständig", "Bitte Name und URL eingeben."));
    // The file had no "webcams" entry; the loaded document is expected to hold an empty list for
    // it.
    QCOMPARE(QString::fromStdString(app.config().config_data().at("webcams").dump()), QString("[]"));
}

void TestWebcamTab::dropTwoOnWindow() {
    AppFixture fx;
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    // The tab has to be in front, or the drop zone is not visible and its centre is no usable
    // target.
    app.tabs().select_tab(WEBCAM_TAB_KEY);
    QWidget* zone = app.webcams().webcamPage()->drop_zone;
    QTRY_VERIFY(zone->isVisible());
    const QPoint at = zone->mapTo(fx.window.get(), zone->rect().center());
    QMimeData data;
    data.setUrls({QUrl("https://www.foto-webcam.eu/webcam/zugspitze/"), QUrl("https://hafen.example/live")});
    // Both events go to the window's handle and not to the page, so Qt itself picks the receiver
    // by position. The enter event has to come first, because a drop goes to the widget that
    // accepted the drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fx.window->windowHandle(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fx.window->windowHandle(), &drop);
    QVERIFY(drop.isAccepted());
    // The cards need not be there when sendEvent returns, so the test polls for them.
    QTRY_COMPARE(cardTitles(app.webcams().webcamPage()).size(), 2);
    const QString expected =
        R"([{"name":"foto-webcam.eu","url":"https://www.foto-webcam.eu/webcam/zugspitze/"},{"name":"hafen.example","url":"https://hafen.example/live"}])";
    QCOMPARE(webcamsOnDisk(fx), expected);
    // The links must land among the webcams and not in the link tab as well.
    QCOMPARE(QString::fromStdString(fx.configOnDisk()["tabs"]["Start"].dump()), QString("[]"));
}

// Each row is a drop of a single unusable item, so nothing remains to be saved and the message has
// to appear.
void TestWebcamTab::dropRefused_data() {
    QTest::addColumn<QStringList>("items");
    QTest::newRow("blank inside") << QStringList{"meine webcam.de"};
    QTest::newRow("local path") << QStringList{"/home/anna/Bilder/cam.jpg"};
    QTest::newRow("scheme without host") << QStringList{"http://"};
    QTest::newRow("file URI") << QStringList{"file:///home/anna/Bilder/cam.jpg"};
    // A URL parser can take "C:" for a scheme, which makes this path look like an address.
    QTest::newRow("Windows path with forward slashes") << QStringList{"C:/Users/anna/cam.jpg"};
}

void TestWebcamTab::dropRefused() {
    QFETCH(QStringList, items);
    AppFixture fx;
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    // Emitting the signal skips the drag events and tests only what happens to the items
    // afterwards.
    emit app.webcams().webcamPage()->addressesDropped(items);
    QTRY_VERIFY(fx.prompts.sawMessage("Nicht erkannt", "Bitte eine gültige Webcam-URL ziehen."));
    QCOMPARE(QString::fromStdString(app.config().config_data().at("webcams").dump()), QString("[]"));
}

// What a drop saves is what the next start shows.
void TestWebcamTab::droppedWebcamsSurviveRestart() {
    AppFixture fx;
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    // Two unusable items travel with one good one. The good one is saved and no message appears,
    // so the refusal is kept for drops without any usable address.
    emit app.webcams().webcamPage()->addressesDropped({"http://", "/home/anna/cam.jpg", "cam.example/live"});
    const QString expected = R"([{"name":"cam.example","url":"https://cam.example/live"}])";
    QTRY_COMPARE(webcamsOnDisk(fx), expected);
    QVERIFY(fx.prompts.asked.isEmpty());
    // The second start reads the file the first one saved; from here on only `again` is used.
    DashboardApp& again = fx.start();
    QCOMPARE(QString::fromStdString(again.config().config_data().at("webcams").dump()), expected);
    QCOMPARE(cardTitles(again.webcams().webcamPage()), QStringList{QString::fromUtf8("📷 cam.example")});
}

void TestWebcamTab::deleteFirstRenumbers() {
    AppFixture fx;
    fx.writeConfig(THREE);
    DashboardApp& app = fx.start();
    // The buttons are looked up anew for each click, because a deletion redraws the list and
    // pointers from before may be stale.
    auto buttons = [&] {
        return app.webcams().webcamPage()->listFrame()->findChildren<QPushButton*>("webcam_delete_button");
    };
    buttons().at(0)->click();
    QCOMPARE(cardTitles(app.webcams().webcamPage()),
             (QStringList{QString::fromUtf8("📷 B"), QString::fromUtf8("📷 C")}));
    // After the first deletion B and C have to carry 0 and 1. Had C kept its old index 2, this
    // click would ask for an entry that no longer exists and C would stay.
    buttons().at(1)->click();
    const QString expected = R"([{"name":"B","url":"https://b.example"}])";
    QCOMPARE(webcamsOnDisk(fx), expected);
}

// Where the focus is: the button's name and the index of its card (-1 outside a card).
QString focusPlace() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("none");
    // The card holds the index as a property and is the parent of its buttons, so it is read one
    // level up. A parent without that property gives an invalid QVariant.
    const QVariant index =
        focused->parentWidget() ? focused->parentWidget()->property("webcamIndex") : QVariant();
    return focused->objectName() + QLatin1Char(' ') + QString::number(index.isValid() ? index.toInt() : -1);
}

void TestWebcamTab::keyboardDeletionKeepsTheFocusOnThePage_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("afterDelete");
    QTest::addColumn<QString>("afterUndo");
    // Deleting index 1 of three moves C into that place and the focus goes to its button; after
    // undo, index 1 is B again.
    QTest::newRow("middle card") << 3 << 1 << "webcam_delete_button 1"
                                 << "webcam_delete_button 1";
    // Index 2 is gone after the deletion, so the focus falls back to 1, the new last card. Undo
    // leaves it there and does not jump to the restored card.
    QTest::newRow("last card") << 3 << 2 << "webcam_delete_button 1"
                               << "webcam_delete_button 1";
    // With no card left the add button takes the focus, and keeps it when undo brings the card
    // back.
    QTest::newRow("only card") << 1 << 0 << "add_webcam_button -1"
                               << "add_webcam_button -1";
}

// A keyboard user deleting a webcam, or bringing it back, stays on the page instead of landing in
// the footer.
void TestWebcamTab::keyboardDeletionKeepsTheFocusOnThePage() {
    QFETCH(int, count);
    QFETCH(int, deleted);
    QFETCH(QString, afterDelete);
    QFETCH(QString, afterUndo);
    AppFixture fx;
    // Rows may use a count of 1 or 3 only, since anything but 1 gets the three webcams.
    fx.writeConfig(
        count == 1
            ? QByteArray(R"({"tabs": {"Start": []}, "webcams": [{"name": "A", "url": "https://a.example"}]})")
            : THREE);
    DashboardApp& app = fx.start();
    QWidget* root = app.rootWidget();
    // QApplication::focusWidget() is null as long as no window of the application is active, so
    // the test waits for activation before it looks at the focus.
    root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root));
    QTest::mouseClick(app.tabs().tabButton(WEBCAM_TAB_KEY), Qt::LeftButton);
    // This pointer is used to the end of the test: deletion and undo redraw the card list but keep
    // the page.
    WebcamTabPage* page = app.webcams().webcamPage();
    QPushButton* button = page->listFrame()->findChildren<QPushButton*>("webcam_delete_button").at(deleted);
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusPlace(), QStringLiteral("webcam_delete_button %1").arg(deleted));
    // Space goes through the focused button as it does for a keyboard user; click() would work
    // without any focus.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(cardTitles(page).size(), count - 1);
    QCOMPARE(focusPlace(), afterDelete);
    // Undo is typed into whatever has the focus now. The comparison above has already ended the
    // test if that were nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cardTitles(page).size(), count);
    QCOMPARE(focusPlace(), afterUndo);
}

void TestWebcamTab::openCard() {
    AppFixture fx;
    fx.writeConfig(THREE);
    DashboardApp& app = fx.start();
    auto openButtons = [&] {
        return app.webcams().webcamPage()->listFrame()->findChildren<QPushButton*>(
            QString::fromUtf8("webcam_open_button"));
    };
    openButtons().at(1)->click();
    QCOMPARE(fx.platform.openedUrls, QStringList{"https://b.example"});
    QVERIFY(fx.prompts.asked.isEmpty());
    // A browser that cannot be started is reported with the address tried; nothing is changed.
    fx.platform.launchSucceeds = false;
    openButtons().at(2)->click();
    // The failed address is in the list too: it holds attempts, not successes.
    QCOMPARE(fx.platform.openedUrls, (QStringList{"https://b.example", "https://c.example"}));
    QCOMPARE(fx.prompts.asked.size(), 1);
    QCOMPARE(fx.prompts.asked[0].kind, QStringLiteral("error"));
    QCOMPARE(fx.prompts.asked[0].title, QString::fromUtf8("Fehler beim Öffnen"));
    QCOMPARE(fx.prompts.asked[0].text,
             QString::fromUtf8("Die Adresse konnte nicht geöffnet werden:\n\nhttps://c.example"));
    QCOMPARE(cardTitles(app.webcams().webcamPage()).size(), 3);
}

void TestWebcamTab::nearbySearch() {
    AppFixture fx;
    // Only opened in the (fake) browser, never fetched; the configured search service is used.
    QVERIFY(fx.addresses.setBase(Service::WebSearch, QUrl("https://suche.example/")));
    fx.writeConfig(R"({"tabs": {"Start": []}})");
    DashboardApp& app = fx.start();
    // Without a known place the search uses "meine Umgebung"; once a name is set, the same button
    // searches for that name, even with both other values left empty.
    app.webcams().webcamPage()->search_button->click();
    app.liveInfo().setCurrentLocation(QString::fromUtf8("München"), std::nullopt, std::nullopt);
    app.webcams().webcamPage()->search_button->click();
    // Blanks become %20, and "ü" becomes its two UTF-8 bytes, %C3%BC.
    QCOMPARE(fx.platform.openedUrls, (QStringList{"https://suche.example/search?q=Webcams%20meine%20Umgebung",
                                                  "https://suche.example/search?q=Webcams%20M%C3%BCnchen"}));
}

void TestWebcamTab::pageTakesTheStandInsPlace() {
    TabSetup setup(THREE);
    auto* before = new QFrame(setup.pages);
    setup.pages->addWidget(before);
    QPointer<QWidget> standIn = setup.tab->create_webcam_tab();
    QCOMPARE(setup.pages->indexOf(standIn), 1);
    // The spy has to exist before the first webcamPage() call, because that call builds the page
    // and sends the signal.
    QSignalSpy built(setup.tab.get(), &WebcamTab::pageBuilt);
    WebcamTabPage* page = setup.tab->webcamPage();
    QVERIFY(page);
    QCOMPARE(built.size(), 1);
    QCOMPARE(built[0][0].value<QWidget*>(), static_cast<QWidget*>(page));
    QCOMPARE(setup.pages->indexOf(page), 1);
    QCOMPARE(setup.pages->indexOf(standIn), -1);
    QTRY_VERIFY(standIn.isNull());
    QCOMPARE(cardTitles(page),
             (QStringList{QString::fromUtf8("📷 A"), QString::fromUtf8("📷 B"), QString::fromUtf8("📷 C")}));
    // Built once: asking again neither builds nor announces.
    QCOMPARE(setup.tab->webcamPage(), page);
    QCOMPARE(built.size(), 1);
}

// A rebuild of the tab bar takes the pages out of the tab area before it makes the new ones.
void TestWebcamTab::pageOfAnOldTabBarIsLeftAlone() {
    TabSetup setup(THREE);
    setup.tab->create_webcam_tab();
    // The test takes ownership: once detached from its parent below, nobody else would delete the
    // page.
    std::unique_ptr<WebcamTabPage> old(setup.tab->webcamPage());
    QVERIFY(old);
    old->setParent(nullptr);
    QCOMPARE(setup.tab->webcamPage(), nullptr);
    // Deleting works without a page: the document changes and is saved, while the detached page
    // keeps its three cards.
    setup.tab->delete_webcam(0);
    const QString rest = R"([{"name":"B","url":"https://b.example"},{"name":"C","url":"https://c.example"}])";
    QCOMPARE(setup.webcamsOnDisk(), rest);
    QCOMPARE(cardTitles(old.get()).size(), 3);
    setup.tab->create_webcam_tab();
    WebcamTabPage* fresh = setup.tab->webcamPage();
    // `old` is still alive here, so the new page cannot have the same address by chance.
    QVERIFY(fresh && fresh != old.get());
    QCOMPARE(cardTitles(fresh), (QStringList{QString::fromUtf8("📷 B"), QString::fromUtf8("📷 C")}));
}

void TestWebcamTab::dropWaitsForTheRunningOperation() {
    TabSetup setup(R"({"tabs": {"Start": []}})");
    setup.tab->create_webcam_tab();
    WebcamTabPage* page = setup.tab->webcamPage();
    const QString expected = R"([{"name":"cam.example","url":"https://cam.example/live"}])";
    const QByteArray untouched = readFile(setup.path);
    {
        // The scope keeps the gate occupied until the closing brace, standing for an operation
        // still under way.
        const OperationGate::Scope copying(setup.operations);
        emit page->addressesDropped({"cam.example/live"});
        // Runs the event loop for a while, so that a drop that did not wait would get its chance
        // to change something.
        QTest::qWait(50);
        QCOMPARE(readFile(setup.path), untouched);
        QCOMPARE(QString::fromStdString(setup.document->config_data().at("webcams").dump()), QString("[]"));
        QCOMPARE(cardTitles(page).size(), 0);
    }
    // The drop was held back, not lost: with the scope gone it is carried out from the event loop.
    QTRY_COMPARE(setup.webcamsOnDisk(), expected);
    QCOMPARE(cardTitles(page), QStringList{QString::fromUtf8("📷 cam.example")});
    QVERIFY(setup.prompts.asked.isEmpty());
}

// The class with Q_OBJECT is declared in this .cpp, so its moc file has to be included after it.
QTEST_MAIN(TestWebcamTab)
#include "test_webcam_tab.moc"
