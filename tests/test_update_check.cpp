// SPDX-License-Identifier: MIT
// The update check against a local endpoint: the header notice, the download into home/Downloads
// and its messages.
#include "app/header_bar.h"
#include "app/update_check.h"
#include "core/http_client.h"
#include "core/service_addresses.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/fake_platform.h"
#include "support/file_size_limit.h"
#include "support/fixture_text.h"
#include "support/scripted_prompts.h"
#include "support/test_server.h"
#include "support/zip_bytes.h"
#include "ui/clickable_label.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// The tests serve a package under this path with the file name appended directly, without a slash
// between them. The client asks for exactly that address.
const std::string ENDPOINT = "/2018/wp-json/orvantis/v1/dashboard-update";

// A listing that names only the running version, so the check succeeds but has nothing to
// announce.
std::string listingFixture() {
    return fixtureText(QStringLiteral("update_listing_same_version.json"));
}

// Searches the top-level windows by object name and returns null when there is none. A hidden
// window is found too, so callers that need it on the screen also ask isVisible().
QProgressDialog* findProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("update_download_progress"))
            return qobject_cast<QProgressDialog*>(widget);
    }
    return nullptr;
}

// A missing file reads as empty, so a comparison with a package fails instead of stopping the
// test.
QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An update package of about the given size.
QByteArray packageZip(qsizetype size) {
    return makeZip(
        {{"Dashboard/dashboard.bin", noiseBytes(size)}, {"Dashboard/Lies mich.txt", "Entpacken."}});
}

// Serves body in slices of 64 KiB with a pause after each: with a declared length, or as a chunked
// stream that simply ends, which the client cannot tell from a whole body.
void servePackage(TestServer& server, const std::string& path, const QByteArray& body, bool declareLength,
                  std::chrono::milliseconds pause = {}) {
    // The server calls the handler long after this function has returned, so the bytes need an
    // owner of their own. The shared pointer lets the handler and the provider hold the same copy.
    const auto data = std::make_shared<const std::string>(body.toStdString());
    server.on(path, [data, declareLength, pause](const httplib::Request&, httplib::Response& response) {
        // The offset is the number of bytes already sent, so the function needs no state between
        // two calls.
        const auto slice = [data, pause](size_t offset, httplib::DataSink& sink) {
            // Ends the chunked stream, which has no length that could tell the server when to
            // stop. With a declared length the server stops by itself once that many bytes are
            // sent.
            if (offset >= data->size()) {
                sink.done();
                return true;
            }
            // The pause sets the least time a download takes: 2,000,000 bytes make 31 slices,
            // which at 40 ms each last about 1.2 seconds.
            std::this_thread::sleep_for(pause);
            // The last slice is shorter, so the read stays within the data. The result of write()
            // is passed on, so sending ends when the client has gone.
            return sink.write(data->data() + offset, std::min<size_t>(64 * 1024, data->size() - offset));
        };
        if (declareLength)
            response.set_content_provider(
                data->size(), "application/zip",
                [slice](size_t offset, size_t, httplib::DataSink& sink) { return slice(offset, sink); });
        else
            response.set_chunked_content_provider("application/zip", slice);
    });
}

// Hidden files are included, so a partial file left under a temporary name is noticed too.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The update check on its own, for what needs no window: its endpoint on server, a home folder
// and scripted prompts.
struct UpdateCheckAlone {
    // Takes a server that is already started, because its address goes into the service table
    // here. This body runs after all members exist, so the home folder and the address are in
    // place before a test asks for the first check.
    explicit UpdateCheckAlone(const TestServer& server) {
        platform.home = home.path();
        addresses.setBase(Service::Update, QUrl(server.url("")));
    }
    // Only names the folder; nothing here creates it.
    QString downloads() const { return QDir(home.path()).filePath(QStringLiteral("Downloads")); }

    QTemporaryDir home;
    FakePlatform platform;
    ScriptedPrompts prompts;
    HttpClient http;
    ServiceAddresses addresses;
    QWidget window;
    // Declared last on purpose. Members are built in the order of declaration and destroyed in
    // reverse, so everything handed to the update check exists before it and outlives it.
    UpdateCheck updates{http, addresses, platform, prompts, &window};
};

} // namespace

// Each test runs a small HTTP server that plays the update endpoint and, where needed, delivers a
// package. Most tests start the whole application and use the notice in the header; those that
// need no window work with UpdateCheckAlone. Answers arrive through the event loop, so results are
// polled with the QTRY macros. The scripted prompts record each message box instead of showing it,
// and the number of recorded boxes tells when a download has ended.
class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void noticeForANewerPackage_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("notice");
        QTest::newRow("only the running version") << QString::fromStdString(listingFixture()) << QString();
        // With equal leading numbers the version with one number more counts as newer.
        QTest::newRow("2.1.0 is newer than 2.1") << "[\"Dashboard-v2.1.zip\", \"Dashboard-v2.1.0.zip\"]"
                                                 << "Neueste Version: 2.1.0";
        // Compared as numbers, 10 is greater than 9; compared as text, 2.9 would win. The listing
        // may be HTML as well, and the case of the file name does not matter.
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
        // The address has to be set before start(), because the program makes its first check on
        // its own while starting.
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_COMPARE(server.hits(ENDPOINT), 1);
        // Filled as soon as a check has succeeded, even when no newer version was found. That
        // makes it the sign that the empty notice of some rows is a result and not just the
        // initial state.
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
        // The start lies inside the capture, because the message is printed while the first check
        // fails.
        const QByteArray output = captureStdout([&] {
            DashboardApp& app = fixture.start();
            QTRY_COMPARE(server.hits(ENDPOINT), 1);
            // The hit is counted on the server's side, before the client has dealt with the
            // answer. A failure changes nothing that could be polled, so a short wait has to do.
            QTest::qWait(50);
            QCOMPARE(app.updates().latest_version_var().get(), QString());
            QVERIFY(!app.header().latest_version_label()->isVisible());
        });
        // Only the beginning of the message is checked; the cause behind it is left open.
        QVERIFY2(output.contains("Versionsprüfung: "), output.constData());
    }

    void downloadFromTheNotice() {
        TestServer server;
        server.serve(ENDPOINT, "{\"files\": [\"Dashboard-v2.2.zip\"]}", "application/json");
        // The real bytes are kept, so the saved file can be compared with them in full.
        const QByteArray package = packageZip(300000);
        server.serve(ENDPOINT + "Dashboard-v2.2.zip", package.toStdString(), "application/zip");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        const QString target =
            QDir(fixture.home.path()).filePath(QStringLiteral("Downloads/Dashboard-v2.2.zip"));

        for (int round = 1; round <= 2; ++round) { // the second download replaces the first
            QTest::mouseClick(app.header().latest_version_label(), Qt::LeftButton);
            // One box for each finished download, so the number of boxes equals the round.
            QTRY_COMPARE(fixture.prompts.asked.size(), round);
            QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("information"));
            QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("Version aktualisieren"));
            QCOMPARE(fixture.prompts.asked.last().text,
                     QStringLiteral("Download abgeschlossen:\n\n") + target);
            QCOMPARE(fileContent(target), package);
        }
        // Each download checks the endpoint first.
        QCOMPARE(server.hits(ENDPOINT), 3);
    }

    void downloadFailures_data() {
        QTest::addColumn<int>("listingStatus");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<int>("packageStatus");
        QTest::addColumn<bool>("messageIsNoVersion");
        // The listing names no package, so the download never gets as far as asking for one and
        // the package status plays no part.
        QTest::newRow("no package named") << 200 << "{}" << 200 << true;
        // The name is found, but the file behind it is not there: the failure comes from the
        // second request.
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
        UpdateCheckAlone alone(server);
        alone.updates.check_latest_version();
        // The first check has to be on its way before the download is asked for, as in the running
        // program.
        QTRY_COMPARE(server.hits(ENDPOINT), 1);
        alone.updates.download_latest_version();
        QTRY_COMPARE(alone.prompts.asked.size(), 1);
        QCOMPARE(alone.prompts.asked.last().kind, QStringLiteral("error"));
        QCOMPARE(alone.prompts.asked.last().title, QStringLiteral("Version aktualisieren"));
        if (messageIsNoVersion)
            QCOMPARE(alone.prompts.asked.last().text,
                     QStringLiteral("Keine Version zum Herunterladen gefunden."));
        else
            QVERIFY(!alone.prompts.asked.last().text.isEmpty());
        // The server sends a body along with the status 404 as well. It must not end up in the
        // folder under the package's name.
        QVERIFY(!QFile::exists(QDir(alone.downloads()).filePath(QStringLiteral("Dashboard-v2.2.zip"))));
    }

    // A long download shows its progress and can be cancelled; nothing is left under the name.
    // Asked for from a modal dialog (the settings), the progress stands over that dialog, where
    // "Abbrechen" is in reach.
    void longDownloadShowsProgressAndCancels_data() {
        QTest::addColumn<bool>("fromModalDialog");
        QTest::newRow("from the main window") << false;
        QTest::newRow("from a modal dialog") << true;
    }
    void longDownloadShowsProgressAndCancels() {
        QFETCH(bool, fromModalDialog);
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.4.zip", "text/plain");
        // 200 slices of 64 KiB, about 13 MB. With 30 ms for each slice the transfer lasts at least
        // six seconds, so the click on "Abbrechen" comes well before its end. Being static, the
        // constant can be used in the handler without a capture.
        static constexpr size_t total = 64 * 1024 * 200;
        server.on(ENDPOINT + "Dashboard-v2.4.zip", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                total, "application/zip", [](size_t, size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    // The length is what is still missing of the total, so a slice never goes
                    // beyond the declared size.
                    const std::string chunk(std::min<size_t>(length, 64 * 1024), 'Z');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        app.rootWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.rootWidget()));
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        QDialog settings(app.rootWidget());
        if (fromModalDialog) {
            // Blocks input to the application's other windows, which is the situation the progress
            // window has to cope with.
            settings.setWindowModality(Qt::ApplicationModal);
            settings.resize(400, 300);
            settings.show();
            QVERIFY(QTest::qWaitForWindowExposed(&settings));
        }
        app.updates().download_latest_version();
        QProgressDialog* progress = nullptr;
        // The search is repeated inside the macro, since the window appears only after the event
        // loop has run for a while.
        QTRY_VERIFY((progress = findProgress()) && progress->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        QCOMPARE(progress->windowTitle(), QStringLiteral("Version aktualisieren"));
        // Data has to be flowing already, so that the running transfer is cancelled and not merely
        // the wait for its start.
        QTRY_VERIFY(progress->value() > 0);
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
        // Through the window system, as a user's click arrives: a blocked window never gets it.
        QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          cancel->mapTo(progress, cancel->rect().center()));
        // From here on the pointer kept above must not be used, because the window is gone. The
        // search by name is what gets repeated.
        QTRY_VERIFY(!findProgress());
        // Gives a late message box or a late write the time to show itself; the next checks expect
        // neither.
        QTest::qWait(100);
        QCOMPARE(fixture.prompts.asked.size(), 0);
        const QDir downloads(QDir(fixture.home.path()).filePath(QStringLiteral("Downloads")));
        QCOMPARE(downloads.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void downloadKeepsTheLastGoodCheck() {
        TestServer server;
        // The handler runs on the server's thread, hence the atomic counter. It is shared because
        // the handler keeps its own hold on it.
        auto calls = std::make_shared<std::atomic<int>>(0);
        server.on(ENDPOINT, [calls](const httplib::Request&, httplib::Response& response) {
            // Only the first check succeeds.
            if ((*calls)++ == 0) {
                response.set_content("Dashboard-v2.3.zip", "text/plain");
            } else {
                // The second request is the check that a download makes first. It fails, yet the
                // download has to go on with the name found before.
                response.status = 503;
            }
        });
        const QByteArray package = packageZip(1000);
        server.serve(ENDPOINT + "Dashboard-v2.3.zip", package.toStdString(), "application/zip");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        // Called directly instead of by a click, so the test does not depend on the notice staying
        // visible.
        app.updates().download_latest_version();
        QTRY_COMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("information"));
        // The failed check hid the notice; the download still used what the first check found.
        QVERIFY(!app.header().latest_version_label()->isVisible());
        QCOMPARE(
            fileContent(QDir(fixture.home.path()).filePath(QStringLiteral("Downloads/Dashboard-v2.3.zip"))),
            package);
    }
    // The package takes its name only as a whole ZIP (a stream without a length that stops half way
    // looks complete to the client); the old file stays otherwise. The progress window is gone
    // before the box with the result opens.
    void downloadResults_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("declareLength");
        QTest::addColumn<bool>("complete");
        // At 40 ms for each slice of 64 KiB the whole package takes over a second and the half one
        // more than half a second. The test needs that to see the progress window.
        const QByteArray package = packageZip(2000000);
        QTest::newRow("whole package, declared length") << package << true << true;
        QTest::newRow("whole package, no length") << package << false << true;
        // Without a declared length the transfer ends normally for the client. Only the missing
        // end of the archive tells that half of it is lacking.
        QTest::newRow("no length, stops half way") << package.left(package.size() / 2) << false << false;
        // The opposite case: the length is right and everything arrives, but the content is no
        // ZIP.
        QTest::newRow("declared length, no archive") << noiseBytes(1000000) << true << false;
    }
    void downloadResults() {
        QFETCH(QByteArray, body);
        QFETCH(bool, declareLength);
        QFETCH(bool, complete);
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.2.zip", "text/plain");
        // Slow enough for the progress window to show.
        servePackage(server, ENDPOINT + "Dashboard-v2.2.zip", body, declareLength,
                     std::chrono::milliseconds(40));
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        const QString downloads = QDir(fixture.home.path()).filePath(QStringLiteral("Downloads"));
        const QString target = QDir(downloads).filePath(QStringLiteral("Dashboard-v2.2.zip"));
        QVERIFY(QDir().mkpath(downloads));
        {
            // The inner block closes the file before the application starts, so its content is on
            // disk and no handle to it stays open.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write("alte Version"), 12);
        }
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        // Starts as true, so the check below also fails if the callback never runs.
        bool progressOverTheBox = true;
        fixture.prompts.onAsk = [&](const ScriptedPrompts::Asked&) {
            // Runs at the moment the result box is asked for. Looking later would not show which
            // came first, the closing of the progress window or the box.
            const QProgressDialog* progress = findProgress();
            progressOverTheBox = progress && progress->isVisible();
        };
        QTest::mouseClick(app.header().latest_version_label(), Qt::LeftButton);
        QTRY_VERIFY(findProgress() && findProgress()->isVisible());
        // More than the default limit, because the slow server alone takes over a second for the
        // large rows.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.prompts.asked.size(), 1, 10000);
        QVERIFY(!progressOverTheBox);
        const ScriptedPrompts::Asked& box = fixture.prompts.asked.last();
        QCOMPARE(box.title, QStringLiteral("Version aktualisieren"));
        if (complete) {
            QCOMPARE(box.kind, QStringLiteral("information"));
            QCOMPARE(box.text, QStringLiteral("Download abgeschlossen:\n\n") + target);
            QCOMPARE(fileContent(target), body);
        } else {
            QCOMPARE(box.kind, QStringLiteral("error"));
            QCOMPARE(box.text, QStringLiteral("Die heruntergeladene Datei ist kein vollständiges ZIP-Archiv: "
                                              "das Ende des Inhaltsverzeichnisses fehlt."));
            // The old file is still whole, so the download cannot have been written straight into
            // it.
            QCOMPARE(fileContent(target), QByteArray("alte Version"));
        }
        // Exactly one file in both outcomes: the new or the old package, and no partial file
        // beside it.
        QCOMPARE(filesIn(downloads), QStringList{QStringLiteral("Dashboard-v2.2.zip")});
    }

    // A disk with room for all but 10 KB of the package: the box names the cause, nothing is kept.
    void fullDiskNamesTheCause() {
#ifdef Q_OS_UNIX
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.2.zip", "text/plain");
        const QByteArray package = packageZip(3000000);
        servePackage(server, ENDPOINT + "Dashboard-v2.2.zip", package, true);
        server.start();
        UpdateCheckAlone alone(server);
        // Checked before the limit is set, so the limit affects only the download.
        alone.updates.check_latest_version();
        QTRY_VERIFY(alone.updates.latestAvailable().has_value());
        // A limit on file sizes stands in for the full disk: writing fails near the end, 10,000
        // bytes short of the whole package. The wait belongs inside, because the file is written
        // while the event loop runs.
        withFileSizeLimit(rlim_t(package.size() - 10000), [&] {
            alone.updates.download_latest_version();
            QTRY_COMPARE_WITH_TIMEOUT(alone.prompts.asked.size(), 1, 10000);
        });
        const QString downloads = alone.downloads();
        QCOMPARE(alone.prompts.asked.last().kind, QStringLiteral("error"));
        // The message names the file the user asked for, in the platform's spelling of paths,
        // followed by the system's cause.
        QCOMPARE(alone.prompts.asked.last().text,
                 QStringLiteral("Schreiben nach „%1“ fehlgeschlagen: Die Datei ist zu groß")
                     .arg(QDir::toNativeSeparators(
                         QDir(downloads).filePath(QStringLiteral("Dashboard-v2.2.zip")))));
        // Unlike in downloadResults there was no older file, so the folder has to be empty, hidden
        // files included.
        QCOMPARE(filesIn(downloads), QStringList());
#else
        QSKIP("needs a file size limit");
#endif
    }

    // Clicked again while the package comes in, the notice brings the running download's window to
    // the front instead of starting a second one beneath it.
    void secondClickBringsTheDownloadForward() {
        TestServer server;
        server.serve(ENDPOINT, "Dashboard-v2.4.zip", "text/plain");
        const std::string packagePath = ENDPOINT + "Dashboard-v2.4.zip";
        // 3,000,000 bytes make 46 slices, which at 30 ms each take about 1.4 seconds. The second
        // click has to come within that time.
        servePackage(server, packagePath, packageZip(3000000), true, std::chrono::milliseconds(30));
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        DashboardApp& app = fixture.start();
        app.rootWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.rootWidget()));
        QTRY_VERIFY(app.header().latest_version_label()->isVisible());
        QTest::mouseClick(app.header().latest_version_label(), Qt::LeftButton);
        // Becomes null by itself when the window is destroyed, so the later check can tell whether
        // the first window is still alive.
        QPointer<QProgressDialog> progress;
        QTRY_VERIFY((progress = findProgress()) && progress->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(progress));

        // Another window takes the front first. Otherwise the progress window would already be
        // active, and the second click would have nothing to show.
        QWidget other;
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        // Counted after the first download made its check, so any further hit would come from the
        // second click.
        const int checks = server.hits(ENDPOINT);
        QTest::mouseClick(app.header().latest_version_label(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), progress.data());
        QVERIFY(progress);
        int windows = 0;
        // Counts hidden windows too, so a second one waiting beneath the first does not go
        // unnoticed.
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows += widget->objectName() == QLatin1String("update_download_progress") ? 1 : 0;
        QCOMPARE(windows, 1);
        // The one download ends; no second one was started beside it.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.prompts.asked.size(), 1, 10000);
        QCOMPARE(fixture.prompts.asked.last().kind, QStringLiteral("information"));
        // The second click caused neither a new check nor, as the next line shows, a second
        // request for the package.
        QCOMPARE(server.hits(ENDPOINT), checks);
        QCOMPARE(server.hits(packagePath), 1);
        QTRY_VERIFY(!findProgress());
    }
};

// Creates the QApplication for the windows and runs all tests of the class in one process, one
// after the other.
QTEST_MAIN(UpdateCheckTest)
#include "test_update_check.moc"
