// SPDX-License-Identifier: MIT
#include "app/after_first_frame.h"
#include "app/askpass_mode.h"
#include "app/dashboard_app.h"
#include "app/entry_drops.h"
#include "app/first_frame_probe.h"
#include "core/background_work.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/credential_store.h"
#include "core/home_folders.h"
#include "core/http_client.h"
#include "core/leftovers.h"
#include "core/platform/platform.h"
#include "core/process_launcher.h"
#include "core/single_instance.h"
#include "core/sudo_askpass.h"
#include "core/user_folders.h"
#include "core/vpn_auth_file.h"
#include "ui/font_warm_up.h"
#include "ui/german_locale.h"
#include "ui/prompts.h"
#ifdef DASHBOARD_FIRST_FRAME_DUMP
#include "first_frame_dump.h"
#endif

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace {

void reportLeftovers(const QStringList& removed) {
    if (!removed.isEmpty())
        consoleLine(QStringLiteral("Reste eines beendeten Programms entfernt"),
                    QDir::toNativeSeparators(removed.join(QStringLiteral(", "))));
}

// Everything of the program but the application object, so that all of it is gone when run ends.
int run(QApplication& app) {
    Platform& platform = systemPlatform();

    // A second start hands over to the running copy before anything is read or migrated. Claimed
    // before the application name is set: the start-up lock recognises a live holder by the name
    // of its executable.
    const UserFolders folders = UserFolders::forPlatform(platform);
    if (folders.userDataDir.isEmpty()) {
        // Anywhere else would be a guess (the root of the file system); nothing is written.
        const QString why = QStringLiteral(
            "Weder HOME noch die Benutzerdatenbank nennen einen Benutzerordner. Ohne ihn hat das "
            "Dashboard keinen Ort für seine Daten; es speichert nichts und wird beendet.");
        consoleLine(QStringLiteral("Kein Benutzerordner"), why);
        QtPrompts().error(nullptr, QStringLiteral("Kein Benutzerordner"), why);
        return 1;
    }
    SingleInstance instance(SingleInstance::defaultRuntimeFolder(), folders.userDataDir);
    if (instance.claim() == SingleInstance::Role::HandedOver) {
        consoleLine(QStringLiteral("Dashboard läuft bereits"),
                    QStringLiteral("Fenster des laufenden Programms aktiviert"));
        return 0;
    }
    // No other copy uses this data folder now; what is older and held by nobody was left by one
    // that was killed. The credentials file goes first: it holds a password in clear.
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    reportLeftovers(removeLeftovers({vpnCredentialsPlace(QDir::tempPath())}, startedAt));

    QApplication::setApplicationName(QStringLiteral("Dashboard"));
    QApplication::setOrganizationName(QStringLiteral("Orvantis"));
    // Wayland and the task bar find the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orvantis.dashboard"));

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
                         folders,
                         legacyDocumentsDir()};
    services.askpassProgram = QCoreApplication::applicationFilePath();

    // Qt's own drag and drop is present on every platform, so the main window always accepts drops.
    QWidget window;
    consoleLine(QStringLiteral("Drag & Drop Hauptfenster"), QStringLiteral("aktiv"));

    DashboardApp dashboard(&window, std::move(services));
    dashboard.drops().setup_drag_drop();
    FirstFrameProbe benchmarkQuit(&window);
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        app.installEventFilter(&benchmarkQuit);
#ifdef DASHBOARD_FIRST_FRAME_DUMP
    installFirstFrameDump(&window);
#endif
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
        consoleLine(QStringLiteral("Zweiter Start"), QStringLiteral("Fenster nach vorne geholt"));
    });
    // The data folder may hold large leftovers: removed after the first frame, off the window's thread.
    runAfterFirstFrame(
        &window, &window,
        [places = dataLeftoverPlaces(folders, backupFolder(platform.homeFolder())), startedAt] {
            QThreadPool::globalInstance()->start(
                [places, startedAt] { reportLeftovers(removeLeftovers(places, startedAt)); });
        });
    window.show();
    return QApplication::exec();
}

// sudo's password helper: before the one-copy check and before anything is read, so that it also
// serves while the dashboard runs; nothing but the password reaches standard output.
std::optional<int> runAsAskpass(int& argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<QString> prompt = sudo_askpass::promptFromArguments(
        arguments, qEnvironmentVariableIsSet(sudo_askpass::MARKER_VARIABLE));
    if (!prompt)
        return std::nullopt;
    QApplication app(argc, argv);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    return runAskpass(*prompt, out);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> code = runAsAskpass(argc, argv))
        return *code;
    // Before any thread starts that might format with the locale.
    use_german_locale();
    const FontWarmUp fonts;
    QApplication app(argc, argv);
    FontWarmUp::applicationReady();
    int code = 0;
    {
        // The thread reads Qt's font list: it ends before the application object does.
        const auto fontsBeforeApplication = qScopeGuard([] { FontWarmUp::wait(); });
        code = run(app);
    }
    // Closing the window ends the program at once, also while background work or host lookups run.
    endProgramNow(code, vpn_auth_file::removeAllPendingNow);
}
