// SPDX-License-Identifier: MIT
// The main window on a screen smaller than its usual size: a netbook of 1024 x 600 px.
#include "support/app_fixture.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class SmallScreenTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowOnA1024x600ScreenFits() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen, QRect(40, 30, 1024, 600));
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QWidget* window = app.rootWidget();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Inside the offscreen frame of 2 px on every side.
        const QMargins frame = window->windowHandle()->frameMargins();
        QCOMPARE(frame, QMargins(2, 2, 2, 2));
        QCOMPARE(window->size(), QSize(1020, 596));
        QCOMPARE(window->minimumSize(), QSize(1000, 596));
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        // The minimum still holds the window to what the screen has.
        window->resize(400, 300);
        QCOMPARE(window->size(), QSize(1000, 596));
    }
};

int main(int argc, char** argv) {
    // The offscreen platform takes its screens from a file, read when the application starts.
    QTemporaryDir dir;
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    const QByteArray layout =
        R"({"screens": [{"name": "klein", "x": 40, "y": 30, "width": 1024, "height": 600}]})";
    if (!dir.isValid() || !screens.open(QIODevice::WriteOnly) || screens.write(layout) != layout.size())
        return 1;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_small_screen.moc"
