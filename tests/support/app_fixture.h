// SPDX-License-Identifier: MIT
#pragma once

#include "app/config_document.h"
#include "app/dashboard_app.h"
#include "core/credential_store.h"
#include "core/http_client.h"
#include "core/service_addresses.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_launcher.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// A real DashboardApp on a temporary home and data folder, with scripted prompts.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    // Writes a configuration file before start(); the text is taken as is.
    void writeConfig(const QByteArray& text);
    // Builds the main object and shows the window offscreen.
    DashboardApp& start();
    // Writes config, starts, and makes the window the active one with its layout settled, as keys
    // need it.
    DashboardApp& startActive(const QByteArray& config);
    // Destroys the window and main object (a restart is another start()).
    void stop();

    QString configPath() const { return folders.configFile; }
    // The configuration file as it is on disk now.
    Json configOnDisk() const;

    QTemporaryDir home;
    FakePlatform platform;
    ScriptedPrompts prompts;
    MemoryCredentialStore credentials;
    // Set before start() to run on another store (a slow keychain) instead of credentials.
    CredentialStore* credentialStore = nullptr;
    FakeClock clock;
    StandInLauncher processes;
    UserFolders folders;
    QString legacyDir;
    HttpClient http;
    // Every service points at a local port where nothing listens, so no test reaches a real host;
    // a test that serves one sets its base before start().
    ServiceAddresses addresses;
    bool fetchFavicons = false; // tests that serve icons themselves switch this on
    QString askpassProgram;     // sudo's password helper handed to direct connections
    // None: an OpenVPN installed on this machine is found only through the PATH a test gives.
    QStringList systemProgramFolders;
    // Desktop notices; none: the program's own choice (no session bus in the tests: the tray).
    Notifier* notifier = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DashboardApp> app;
};

// The texts of the tab buttons in the row, in order.
QStringList tabButtonTexts(DashboardApp& app);

// An address on 127.0.0.1 at which nothing listens right now.
QUrl closedLocalAddress();

// A JSON value as text for QCOMPARE: strings as they are, anything else in compact JSON.
inline QString jtext(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// A new NOTAM key saved as the NOTAM page saves it, the address and header kept as they are.
inline void setNotamKey(DashboardApp& app, const QString& key) {
    const Json& settings = app.config().config_data().at("settings");
    app.config().setNotamSource(jtext(settings.at("notam_api_url")), key,
                                jtext(settings.at("notam_api_key_header")));
}
