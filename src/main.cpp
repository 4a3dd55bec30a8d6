// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/prompts.h"
#include "core/credential_store.h"
#include "core/platform/platform.h"
#include "core/user_folders.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

// For the start-up benchmark: DASHBOARD_EXIT_AFTER_FIRST_FRAME prints the monotonic time of the first
// painted frame of the main window (the paint of any of its widgets) and ends the program.
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_done = true;
            std::printf("first-frame %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    bool m_done = false;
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
