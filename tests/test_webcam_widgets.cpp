// SPDX-License-Identifier: MIT
#include "app/webcam_page.h"
#include "core/webcam_rules.h"
#include "dialogs/webcam_dialog.h"
#include "support/dialog_driver.h"
#include "support/mnemonics.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <functional>

namespace {

// Runs `act` on the modal dialog once run() has started blocking. `act` only acts and records;
// the test checks after run() has returned. Whatever `act` leaves open is closed afterwards so
// that a failing test cannot hang.
Json threeWebcams() {
    // The middle entry has an empty name to exercise the title a card falls back to, and the third
    // has a path so that the whole address has to be shown.
    return Json::parse(R"([{"name":"A","url":"https://a.example"},{"name":"","url":"https://b.example"},)"
                       R"({"name":"C","url":"https://c.example/live"}])");
}

// Only direct children of the list frame count. They come in creation order, which says nothing
// about their place on screen; pageCardsInOrder checks that separately.
QList<QFrame*> cards(const WebcamTabPage& page) {
    return page.listFrame()->findChildren<QFrame*>(QStringLiteral("webcam_card"), Qt::FindDirectChildrenOnly);
}

QStringList cardTitles(const WebcamTabPage& page) {
    QStringList titles;
    for (QFrame* card : cards(page))
        titles << child<QLabel>(card, "webcam_name_label")->text();
    return titles;
}

// Sets the raw bytes and not QUrl objects, so that line ends reach the page exactly as written.
// The caller owns the result.
QMimeData* uriListData(const QByteArray& uriList) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    return data;
}

// Stands in for the main window: it takes every drop that reaches it.
class DropCatcher : public QWidget {
public:
    // Qt offers drags only to widgets that have this switched on.
    DropCatcher() { setAcceptDrops(true); }
    int drops = 0;

protected:
    // Drag enter and drag move are both accepted, as a widget that refuses the drag does not get
    // the drop.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    // A drop the page fails to take ends up in this count, so the test can tell it from one that
    // went nowhere.
    void dropEvent(QDropEvent* event) override {
        ++drops;
        event->acceptProposedAction();
    }
};

} // namespace

// The dialog tests share one pattern: whenShown() is armed first, then run() blocks while the
// lambda acts on the open dialog and copies values into locals, and the checks follow after run().
// The page tests drive a WebcamTabPage directly and watch its signals with spies. Main window and
// prompt record are made anew for each test.
class TestWebcamWidgets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogLayout();
    void dialogCentredOverParent();
    void dialogFieldsAsTyped();
    void dialogCancelled_data();
    void dialogCancelled();
    void dialogReturnDoesNothing_data();
    void dialogReturnDoesNothing();

    void pageToolbar();
    void pageEmptyList();
    void pageCardsInOrder();
    void pageCardButtons_data();
    void pageCardButtons();
    void pageDeleteRenumbers();
    void droppedItems_data();
    void droppedItems();
    void pageDropOfTwoUrls();
    void pageDragEnter_data();
    void pageDragEnter();
    void pageDropRouting_data();
    void pageDropRouting();

private:
    std::unique_ptr<QWidget> m_main;
    ScriptedPrompts m_prompts;
};

void TestWebcamWidgets::init() {
    // Qt Test calls init() and cleanup() around each data row too, so no row sees the window or
    // the prompts of another.
    m_main = std::make_unique<QWidget>();
    // dialogCentredOverParent works out its expected offset from this size; change both together.
    m_main->resize(600, 400);
    m_main->move(100, 50);
    m_main->show();
    // Positions are only dependable once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_prompts = ScriptedPrompts();
}

void TestWebcamWidgets::cleanup() {
    // A dialog left open would receive the input of the next test, so it is reported here.
    QVERIFY(!QApplication::activeModalWidget());
    // The window goes first, so that deletions deferred while it is taken down are run by the
    // flush below as well.
    m_main.reset();
    // Pages hand their old card lists to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWebcamWidgets::dialogLayout() {
    WebcamDialog dialog(m_main.get(), m_prompts);
    QString title;
    QSize minimum, maximum;
    bool modal = false;
    QWidget* focused = nullptr;
    QStringList labels;
    QStringList buttons;
    int addRight = 0, cancelLeft = 0, cancelRight = 0, width = 0;
    // This has to be set up before run(), which does not return until the dialog is closed.
    whenShown<WebcamDialog>([&](WebcamDialog* shown) {
        title = shown->windowTitle();
        minimum = shown->minimumSize();
        maximum = shown->maximumSize();
        modal = shown->isModal();
        // The dialog's own focusWidget() is asked, which answers even if the window system has not
        // made the dialog active.
        focused = shown->focusWidget();
        labels << shownText(child<QLabel>(shown, "name_label"))
               << shownText(child<QLabel>(shown, "url_label"));
        auto* add = child<QPushButton>(shown, "add_button");
        auto* cancel = child<QPushButton>(shown, "cancel_button");
        buttons << shownText(add) << shownText(cancel);
        // QRect::right() is the last column inside the rectangle, not the one after it; the gaps
        // computed below allow for that with a 1.
        addRight = add->geometry().right();
        cancelLeft = cancel->geometry().left();
        cancelRight = cancel->geometry().right();
        width = shown->width();
    });
    // The lambda only reads, so the dialog is closed without "Hinzufügen" and run() gives no
    // result.
    QVERIFY(!dialog.run());

    QCOMPARE(title, QString::fromUtf8("Webcam hinzufügen"));
    // Equal minimum and maximum mean that the user cannot resize the dialog.
    QCOMPARE(minimum, QSize(540, 210));
    QCOMPARE(maximum, QSize(540, 210));
    QVERIFY(modal);
    // The dialog object outlives run(), so its children can still be looked up here.
    QCOMPARE(focused, child<QLineEdit>(&dialog, "name_edit"));
    QCOMPARE(labels, (QStringList{"Name:", "Webcam-URL:"}));
    QCOMPARE(buttons, (QStringList{QString::fromUtf8("Hinzufügen"), "Abbrechen"}));
    // "Abbrechen" at the far right inside the 18 px padding, "Hinzufügen" 6 px to its left.
    QCOMPARE(cancelLeft - addRight - 1, 6);
    // At a width of 540 the last column is 539, so 18 free pixels put the button's right edge at
    // 521.
    QCOMPARE(width - 1 - cancelRight, 18);
    QVERIFY(m_prompts.asked.isEmpty());
}

void TestWebcamWidgets::dialogCentredOverParent() {
    // Maps the corner of the client area, so a title bar or frame of the main window does not
    // shift the expected position.
    const QPoint mainCorner = m_main->mapToGlobal(QPoint(0, 0));
    WebcamDialog dialog(m_main.get(), m_prompts);
    QPoint shownAt;
    // frameGeometry() includes the dialog's own frame, so it is the outer corner that is compared.
    whenShown<WebcamDialog>([&](WebcamDialog* shown) { shownAt = shown->frameGeometry().topLeft(); });
    QVERIFY(!dialog.run());
    // (600 - 540) / 2 and (400 - 210) / 2 from the corner of the main window's client area.
    QCOMPARE(shownAt, mainCorner + QPoint(30, 95));
}

void TestWebcamWidgets::dialogFieldsAsTyped() {
    WebcamDialog dialog(m_main.get(), m_prompts);
    bool closedByAdd = false;
    whenShown<WebcamDialog>([&](WebcamDialog* shown) {
        // The surrounding blanks have to come back untouched in the result: the dialog hands over
        // what was typed and leaves trimming to its caller.
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "  Zugspitze ");
        QTest::keyClicks(child<QLineEdit>(shown, "url_edit"), " www.foto-webcam.eu/webcam/zugspitze/  ");
        child<QPushButton>(shown, "add_button")->click();
        // Read inside the lambda, straight after the click, so that it is the button that closed
        // the dialog and not the tidying up afterwards.
        closedByAdd = !shown->isVisible();
    });
    const std::optional<WebcamDialog::Result> result = dialog.run();

    QVERIFY(closedByAdd);
    // Ends the test before an empty optional is dereferenced below.
    QVERIFY(result);
    QCOMPARE(result->name, QString("  Zugspitze "));
    QCOMPARE(result->url, QString(" www.foto-webcam.eu/webcam/zugspitze/  "));
    QVERIFY(m_prompts.asked.isEmpty());
}

void TestWebcamWidgets::dialogCancelled_data() {
    // "button", "close", or the object name of the widget that gets Escape
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "button";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape in the address field") << "url_edit";
    QTest::newRow("Escape on Abbrechen") << "cancel_button";
}

void TestWebcamWidgets::dialogCancelled() {
    QFETCH(QString, how);
    WebcamDialog dialog(m_main.get(), m_prompts);
    bool closedByAction = false;
    whenShown<WebcamDialog>([&](WebcamDialog* shown) {
        // Both fields are filled, so that a dialog wrongly accepted would return a result and the
        // empty one really proves the cancel.
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "Hafen");
        QTest::keyClicks(child<QLineEdit>(shown, "url_edit"), "hafen.example");
        if (how == "close") {
            shown->close();
        } else if (how == "button") {
            child<QPushButton>(shown, "cancel_button")->click();
        } else {
            auto* widget = shown->findChild<QWidget*>(how);
            // Escape is typed into the focused child and has to find its way up to the dialog from
            // there.
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Escape);
        }
        // Recorded before the fallback below, which would otherwise hide that the action itself
        // had no effect.
        closedByAction = !shown->isVisible();
        // Without this click a dialog that ignored the action would keep run() blocking.
        if (!closedByAction)
            child<QPushButton>(shown, "cancel_button")->click();
    });
    QVERIFY(!dialog.run());
    QVERIFY(closedByAction);
    QVERIFY(m_prompts.asked.isEmpty());
}

void TestWebcamWidgets::dialogReturnDoesNothing_data() {
    QTest::addColumn<QString>("target"); // object name of the widget that has the focus
    QTest::addColumn<int>("key");
    // Qt has separate key codes for Return and for Enter on the keypad, so both are tried.
    QTest::newRow("Return in the name field") << "name_edit" << int(Qt::Key_Return);
    QTest::newRow("Enter in the address field") << "url_edit" << int(Qt::Key_Enter);
    // A QDialog button normally reacts to Return when it has the focus, so this row covers more
    // than the text fields do.
    QTest::newRow(QString::fromUtf8("Return on Hinzufügen").toUtf8().constData())
        << "add_button" << int(Qt::Key_Return);
}

void TestWebcamWidgets::dialogReturnDoesNothing() {
    QFETCH(QString, target);
    QFETCH(int, key);
    WebcamDialog dialog(m_main.get(), m_prompts);
    bool openAfterKey = false;
    whenShown<WebcamDialog>([&](WebcamDialog* shown) {
        // With both fields filled, a Return that triggered "Hinzufügen" would succeed and close
        // the dialog.
        QTest::keyClicks(child<QLineEdit>(shown, "name_edit"), "Hafen");
        QTest::keyClicks(child<QLineEdit>(shown, "url_edit"), "hafen.example");
        auto* widget = shown->findChild<QWidget*>(target);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key));
        // Has to be read before the cancel click, which closes the dialog in any case. An empty
        // result alone would not show that the key did nothing.
        openAfterKey = shown->isVisible();
        child<QPushButton>(shown, "cancel_button")->click();
    });
    QVERIFY(!dialog.run());
    QVERIFY(openAfterKey);
}

// The page is never shown here; click() works on a hidden button as long as it is enabled.
void TestWebcamWidgets::pageToolbar() {
    WebcamTabPage page;
    QSignalSpy added(&page, &WebcamTabPage::addRequested);
    QSignalSpy searched(&page, &WebcamTabPage::searchRequested);
    QCOMPARE(page.add_button->text(), QString::fromUtf8("+ Webcam hinzufügen"));
    QCOMPARE(page.search_button->text(), QString("Webcams in meiner Umgebung"));
    QCOMPARE(child<QLabel>(page.drop_zone, "webcam_drop_label")->text(),
             QString::fromUtf8("⬇ Webcam-URL hierher ziehen"));

    page.add_button->click();
    QCOMPARE(added.size(), 1);
    QCOMPARE(searched.size(), 0);
    page.search_button->click();
    // Spies keep counting, so an unchanged 1 means that the search button did not ask for a new
    // webcam too.
    QCOMPARE(added.size(), 1);
    QCOMPARE(searched.size(), 1);
}

void TestWebcamWidgets::pageEmptyList() {
    WebcamTabPage page;
    // The page is filled first, so the test covers the change from cards to the empty list and not
    // just a page that never had any.
    page.setWebcams(threeWebcams());
    page.setWebcams(Json::array());
    QVERIFY(cards(page).isEmpty());
    const QList<QLabel*> labels = page.listFrame()->findChildren<QLabel*>();
    // Exactly one label: any left over from a card would raise the count.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), QString("Noch keine Webcam-Links gespeichert."));
    QCOMPARE(labels[0]->palette().color(QPalette::WindowText), QColor("#64748B"));
    QCOMPARE(labels[0]->font().pointSize(), 11);
}

void TestWebcamWidgets::pageCardsInOrder() {
    WebcamTabPage page;
    page.resize(500, 600);
    page.setWebcams(threeWebcams());
    // Without being shown the page has no finished layout, and the positions compared below would
    // mean nothing.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The entry with the empty name is shown as "Webcam".
    QCOMPARE(cardTitles(page), (QStringList{QString::fromUtf8("📷 A"), QString::fromUtf8("📷 Webcam"),
                                            QString::fromUtf8("📷 C")}));
    QStringList addresses;
    // Starts below zero so that a first card at y = 0 passes.
    int lastTop = -1;
    for (QFrame* card : cards(page)) {
        addresses << child<QLabel>(card, "webcam_url_label")->text();
        QVERIFY(card->y() > lastTop); // drawn top to bottom in list order
        lastTop = card->y();
        QVERIFY(child<QLabel>(card, "webcam_name_label")->font().bold());
        // "Öffnen" is the outermost button, "Löschen" 6 px to its left.
        const QRect open = child<QPushButton>(card, "webcam_open_button")->geometry();
        const QRect del = child<QPushButton>(card, "webcam_delete_button")->geometry();
        QCOMPARE(open.left() - del.right() - 1, 6);
        // The 10 px are measured from the inner edge of the card's frame, hence the frame width is
        // taken off along with the 1 for the last column.
        QCOMPARE(card->width() - 1 - card->frameWidth() - open.right(), 10);
    }
    QCOMPARE(addresses, (QStringList{"https://a.example", "https://b.example", "https://c.example/live"}));
    QVERIFY(!page.listFrame()->findChild<QLabel*>(QStringLiteral("webcam_empty_label")));

    // A second call replaces the cards and does not append to them.
    page.setWebcams(Json::parse(R"([{"name":"Neu","url":"https://neu.example"}])"));
    QCOMPARE(cardTitles(page), (QStringList{QString::fromUtf8("📷 Neu")}));
}

void TestWebcamWidgets::pageCardButtons_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("open"); // else "Löschen"
    // The bound has to match the three entries of threeWebcams(); each index gives two rows, six
    // in all.
    for (int index = 0; index < 3; ++index) {
        QTest::addRow("Öffnen %d", index) << index << true;
        QTest::addRow("Löschen %d", index) << index << false;
    }
}

void TestWebcamWidgets::pageCardButtons() {
    QFETCH(int, index);
    QFETCH(bool, open);
    WebcamTabPage page;
    page.setWebcams(threeWebcams());
    QSignalSpy opened(&page, &WebcamTabPage::openRequested);
    QSignalSpy deleted(&page, &WebcamTabPage::deleteRequested);

    QFrame* card = cards(page).at(index);
    child<QPushButton>(card, open ? "webcam_open_button" : "webcam_delete_button")->click();

    // The row decides which signal must fire and which must stay silent, so a button wired to the
    // wrong signal fails on both counts.
    QSignalSpy& fired = open ? opened : deleted;
    QSignalSpy& quiet = open ? deleted : opened;
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.at(0).at(0).toInt(), index);
    QCOMPARE(quiet.size(), 0);
}

void TestWebcamWidgets::pageDeleteRenumbers() {
    // Wired as the main object does it: a delete redraws the page from inside the button's click.
    WebcamTabPage page;
    Json webcams = threeWebcams();
    page.setWebcams(webcams);
    QList<int> asked;
    // The lambda works on the test's own list by reference. The list is replaced before the page
    // is redrawn from it, and if webcamsWithout() gives nothing, both stay as they are.
    connect(&page, &WebcamTabPage::deleteRequested, &page, [&](int index) {
        asked << index;
        if (const std::optional<Json> rest = webcamsWithout(webcams, index)) {
            webcams = *rest;
            page.setWebcams(webcams);
        }
    });

    // The redraw happens while this button is still in its click, so the page must not destroy the
    // old cards on the spot.
    child<QPushButton>(cards(page).at(0), "webcam_delete_button")->click();
    QCOMPARE(cardTitles(page), (QStringList{QString::fromUtf8("📷 Webcam"), QString::fromUtf8("📷 C")}));
    // The remaining cards now have to report 0 and 1, so this click asks for 1. With the old
    // numbers `asked` would end up as 0, 2 and the last card would stay.
    child<QPushButton>(cards(page).at(1), "webcam_delete_button")->click();
    QCOMPARE(cardTitles(page), (QStringList{QString::fromUtf8("📷 Webcam")}));
    QCOMPARE(asked, (QList<int>{0, 1}));
    QCOMPARE(QString::fromStdString(webcams.dump()),
             QStringLiteral("[{\"name\":\"\",\"url\":\"https://b.example\"}]"));
}

void TestWebcamWidgets::droppedItems_data() {
    QTest::addColumn<QByteArray>("uriList"); // empty: no URI list
    QTest::addColumn<QString>("text");       // empty: no plain text
    QTest::addColumn<QStringList>("items");
    // In a URI list a line starting with "#" is a comment. The string pieces join to "#
    // Zugspitze", so the name must not turn up as an item.
    QTest::newRow("two URLs, CRLF, comment skipped")
        << QByteArray(
               "# "
               "Zugspitze\r\nhttps://www.foto-webcam.eu/webcam/zugspitze/\r\nhttps://hafen.example/live\r\n")
        << "" << QStringList{"https://www.foto-webcam.eu/webcam/zugspitze/", "https://hafen.example/live"};
    // "%20" stays in the web address but becomes a blank in the local path. The two lines are
    // separated by a bare line feed, which has to work as well as CRLF.
    QTest::newRow("encoded address kept as dropped, local file as its path")
        << QByteArray("https://cam.example/a%20b?x=1\nfile:///home/anna/Mein%20Bild.jpg") << ""
        << QStringList{"https://cam.example/a%20b?x=1", "/home/anna/Mein Bild.jpg"};
    // Drags often offer the same address in both formats; it must be returned once, not twice.
    QTest::newRow("URI list wins over the same text")
        << QByteArray("https://a.example/") << "https://a.example/" << QStringList{"https://a.example/"};
    // Braces hold an item together that contains blanks, and the double blank does not produce an
    // empty item.
    QTest::newRow("plain text split into items") << QByteArray() << "cam.example {Meine Kamera}  b.example/x"
                                                 << QStringList{"cam.example", "Meine Kamera", "b.example/x"};
    QTest::newRow("blank text") << QByteArray() << "   " << QStringList{};
    // A URI list that yields no item does not block the plain text.
    QTest::newRow("comments only, then the text")
        << QByteArray("# nur ein Kommentar\r\n") << "hafen.example" << QStringList{"hafen.example"};
}

void TestWebcamWidgets::droppedItems() {
    QFETCH(QByteArray, uriList);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QMimeData data;
    // A format is set only if the row has one, so that it is really absent and not present with
    // empty content.
    if (!uriList.isEmpty())
        data.setData(QStringLiteral("text/uri-list"), uriList);
    if (!text.isEmpty())
        data.setText(text);
    QCOMPARE(WebcamTabPage::droppedItems(&data), items);
}

void TestWebcamWidgets::pageDropOfTwoUrls() {
    WebcamTabPage page;
    QSignalSpy dropped(&page, &WebcamTabPage::addressesDropped);
    QMimeData data;
    data.setUrls({QUrl("https://www.foto-webcam.eu/webcam/zugspitze/"), QUrl("https://hafen.example/live")});
    const QPointF at(20, 20);
    // Move and link are offered besides copy, so the page has to choose copy itself and cannot get
    // it as the only option.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so that an accepted event can only be the page's doing.
    enter.setAccepted(false);
    // Sent straight to the page; which widget a window would pick is the subject of
    // pageDropRouting.
    QApplication::sendEvent(&page, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(&page, &drop);

    QVERIFY(drop.isAccepted());
    // Taken as a copy: a file manager must not remove what it offered.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // Two addresses arrive in one signal, so they can be handled as one drop.
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toStringList(),
             (QStringList{"https://www.foto-webcam.eu/webcam/zugspitze/", "https://hafen.example/live"}));
}

void TestWebcamWidgets::pageDragEnter_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("URI list") << "text/uri-list" << true;
    QTest::newRow("plain text") << "text/plain" << true;
    QTest::newRow("image only") << "image/png" << false;
}

void TestWebcamWidgets::pageDragEnter() {
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    WebcamTabPage page;
    QSignalSpy dropped(&page, &WebcamTabPage::addressesDropped);
    QMimeData data;
    // The bytes are the same in each row, so the format name alone decides.
    data.setData(format, QByteArray("https://cam.example/"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts at the opposite of the expected answer: the page has to set the flag in either case,
    // and leaving it untouched fails.
    enter.setAccepted(!accepted);
    QApplication::sendEvent(&page, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // A drop is only delivered to the widget that took the drag.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(&page, &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    // A refused drop must not send an empty signal either.
    QCOMPARE(dropped.size(), accepted ? 1 : 0);
}

void TestWebcamWidgets::pageDropRouting_data() {
    QTest::addColumn<QString>("over"); // object name of the widget under the pointer
    QTest::addColumn<bool>("toPage");
    // The rows name children of the page that do not handle drops themselves; such a drop has to
    // reach the page and not the window behind it.
    QTest::newRow("drop zone hint") << "webcam_drop_label" << true;
    QTest::newRow("card address") << "webcam_url_label" << true;
    QTest::newRow(QString::fromUtf8("Öffnen button").toUtf8().constData()) << "webcam_open_button" << true;
    QTest::newRow("toolbar button") << "search_webcams_button" << true;
    QTest::newRow("beside the page, in the main window") << "outside_label" << false;
}

void TestWebcamWidgets::pageDropRouting() {
    QFETCH(QString, over);
    QFETCH(bool, toPage);
    // The window delivers the drop to the innermost widget that takes drops, as a real drag does.
    DropCatcher window;
    auto* column = new QVBoxLayout(&window);
    auto* outside = new QLabel(QStringLiteral("Kopfzeile"), &window);
    outside->setObjectName(QStringLiteral("outside_label"));
    column->addWidget(outside);
    auto* page = new WebcamTabPage(&window);
    // The stretch gives the page all the height left below the header label.
    column->addWidget(page, 1);
    // The rows for the address label and the open button need cards to aim at.
    page->setWebcams(threeWebcams());
    window.resize(600, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy dropped(page, &WebcamTabPage::addressesDropped);

    auto* target = window.findChild<QWidget*>(over);
    // A hidden target would map to a point that belongs to some other widget.
    QVERIFY(target && target->isVisible());
    // The events are sent to the window, so the point has to be in window coordinates.
    const QPoint at = target->mapTo(&window, target->rect().center());
    auto data = std::unique_ptr<QMimeData>(uriListData("https://a.example/\r\nhttps://b.example/\r\n"));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &enter);
    // Accepted in each row, by the page or by the catcher, so it does not tell who took the drag;
    // the two counts below do.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &drop);
    QVERIFY(drop.isAccepted());

    // Together the counts demand exactly one receiver: a drop handled twice, or by the wrong
    // widget, fails.
    QCOMPARE(dropped.size(), toPage ? 1 : 0);
    QCOMPARE(window.drops, toPage ? 0 : 1);
    if (toPage)
        QCOMPARE(dropped.at(0).at(0).toStringList(),
                 (QStringList{"https://a.example/", "https://b.example/"}));
}

// As the Q_OBJECT class is defined in this .cpp, the moc file is included at the end.
QTEST_MAIN(TestWebcamWidgets)
#include "test_webcam_widgets.moc"
