// SPDX-License-Identifier: MIT
#pragma once

#include "app/config_document.h"
#include "app/dashboard_app.h"
#include "bench_screen.h"
#include "core/clock.h"
#include "core/credential_store.h"
#include "core/http_client.h"
#include "core/platform/platform.h"
#include "core/process_launcher.h"
#include "core/user_folders.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// The real main window on a temporary data folder, shown offscreen, for benchmarks.
struct BenchApp {
    QTemporaryDir data;
    QtPrompts prompts;
    MemoryCredentialStore credentials;
    SystemClock clock;
    SystemProcessLauncher processes;
    HttpClient http;
    QWidget window;
    std::unique_ptr<DashboardApp> app;

    // Services at the given addresses; by default the built-in ones. A configuration text, when
    // given, is the file the program starts from.
    explicit BenchApp(ServiceAddresses addresses = ServiceAddresses(), const QByteArray& config = {}) {
        const UserFolders folders = UserFolders::under(data.path());
        if (!config.isEmpty()) {
            QDir().mkpath(QFileInfo(folders.configFile).absolutePath());
            QFile file(folders.configFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
                qFatal("configuration not written");
        }
        AppServices services{systemPlatform(),
                             prompts,
                             credentials,
                             clock,
                             processes,
                             http,
                             std::move(addresses),
                             folders,
                             data.filePath("legacy")};
        app = std::make_unique<DashboardApp>(&window, std::move(services));
        window.show();
        QApplication::processEvents();
    }
};
