// SPDX-License-Identifier: MIT
#include "support/app_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

AppFixture::AppFixture() {
    platform.home = home.path();
    platform.env.insert(QStringLiteral("LOCALAPPDATA"), home.filePath(QStringLiteral("AppData/Local")));
    folders = UserFolders::forPlatform(platform);
    legacyDir = home.filePath(QStringLiteral("program/Dokumente"));
}

AppFixture::~AppFixture() {
    stop();
}

void AppFixture::writeConfig(const QByteArray& text) {
    QDir().mkpath(folders.userDataDir);
    QFile file(folders.configFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

DashboardApp& AppFixture::start() {
    stop();
    window = std::make_unique<QWidget>();
    AppServices services{platform,  prompts, credentials, clock,        processes,
                         addresses, folders, legacyDir,   fetchFavicons};
    app = std::make_unique<DashboardApp>(window.get(), std::move(services));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return *app;
}

void AppFixture::stop() {
    app.reset();
    window.reset();
}

Json AppFixture::configOnDisk() const {
    QFile file(folders.configFile);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}
