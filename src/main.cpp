// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/prompts.h"
#include "core/credential_store.h"
#include "core/platform/platform.h"
#include "core/user_folders.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

// For the start-up benchmark: DASHBOARD_EXIT_AFTER_FIRST_FRAME ends the program once the first
// frame of the main window has been painted (the paint of any of its widgets).
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dashboard"));
    QApplication::setOrganizationName(QStringLiteral("Orvantis"));

    Platform& platform = systemPlatform();
    QtPrompts prompts;
    KeychainCredentialStore credentials(QStringLiteral("Orvantis Dashboard"));
    AppServices services{platform,
                         prompts,
                         credentials,
                         ServiceAddresses::fromEnvironment(platform),
                         UserFolders::forPlatform(platform),
                         legacyDocumentsDir()};

    // Qt's own drag and drop is present on every platform, so the main window always accepts drops.
    QWidget window;
    std::printf("Drag & Drop Hauptfenster: aktiv\n");
    std::fflush(stdout);

    DashboardApp dashboard(&window, std::move(services));
    if (!dashboard._dnd_initialized)
        dashboard._dnd_initialized = dashboard.setup_drag_drop();
    QuitAfterFirstPaint benchmarkQuit(&window);
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        app.installEventFilter(&benchmarkQuit);
    window.show();
    return QApplication::exec();
}
