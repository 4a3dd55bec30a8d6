// SPDX-License-Identifier: MIT
#include "support/app_fixture.h"

#include "app/tab_strip.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>

// Runs a real DashboardApp against fakes inside a temporary home. The constructor derives the
// folders from the fake platform and points every service at a port that was just released.
// writeConfig places the file where the program looks for it, start builds window and program
// anew, and stop takes both down and waits for pooled work.
QUrl closedLocalAddress() {
    // A port the system just handed out and took back: nothing listens there.
    QTcpServer probe;
    // Port 0 lets the system pick a free one, which serverPort() then reports.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no local port");
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

AppFixture::AppFixture() {
    platform.home = home.path();
    platform.env.insert(QStringLiteral("LOCALAPPDATA"), home.filePath(QStringLiteral("AppData/Local")));
    // Comes after home and environment are set, as the folders are worked out from the platform.
    folders = UserFolders::forPlatform(platform);
    legacyDir = home.filePath(QStringLiteral("program/Dokumente"));
    const QUrl closed = closedLocalAddress();
    for (const Service service : ServiceAddresses::allServices())
        addresses.setBase(service, closed);
}

AppFixture::~AppFixture() {
    stop();
}

void AppFixture::writeConfig(const QByteArray& text) {
    QDir().mkpath(folders.userDataDir);
    QFile file(folders.configFile);
    // On failure QVERIFY returns from this function only, so the caller carries on without the
    // file written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

DashboardApp& AppFixture::start() {
    // Makes a second start() a restart: the old program is gone first, while the files in home
    // stay.
    stop();
    window = std::make_unique<QWidget>();
    CredentialStore& store = credentialStore ? *credentialStore : credentials;
    AppServices services{platform,  prompts, store,     clock,         processes,           http,
                         addresses, folders, legacyDir, fetchFavicons, systemProgramFolders};
    // These must be filled in before services is moved into the program below.
    services.askpassProgram = askpassProgram;
    services.notifier = notifier;
    app = std::make_unique<DashboardApp>(window.get(), std::move(services));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return *app;
}

DashboardApp& AppFixture::startActive(const QByteArray& config) {
    writeConfig(config);
    DashboardApp& started = start();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("window not active");
    // Settles the geometry now instead of when a posted layout event happens to arrive.
    window->layout()->activate();
    QApplication::processEvents();
    return started;
}

QStringList tabButtonTexts(DashboardApp& app) {
    QStringList texts;
    for (QLabel* label : app.tabs().tabRow()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->objectName() == QLatin1String("tab_button"))
            texts << label->text();
    }
    return texts;
}

void AppFixture::stop() {
    // The program was built on the window's raw pointer, so it goes first. Resetting empty
    // pointers does nothing, so the destructor may follow an explicit stop().
    app.reset();
    window.reset();
    // Pooled work of the program (the VPN status query, a logo being decoded) uses this fixture's
    // platform; the program leaves it running at its end, the fixture must not go before it.
    QThreadPool::globalInstance()->waitForDone();
}

Json AppFixture::configOnDisk() const {
    QFile file(folders.configFile);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    // The last argument turns exceptions off: broken text gives a discarded value, a missing file
    // the null value above.
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}
