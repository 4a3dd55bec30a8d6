// SPDX-License-Identifier: MIT
// The main window: size, title, main area, clock and the placement of child windows.
#include "app/header_bar.h"
#include "app/tab_strip.h"
#include "core/child_placement.h"
#include "support/app_fixture.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

// Starts the dashboard through an AppFixture and checks its window from outside: size, title,
// tabs, button texts, clock and child windows. A test that needs a certain configuration writes it
// before start(), then reads widgets through the app's accessors or the saved file through the
// fixture. The placement arithmetic is tested twice, as a plain function on rectangles and through
// position_child_over_main on real windows, where the screen size matters too.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowHasItsSizeAndTitle() {
        AppFixture fixture;
        fixture.writeConfig(
            R"({"settings": {"dashboard_name": "Büro", "dashboard_name_v21_migrated": true}})");
        DashboardApp& app = fixture.start();
        QCOMPARE(app.rootWidget()->windowTitle(), QStringLiteral("Dashboard"));
        QCOMPARE(app.rootWidget()->size(), QSize(1350, 850));
        QCOMPARE(app.rootWidget()->minimumSize(), QSize(1000, 650));
        app.rootWidget()->resize(400, 300);
        QCOMPARE(app.rootWidget()->size(), QSize(1000, 650));
    }

    void startsWithWrongTypesEverywhere() {
        AppFixture fixture;
        fixture.writeConfig(
            "{\"tabs\": {\"Start\": [\"https://www.a.de/x\", 5, {\"path\": \"/srv/b.pdf\"}], \" \": [], "
            "\"Zwei\": 3},"
            " \"webcams\": {\"a\": 1}, \"vpn_profiles\": \"x\", \"settings\": {\"header_color\": 5,"
            " \"startup_tab_mode\": 7, \"startup_tab\": [], \"last_active_tab\": {\"a\": 1},"
            " \"tab_view_modes\": {\"Start\": 3}, \"tab_colors\": {\"Start\": 12, \"Zwei\": \"kein\"},"
            " \"dashboard_name_v21_migrated\": \"ja\"}}");
        DashboardApp& app = fixture.start();
        // The tab named by a single blank is dropped, Zwei stays although its content is the
        // number 3, and the webcam tab comes last although the file has none under tabs.
        QCOMPARE(app.tabs().tabOrder(), QStringList({"Start", "Zwei", QString::fromUtf8("📷 Webcams")}));
        // Mode 7, the empty list for startup_tab and the object for last_active_tab name no usable
        // tab, which leaves the first one.
        QCOMPARE(app.tabs().activeTab().value_or(QString()), QStringLiteral("Start"));
        // Unusable colours are replaced by the palette colour of the tab's position.
        QCOMPARE(app.tabs().get_tab_color("Zwei").toUpper(), QStringLiteral("#0F766E"));
        app.tabs().select_tab("Zwei");
        app.tabs().select_tab("Start");
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["last_active_tab"]), QStringLiteral("Start"));
    }

    void mainAreaHasTabBarAndWhitePages() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QCOMPARE(app.tabs().tabBarFrame()->height(), 45);
        QCOMPARE(app.tabs().tabBarFrame()->palette().color(QPalette::Window), QColor("#DDE3EA"));
        QCOMPARE(app.tabs().tabContentContainer()->palette().color(QPalette::Window), QColor(Qt::white));
        // The bar spans the main area's width inside its 12 px padding.
        QCOMPARE(app.tabs().tabBarFrame()->width(), app.rootWidget()->width() - 24);
        QVERIFY(app.tabs().tabContentContainer()->height() > 400);
    }

    // Qt's own texts are German from the start, whatever the system language.
    void qtOwnButtonsAreGerman_data() {
        // One int serves both classes, since QDialogButtonBox and QMessageBox give their standard
        // buttons the same values.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "&Ja";
        QTest::newRow("no") << int(QDialogButtonBox::No) << "&Nein";
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "Abbrechen";
        QTest::newRow("save") << int(QDialogButtonBox::Save) << "Speichern";
        QTest::newRow("close") << int(QDialogButtonBox::Close) << QString::fromUtf8("Schließen");
    }
    void qtOwnButtonsAreGerman() {
        QFETCH(int, button);
        QFETCH(QString, text);
        AppFixture fixture;
        fixture.start();
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
        QMessageBox question(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("Text"),
                             QMessageBox::StandardButtons(button));
        QCOMPARE(question.button(QMessageBox::StandardButton(button))->text(), text);
    }

    void clockShowsDateAndTime() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        const QRegularExpression format(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}  \\d{2}:\\d{2}:\\d{2}$"));
        QVERIFY2(format.match(app.header().clock_var().get()).hasMatch(),
                 qPrintable(app.header().clock_var().get()));
        QCOMPARE(app.header().clock_label()->text(), app.header().clock_var().get());
        const QDateTime shown =
            QDateTime::fromString(app.header().clock_var().get(), QStringLiteral("dd.MM.yyyy  HH:mm:ss"));
        QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2);
        // It ticks.
        const QString first = app.header().clock_var().get();
        // The macro keeps the event loop running while it waits, so the clock can update; 2500 ms
        // leaves room for more than one change of the seconds.
        QTRY_VERIFY_WITH_TIMEOUT(app.header().clock_var().get() != first, 2500);
    }

    void childPlacement_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("child");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("expected");
        const QSize screen(1920, 1080);
        // x is 100 + (1350 - 680) / 2 = 435 and y is 50 + (850 - 620) / 2 = 165.
        QTest::newRow("centred") << QRect(100, 50, 1350, 850) << QSize(680, 620) << screen
                                 << QPoint(435, 165);
        QTest::newRow("odd difference rounds down")
            << QRect(0, 0, 1001, 651) << QSize(500, 300) << screen << QPoint(250, 175);
        // Centring gives (-575, -325), and the far limit 1920 - 2500 is negative as well, so the
        // bound at 0 has to win over the one at the right and bottom edges.
        QTest::newRow("larger than screen")
            << QRect(0, 0, 1350, 850) << QSize(2500, 1500) << screen << QPoint(0, 0);
        QTest::newRow("left of and above the screen")
            << QRect(-600, -400, 1000, 650) << QSize(920, 590) << screen << QPoint(0, 0);
        // Centring gives (1740, 930); the child is pulled back to 1920 - 920 = 1000 and 1080 - 590
        // = 490, so that it ends at the screen's far edges.
        QTest::newRow("right of the screen")
            << QRect(1700, 900, 1000, 650) << QSize(920, 590) << screen << QPoint(1000, 490);
        QTest::newRow("main not laid out")
            << QRect(300, 200, 0, 0) << QSize(100, 50) << screen << QPoint(250, 175);
    }
    void childPlacement() {
        QFETCH(QRect, main);
        QFETCH(QSize, child);
        QFETCH(QSize, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(centredChildPosition(main, child, screen), expected);
    }

    void positionChildOverMainUsesGivenSize() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QWidget child;
        child.setWindowTitle(QStringLiteral("Kind"));
        app.position_child_over_main(&child, 300, 200);
        QCOMPARE(child.size(), QSize(300, 200));
        QVERIFY(child.isVisible());
        QCOMPARE(child.parentWidget(), app.rootWidget());
        // Centred over a main window of 1000 x 650 at (20, 10): (20 + 350, 10 + 225).
        const QSize screen = app.rootWidget()->screen()->geometry().size();
        // The child reaches to 370 + 300 = 670 and 235 + 200 = 435; on a smaller screen it would
        // be pushed back and the position expected below would not hold.
        QVERIFY2(screen.width() >= 670 && screen.height() >= 435, "the screen is too small to centre on");
        app.rootWidget()->setGeometry(20, 10, 1000, 650);
        // The expected positions count from this origin, so a window system that puts the window
        // elsewhere fails here and not in the placement check.
        QCOMPARE(app.rootWidget()->mapToGlobal(QPoint(0, 0)), QPoint(20, 10));
        app.position_child_over_main(&child, 300, 200);
        QCOMPARE(child.pos(), QPoint(370, 235));
        // Near the right edge of the screen the child stays on it.
        app.rootWidget()->setGeometry(screen.width() - 100, 10, 1000, 650);
        app.position_child_over_main(&child, 300, 200);
        // Centring would put x at the screen's width + 250, so it is pulled back to leave the
        // child's 300 pixels; y needs no change.
        QCOMPARE(child.pos(), QPoint(screen.width() - 300, 235));
        // The placement call made the main window the parent of this stack object; detaching it
        // ends that ownership before either is destroyed.
        child.setParent(nullptr);
    }

    void positionChildOverMainWithoutSizeKeepsTheLargerSize() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        app.rootWidget()->setGeometry(20, 10, 1000, 650);
        // Never shown yet: the size its content asks for counts.
        QWidget child;
        auto* column = new QVBoxLayout(&child);
        // Without margins the layout asks for exactly 300 x 200, the content's fixed size.
        column->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(&child);
        content->setFixedSize(300, 200);
        column->addWidget(content);
        app.position_child_over_main(&child);
        QCOMPARE(child.size(), QSize(300, 200));
        QCOMPARE(child.pos(), QPoint(370, 235));
        // Made larger by the user: the current size counts.
        child.resize(500, 400);
        // Going back to the layout's size hint here would shrink the window to 300 x 200. With 500
        // x 400 kept, the place is 20 + 250 = 270 and 10 + 125 = 135.
        app.position_child_over_main(&child);
        QCOMPARE(child.size(), QSize(500, 400));
        QCOMPARE(child.pos(), QPoint(270, 135));
        child.setParent(nullptr);
    }
};

// Widgets need a QApplication; this macro creates one that the slots share, while each AppFixture
// starts a DashboardApp of its own.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
