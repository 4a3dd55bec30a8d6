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

// For the start-up benchmark: DASHBOARD_EXIT_AFTER_FIRST_FRAME ends the program after its first paint.
class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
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
    QuitAfterFirstPaint benchmarkQuit;
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        window.installEventFilter(&benchmarkQuit);
    window.show();
    return QApplication::exec();
}
