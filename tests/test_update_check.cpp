// SPDX-License-Identifier: MIT
// The update check against a local endpoint: the header notice, the download into home/Downloads
// and its messages.
#include "app/clickable_label.h"
#include "app/header_bar.h"
#include "app/update_check.h"
#include "core/service_addresses.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/fixture_text.h"
#include "support/test_server.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

const std::string ENDPOINT = "/2018/wp-json/orvantis/v1/dashboard-update";

std::string listingFixture() {
    return fixtureText(QStringLiteral("update_listing_same_version.json"));
}

QProgressDialog* findProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("update_download_progress"))
            return qobject_cast<QProgressDialog*>(widget);
    }
    return nullptr;
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void noticeForANewerPackage_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("notice");
        QTest::newRow("only the running version") << QString::fromStdString(listingFixture()) << QString();
        QTest::newRow("2.1.0 is newer than 2.1") << "[\"Dashboard-v2.1.zip\", \"Dashboard-v2.1.0.zip\"]"
                                                 << "Neueste Version: 2.1.0";
        QTest::newRow("2.10 beats 2.9, capitals match")
            << "<a href='DASHBOARD-V2.9.zip'>x</a> <a href='dashboard-v2.10.ZIP'>y</a>"
            << "Neueste Version: 2.10";
        QTest::newRow("one or four numbers are no package")
            << "Dashboard-v3.zip Dashboard-v3.0.0.1.zip Dashboard-v2.0.zip" << QString();
    }
    void noticeForANewerPackage() {
        QFETCH(QString, listing);
        QFETCH(QString, notice);
        TestServer server;
        server.serve(ENDPOINT, listing.toStdString(), "application/json");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_COMPARE(server.hits(ENDPOINT), 1);
        QTRY_VERIFY(app.updates().latestAvailable().has_value());
        QCOMPARE(app.updates().latest_version_var().get(), notice);
        QCOMPARE(app.header().latest_version_label()->isVisible(), !notice.isEmpty());
        QCOMPARE(app.header().latest_version_label()->text(), notice);
    }

    void failedCheckHidesTheNotice() {
        TestServer server;
        server.status(ENDPOINT, 500, "kaputt");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            QTRY_COMPARE(server.hits(ENDPOINT), 1);
            QTest::qWait(50);
            QCOMPARE(app.updates().latest_version_var().get(), QString());
            QVERIFY(!app.header().latest_version_label()->isVisible());
        });
        QVERIFY2(output.contains("Versionsprüfung: "), output.constData());
    }

    void downloadFromTheNotice() {
        TestServer server;
        server.serve(ENDPOINT, "{\"files\": [\"Dashboard-v2.2.zip\"]}", "application/json");
        server.serve(ENDPOINT + "Dashboard-v2.2.zip", std::string(300000, 'P'), "application/zip");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        const QString target =
            QDir(fixture.home.path()).filePath(QStringLiteral("Downloads/Dashboard-v2.2.zip"));

        for (int round = 1; round <= 2; ++round) { // the second download replaces the first
            QTest::mouseClick(app.header().latest_version_label(), Qt::LeftButton);
            QTRY_COMPARE(fixture.prompts.asked.size(), round);
            QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("information"));
            QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("Version aktualisieren"));
            QCOMPARE(fixture.prompts.asked.last().text,
                     QStringLiteral("Download abgeschlossen:\n\n") + target);
            QCOMPARE(fileContent(target), QByteArray(300000, 'P'));
        }
        // Each download checks the endpoint first.
        QCOMPARE(server.hits(ENDPOINT), 3);
    }

    void downloadFailures_data() {
        QTest::addColumn<int>("listingStatus");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<int>("packageStatus");
        QTest::addColumn<bool>("messageIsNoVersion");
        QTest::newRow("no package named") << 200 << "{}" << 200 << true;
        QTest::newRow("package missing") << 200 << "Dashboard-v2.2.zip" << 404 << false;
    }
    void downloadFailures() {
        QFETCH(int, listingStatus);
        QFETCH(QString, listing);
        QFETCH(int, packageStatus);
        QFETCH(bool, messageIsNoVersion);
        TestServer server;
        server.status(ENDPOINT, listingStatus, listing.toStdString());
        server.status(ENDPOINT + "Dashboard-v2.2.zip", packageStatus, "halb");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_COMPARE(server.hits(ENDPOINT), 1);
        app.updates().download_latest_version();
        QTRY_COMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("error"));
        QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("Version aktualisieren"));
        if (messageIsNoVersion)
            QCOMPARE(fixture.prompts.asked.last().text,
                     QStringLiteral("Keine Version zum Herunterladen gefunden."));
        else
            QVERIFY(!fixture.prompts.asked.last().text.isEmpty());
        QVERIFY(!QFile::exists(
            QDir(fixture.home.path()).filePath(QStringLiteral("Downloads/Dashboard-v2.2.zip"))));
    }

    // A long download shows its progress and can be cancelled; nothing is left under the name.
    void longDownloadShowsProgressAndCancels() {
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.4.zip", "text/plain");
        static constexpr size_t total = 64 * 1024 * 200;
        server.on(ENDPOINT + "Dashboard-v2.4.zip", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                total, "application/zip", [](size_t offset, size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    const std::string chunk(std::min<size_t>(length, 64 * 1024), 'Z');
                    (void)offset;
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        app.updates().download_latest_version();
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY(
            (progress = app.root->findChild<QProgressDialog*>(QStringLiteral("update_download_progress"))) &&
            progress->isVisible());
        QCOMPARE(progress->windowTitle(), QStringLiteral("Version aktualisieren"));
        QTRY_VERIFY(progress->value() > 0);
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
        cancel->click();
        QTRY_VERIFY(!app.root->findChild<QProgressDialog*>(QStringLiteral("update_download_progress")));
        QTest::qWait(100);
        QCOMPARE(fixture.prompts.asked.size(), 0);
        const QDir downloads(QDir(fixture.home.path()).filePath(QStringLiteral("Downloads")));
        QCOMPARE(downloads.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Asked for from a modal dialog (the settings): the progress and its "Abbrechen" stay in reach
    // above that dialog, and the boxes afterwards belong to it.
    void downloadFromAModalDialogCanBeCancelled() {
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.4.zip", "text/plain");
        static constexpr size_t total = 64 * 1024 * 200;
        server.on(ENDPOINT + "Dashboard-v2.4.zip", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                total, "application/zip", [](size_t, size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    const std::string chunk(std::min<size_t>(length, 64 * 1024), 'Z');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        app.root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.root));
        QDialog settings(app.root);
        settings.setWindowModality(Qt::ApplicationModal);
        settings.resize(400, 300);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        app.updates().download_latest_version();
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY((progress = findProgress()) && progress->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        QTRY_VERIFY(progress->value() > 0);
        // Through the window system, as a user's click arrives: a blocked window never gets it.
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QWindow* window = progress->windowHandle();
        const QPoint at = cancel->mapTo(progress, cancel->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(!findProgress());
        QTest::qWait(100);
        QCOMPARE(fixture.prompts.asked.size(), 0);
        const QDir downloads(QDir(fixture.home.path()).filePath(QStringLiteral("Downloads")));
        QCOMPARE(downloads.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void downloadKeepsTheLastGoodCheck() {
        TestServer server;
        auto calls = std::make_shared<std::atomic<int>>(0);
        server.on(ENDPOINT, [calls](const httplib::Request&, httplib::Response& response) {
            // Only the first check succeeds.
            if ((*calls)++ == 0) {
                response.set_content("Dashboard-v2.3.zip", "text/plain");
            } else {
                response.status = 503;
            }
        });
        server.serve(ENDPOINT + "Dashboard-v2.3.zip", "paket", "application/zip");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        app.updates().download_latest_version();
        QTRY_COMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("information"));
        // The failed check hid the notice; the download still used what the first check found.
        QVERIFY(!app.header().latest_version_label()->isVisible());
        QCOMPARE(
            fileContent(QDir(fixture.home.path()).filePath(QStringLiteral("Downloads/Dashboard-v2.3.zip"))),
            QByteArray("paket"));
    }
};

QTEST_MAIN(UpdateCheckTest)
#include "test_update_check.moc"
