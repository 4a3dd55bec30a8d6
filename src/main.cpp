// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/first_frame_probe.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/credential_store.h"
#include "core/http_client.h"
#include "core/platform/platform.h"
#include "core/process_launcher.h"
#include "core/user_folders.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dashboard"));
    QApplication::setOrganizationName(QStringLiteral("Orvantis"));

    Platform& platform = systemPlatform();
    QtPrompts prompts;
    KeychainCredentialStore credentials(QStringLiteral("Orvantis Dashboard"));
    SystemClock clock;
    SystemProcessLauncher processes;
    HttpClient http;
    AppServices services{platform,
                         prompts,
                         credentials,
                         clock,
                         processes,
                         http,
                         ServiceAddresses::fromEnvironment(platform),
                         UserFolders::forPlatform(platform),
                         legacyDocumentsDir()};

    // Qt's own drag and drop is present on every platform, so the main window always accepts drops.
    QWidget window;
    consoleLine(QStringLiteral("Drag & Drop Hauptfenster"), QStringLiteral("aktiv"));

    DashboardApp dashboard(&window, std::move(services));
    if (!dashboard._dnd_initialized)
        dashboard._dnd_initialized = dashboard.setup_drag_drop();
    FirstFrameProbe benchmarkQuit(&window);
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        app.installEventFilter(&benchmarkQuit);
    window.show();
    return QApplication::exec();
}
