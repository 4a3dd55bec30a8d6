// SPDX-License-Identifier: MIT
// Desktop notices on the real main window offscreen, against a fake notification service on a
// private session bus: which events notify, the click that brings the window to the front, the
// setting, and the tray taking over where the service is missing.
#ifndef DASHBOARD_HAVE_DBUS
#include <QTest>

// The notification service is reached over D-Bus, which only Linux builds have.
class DesktopNoticesTest : public QObject {
    Q_OBJECT
private slots:
    // Skipping makes the test run say why nothing was checked. The class has the same name as the
    // full one below, so the main macro and the moc include at the end of the file serve both
    // builds.
    void needsDbus() { QSKIP("built without D-Bus: no notification service to test against"); }
};
#else
#include "app/config_document.h"
#include "app/footer_bar.h"
#include "app/status_lights.h"
#include "app/update_check.h"
#include "app/vpn_controller.h"
#include "core/dbus_notifier.h"
#include "core/fallback_notifier.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/dialog_driver.h"
#include "support/files.h"
#include "support/mnemonics.h"
#include "support/openvpn_peer.h"
#include "support/recording_notifier.h"
#include "support/test_server.h"
#include "ui/desktop_notifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
// Qt keeps bus connections by name. The two names give the fake service and the program separate
// connections within this one process, so notices and clicks really travel over the private bus,
// and cleanup() can close each of them by name.
const QString FAKE_CONNECTION = QStringLiteral("fake-notification-service");
const QString CLIENT_CONNECTION = QStringLiteral("dashboard-notices");
const std::string UPDATE_ENDPOINT = "/2018/wp-json/orvantis/v1/dashboard-update";
// Sent through the notifier after a test's events: the service has seen everything before it.
const QString END_MARK = QStringLiteral("Ende");

// A bus daemon of the test's own, with no services of this machine to start on demand.
class PrivateBus {
public:
    // Returns true once the daemon has printed its address, which is what clients connect to.
    // False means that the program could not be started or printed nothing in time; the caller
    // then skips the tests instead of failing them.
    bool start(const QString& folder) {
        const QString config = folder + QStringLiteral("/bus.conf");
        // The socket is created inside the given folder, which therefore has to outlive the
        // daemon. The policy lets a client own any name, which the fake service needs to claim the
        // notification name.
        writeFile(config,
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:tmpdir=" +
                      folder.toUtf8() +
                      "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                      "<allow own=\"*\"/></policy></busconfig>\n");
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // The address is printed to standard output, which the loop below reads. Without forking,
        // the QProcess is the daemon itself, so stop() ends the right process.
        m_daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                               QStringLiteral("--nofork")});
        // Keeps messages on standard error out of the address.
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start(QIODevice::ReadOnly);
        if (!m_daemon.waitForStarted(5000))
            return false;
        // The address may arrive in pieces, so reading goes on until the line is complete. Each
        // wait is limited to 5 seconds; if one fails, the loop ends and an empty result makes
        // start() return false.
        QByteArray printed;
        while (!printed.contains('\n') && m_daemon.waitForReadyRead(5000))
            printed += m_daemon.readAllStandardOutput();
        address = QString::fromUtf8(printed).trimmed();
        return !address.isEmpty();
    }
    // May be called more than once: cleanupTestCase() calls it and the destructor calls it again,
    // when the daemon is no longer running and there is nothing to do.
    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    ~PrivateBus() { stop(); }

    QString address;

private:
    QProcess m_daemon;
};

// The desktop's notification service as far as the program uses it: records every notice and
// clicks one on request.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments of one Notify call as they came over the bus, together with the id it was
    // answered with.
    struct Shown {
        uint id;
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
    };
    // In order of arrival, end marks included. It grows until the service is replaced for the next
    // test, and Notify() derives the next id from its size, so removing entries would hand out an
    // id twice.
    QList<Shown> shown;
    // Answered to a client that asks what the service can do. A test that wants other abilities
    // has to change this before the first notice is shown.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    QStringList bodies() const {
        QStringList all;
        for (const Shown& one : shown)
            all << one.body;
        return all;
    }
    // Plays the user's click: the signal goes out on the connection that owns the service name,
    // with the id first and the action key second. The id is not checked against the shown
    // notices, so a test can also click one that belongs to somebody else.
    void click(uint id, const QString& action = QStringLiteral("default")) {
        QDBusMessage signal = QDBusMessage::createSignal(
            PATH, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << action;
        QDBusConnection(FAKE_CONNECTION).send(signal);
    }

public slots:
    // Called over the bus, so method name and parameter types have to match what clients send. The
    // parameters without a name are accepted and not recorded.
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        // Ids count up from 100 in the order of arrival: the first notice of a test gets 100, the
        // second 101.
        const uint id = 100 + uint(shown.size());
        shown << Shown{id, appName, icon, summary, body, actions};
        return id;
    }
    QStringList GetCapabilities() { return capabilities; }
};

// A transport that only records (the tray's place in the fallback tests).
QByteArray nfonPage(const QString& reading) {
    // Knows "ok" and "major"; any other reading gives the partial outage. "down" does not get
    // here, because ChangingStatusPage answers it with status 500 before it asks for a page.
    if (reading == QLatin1String("ok"))
        return "<h1>All Systems Operational</h1>";
    if (reading == QLatin1String("major"))
        return "<p>Major Outage</p>";
    return "<p>Partial Outage</p>";
}

// Same readings as nfonPage(), but each state stands behind the region name EU-Central2, which the
// footer shows as EU2.
QByteArray arubaPage(const QString& reading) {
    if (reading == QLatin1String("ok"))
        return "<p>EU-Central2</p><span>Operational</span>";
    if (reading == QLatin1String("major"))
        return "<p>EU-Central2</p><span>Major Outage</span>";
    return "<p>EU-Central2</p><span>Degraded Performance</span>";
}

// The footer text expected for a reading. Unlike the page functions it has to know "down", which
// shows as a connection error. A new reading needs a branch here and in the matching page
// function, or it counts as partial in both.
QString nfonShown(const QString& reading) {
    if (reading == QLatin1String("ok"))
        return QStringLiteral("Operational");
    if (reading == QLatin1String("major"))
        return QStringLiteral("Störung");
    if (reading == QLatin1String("down"))
        return QStringLiteral("Verbindungsfehler");
    return QStringLiteral("Eingeschränkt");
}

// The notice puts "Aruba Central: " in front of this text, so "down" is announced as "Aruba
// Central: EU2: Verbindungsfehler".
QString arubaShown(const QString& reading) {
    if (reading == QLatin1String("ok"))
        return QStringLiteral("EU2 Operational");
    if (reading == QLatin1String("major"))
        return QStringLiteral("EU2 Störung");
    if (reading == QLatin1String("down"))
        return QStringLiteral("EU2: Verbindungsfehler");
    return QStringLiteral("EU2 eingeschränkt");
}

// A status page whose answer the test changes between readings; "down" answers 500.
class ChangingStatusPage {
public:
    // The page function is stored before the server starts, so the handler can use it without the
    // lock. The reading changes while the server runs: set() writes it from the test and the
    // handler reads it for a request, both under m_mutex.
    explicit ChangingStatusPage(QByteArray (*page)(const QString&)) : m_page(page) {
        m_server.on("/", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            if (m_reading == QLatin1String("down")) {
                response.status = 500;
                return;
            }
            response.set_content(m_page(m_reading).toStdString(), "text/html");
        });
        m_server.start();
    }
    void set(const QString& reading) {
        std::lock_guard lock(m_mutex);
        m_reading = reading;
    }
    QUrl url() { return QUrl(m_server.url("")); }
    // Requests answered so far, "down" ones included, so a test can tell that each reading asked
    // exactly once.
    int hits() { return m_server.hits("/"); }

private:
    QByteArray (*m_page)(const QString&);
    std::mutex m_mutex;
    QString m_reading;
    // Declared last and so destroyed first: its handler uses the mutex, the reading and the page
    // function above.
    TestServer m_server;
};

// settings is a piece of JSON without a comma at its end, or empty. Passing "a": 1 gives
// {"settings": {"a": 1, "dashboard_name_v21_migrated": true}}; with an empty piece the comma is
// left out as well, which keeps the file valid.
QByteArray configWith(const QByteArray& settings) {
    return "{\"settings\": {" + settings + (settings.isEmpty() ? "" : ", ") +
           "\"dashboard_name_v21_migrated\": true}}";
}

} // namespace

// One private bus serves the whole run, while each test gets a fresh fake service and notifier. A
// test hands the notifier to an AppFixture, starts the program, causes events, and compares the
// texts that reached the service. bodiesUntilEndMark() makes that comparison reliable even when no
// notice is expected. cleanup() then takes notifier, service and connections apart in that order.
class DesktopNoticesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_busFolder;
    // Declared after the folder, so the daemon is stopped before the folder with its socket is
    // removed.
    PrivateBus m_bus;
    // Null in the test of the missing service, where init() registers none; cleanup() checks for
    // that.
    std::unique_ptr<FakeNotificationService> m_service;
    // The fixtures hold a plain pointer to it. As a member it outlives the fixture inside a test
    // function, and bodiesUntilEndMark() can still send through it after the program has been
    // stopped.
    std::unique_ptr<DbusNotifier> m_notifier;

    // The program's side: a notifier on the private bus, as the app gets it.
    DbusNotifier& notifierOnPrivateBus() {
        // Copied into the function below, which opens the connection when the notifier calls it
        // and so does not depend on this object.
        const QString address = m_bus.address;
        m_notifier = std::make_unique<DbusNotifier>(
            [address] { return QDBusConnection::connectToBus(address, CLIENT_CONNECTION); });
        return *m_notifier;
    }
    // The object is registered before the name is claimed, so whoever sees the service appear
    // finds it ready to answer. A failed check leaves this helper early and is recorded against
    // the current test.
    void registerService() {
        QDBusConnection fake = QDBusConnection::connectToBus(m_bus.address, FAKE_CONNECTION);
        QVERIFY2(fake.isConnected(), qPrintable(fake.lastError().message()));
        m_service = std::make_unique<FakeNotificationService>();
        QVERIFY(fake.registerObject(PATH, m_service.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(fake.registerService(SERVICE));
    }
    // Every notice sent before now has reached the service: the end mark comes after them. The
    // notices without the end marks.
    QStringList bodiesUntilEndMark() {
        // Counts the marks instead of looking for one, because a test may call this twice: the
        // second call starts with one mark already there and waits for two.
        const auto marks = [this] { return m_service->bodies().count(END_MARK); };
        const qsizetype before = marks();
        // Goes through the same notifier as the program's notices, since the order of messages
        // holds on one connection. A mark sent over another connection could overtake them.
        m_notifier->show({QStringLiteral("Dashboard"), END_MARK, QString()});
        // On a time-out the returned text matches no expected list, so the caller's comparison
        // fails and shows the reason, even where an empty list is expected.
        if (!QTest::qWaitFor([&] { return marks() == before + 1; }))
            return {QStringLiteral("(Endmarke nicht angekommen)")};
        QStringList bodies = m_service->bodies();
        bodies.removeAll(END_MARK);
        return bodies;
    }

private slots:
    void initTestCase() {
        // Also when run by hand: the program's own choice never reaches the desktop's real service.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // Without a folder the daemon has no place for its configuration and socket. A missing
        // folder fails the run, while a daemon that does not start merely skips it.
        QVERIFY(m_busFolder.isValid());
        if (!m_bus.start(m_busFolder.path()))
            QSKIP("dbus-daemon could not be started here: no private session bus for the notification tests");
    }
    void init() {
        // That test needs a bus on which nobody owns the notification name. The name is compared
        // as text, so renaming the test function means changing it here.
        if (QByteArray(QTest::currentTestFunction()) != "trayTakesOverWhereTheServiceIsMissing")
            registerService();
    }
    void cleanup() {
        // The notifier goes before its connection does.
        m_notifier.reset();
        QDBusConnection::disconnectFromBus(CLIENT_CONNECTION);
        // Runs after failed tests too, so nothing may be assumed to exist. The name is given up
        // first, then the object is taken off the connection, and only then deleted. Closing a
        // connection that was never opened does nothing.
        if (m_service) {
            QDBusConnection fake(FAKE_CONNECTION);
            fake.unregisterService(SERVICE);
            fake.unregisterObject(PATH);
            m_service.reset();
        }
        QDBusConnection::disconnectFromBus(FAKE_CONNECTION);
    }
    void cleanupTestCase() { m_bus.stop(); }

    // The footer lights: a notice when a light turns from operational to a worse state, once per
    // change; none for a state that was bad at the start, for a change between two bad states or
    // while the setting is off.
    void statusLightNotices_data() {
        // nfon and aruba hold one reading per round and need the same length, because the test
        // runs over nfon and uses the same index for aruba. That is why the row with four rounds
        // writes out its Aruba list instead of using allOk, which has three.
        QTest::addColumn<QStringList>("nfon");
        QTest::addColumn<QStringList>("aruba");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("notices");
        const QStringList allOk{"ok", "ok", "ok"};
        QTest::newRow("operational, then an outage")
            << QStringList{"ok", "major", "major"} << allOk << QByteArray() << QStringList{"NFON: Störung"};
        QTest::newRow("bad already at the start")
            << QStringList{"major", "major", "partial"} << QStringList{"down", "down", "down"} << QByteArray()
            << QStringList{};
        // Two notices from three changes: ok to down is announced, down to ok is not, and ok to
        // major is announced again because the light had been operational in between.
        QTest::newRow("recovery, then a failure again")
            << QStringList{"ok", "down", "ok", "major"} << QStringList{"ok", "ok", "ok", "ok"} << QByteArray()
            << QStringList{"NFON: Verbindungsfehler", "NFON: Störung"};
        // ok to partial is announced; partial to major is not, as the light was already bad.
        QTest::newRow("from one bad state to another") << QStringList{"ok", "partial", "major"} << allOk
                                                       << QByteArray() << QStringList{"NFON: Eingeschränkt"};
        QTest::newRow("Aruba Central degraded") << allOk << QStringList{"ok", "partial", "ok"} << QByteArray()
                                                << QStringList{"Aruba Central: EU2 eingeschränkt"};
        QTest::newRow("setting off") << QStringList{"ok", "major", "ok"} << QStringList{"ok", "down", "ok"}
                                     << QByteArray("\"desktop_notifications\": false") << QStringList{};
        // Both lights fail in the same round. The NFON notice is expected first, in the order in
        // which the pages are read.
        QTest::newRow("setting explicitly on")
            << QStringList{"ok", "major"} << QStringList{"ok", "down"}
            << QByteArray("\"desktop_notifications\": true")
            << QStringList{"NFON: Störung", "Aruba Central: EU2: Verbindungsfehler"};
    }
    void statusLightNotices() {
        QFETCH(QStringList, nfon);
        QFETCH(QStringList, aruba);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, notices);
        ChangingStatusPage nfonServer(&nfonPage);
        ChangingStatusPage arubaServer(&arubaPage);
        // The first readings have to be in place before start(), because the program reads both
        // pages on its own as it starts. The servers are declared before the fixture and so are
        // still there when it is destroyed.
        nfonServer.set(nfon.first());
        arubaServer.set(aruba.first());
        AppFixture fixture;
        fixture.addresses.setBase(Service::NfonStatus, nfonServer.url());
        fixture.addresses.setBase(Service::ArubaStatus, arubaServer.url());
        fixture.notifier = &notifierOnPrivateBus();
        fixture.writeConfig(configWith(settings));
        captureStdout([&] {
            DashboardApp& app = fixture.start();
            // The program's own first reading; Aruba is read after NFON. Each later reading colours
            // both boxes once.
            QTRY_VERIFY(app.footer().aruba_status_label()->text() != QStringLiteral("EU2 wird geprüft ..."));
            // Created after the program's first reading is complete, so that one is not counted.
            // Each later round adds two signals, one per box: none for i = 0, 2 after the second
            // round, 4 after the third. Waiting for the count keeps the label checks from seeing a
            // half-finished round.
            QSignalSpy readings(&app.statusLights(), &StatusLights::statusColorChanged);
            for (int i = 0; i < nfon.size(); ++i) {
                if (i > 0) {
                    nfonServer.set(nfon[i]);
                    arubaServer.set(aruba[i]);
                    app.statusLights().load_service_statuses();
                }
                QTRY_COMPARE(readings.size(), 2 * i);
                QCOMPARE(app.footer().nfon_status_label()->text(), nfonShown(nfon[i]));
                QCOMPARE(app.footer().aruba_status_label()->text(), arubaShown(aruba[i]));
            }
            // One request per round, so no reading happened besides those the test asked for.
            QCOMPARE(nfonServer.hits(), nfon.size());
            QCOMPARE(bodiesUntilEndMark(), notices);
        });
        // Covers the end marks too; they were sent with the same title.
        for (const auto& shown : std::as_const(m_service->shown)) {
            QCOMPARE(shown.appName, QStringLiteral("Dashboard"));
            QCOMPARE(shown.summary, QStringLiteral("Dashboard"));
        }
    }

#ifndef Q_OS_WIN
    // A direct connection that was up: a notice when it ends by itself, none after "Trennen" or
    // when the program ends while it runs.
    void vpnNotices_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("stopped by the user") << "stop" << QStringList{};
        QTest::newRow("dropped with an error")
            << "fail" << QStringList{"VPN-Verbindung „Büro & Lager“ getrennt"};
        QTest::newRow("ended cleanly, then the detection ran")
            << "clean" << QStringList{"VPN-Verbindung „Büro & Lager“ getrennt"};
        QTest::newRow("program ends with the connection up") << "exit" << QStringList{};
    }
    void vpnNotices() {
        QFETCH(QString, ending);
        QFETCH(QStringList, notices);
        QTemporaryDir dir;
        // Stands in for the OpenVPN program. Its second argument is the profile path, and the
        // profile's file name chooses the behaviour: "fail" and "clean" exit with 1 or 0 after 0.3
        // seconds, time enough to be seen as connected first, while "stop" and "exit" reach the
        // endless loop.
        const QString script = dir.filePath("fake-openvpn");
        // Short sleeps in a loop: killed, it leaves no long sleep behind that holds the test's output.
        writeFile(script, "#!/bin/sh\necho 'Initialization Sequence Completed'\n"
                          "case \"$(basename \"$2\")\" in\n"
                          "fail) sleep 0.3; exit 1;;\n"
                          "clean) sleep 0.3; exit 0;;\n"
                          "*) while :; do sleep 0.05; done;;\n"
                          "esac\n");
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        // The file is named after the ending, which is how the script learns what to do.
        const QString profile = dir.filePath(ending);
        writeFile(profile, "client\n");
        // Needed above all for "exit", where the tunnel is meant to survive the program. Declared
        // before the fixture, it runs after the fixture is gone; the folder with the script is
        // removed later still.
        auto leftovers = qScopeGuard([&] { openvpn_peer::killProcessesMentioning(script.toUtf8()); });
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        fixture.notifier = &notifierOnPrivateBus();
        fixture.writeConfig("{\"vpn_profiles\": [{\"name\": \"Büro & Lager\", \"path\": \"" +
                            profile.toUtf8() + "\"}], \"settings\": {\"openvpn_path\": \"" + script.toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        captureStdout([&] {
            DashboardApp& app = fixture.start();
            VpnController& vpn = app.vpn();
            // Set up before the connection starts, so an early loss is counted as well. It keeps
            // its list after the program has stopped, which the count at the end relies on for
            // "exit".
            QSignalSpy lost(&vpn, &VpnController::connectionLost);
            bool up = false;
            vpn.start_vpn(*vpn.profileAt(0), [&](const VpnProfile&) { up = true; }, {});
            QTRY_VERIFY(up);
            if (ending == QLatin1String("stop")) {
                bool stopped = false;
                vpn.stop_vpn([&] { stopped = true; });
                QTRY_VERIFY(stopped);
            } else if (ending == QLatin1String("exit")) {
                // Stops the program while the tunnel is up. The notifier belongs to the test class
                // and stays usable, so the end mark can still be sent to show that no notice went
                // out.
                fixture.stop();
                // The tunnel outlives the program, as it should.
                QCOMPARE(openvpn_peer::processesMentioning(script.toUtf8()).isEmpty(), false);
            } else {
                QTRY_COMPARE(lost.size(), 1);
                QCOMPARE(lost.first().first().toString(), QStringLiteral("Büro & Lager"));
                // The detection afterwards does not report the same ending again.
                bool detected = false;
                // Looks at the system after the loss has already been reported. The count below
                // must still be 1, or the same ending would be announced twice.
                vpn.refresh_vpn_status_from_system([&] { detected = true; });
                QTRY_VERIFY(detected);
                QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));
            }
            QCOMPARE(lost.size(), notices.size());
        });
        QCOMPARE(bodiesUntilEndMark(), notices);
    }
#endif

    // OpenVPN GUI connections (Windows, through the fake platform): the one the user disconnects is
    // no news, the one the detection no longer finds is.
    void guiConnectionEndingByItself() {
        QTemporaryDir dir;
        AppFixture fixture;
        // The fixture plays Windows: the files below take the place of the GUI program, its
        // profiles and its logs, and powerShell supplies the list of running processes. Both logs
        // and both process lines describe a connection that is up before the program starts.
        fixture.platform.windows = true;
        fixture.platform.env.insert("USERPROFILE", dir.filePath("user"));
        writeFile(dir.filePath("gui/openvpn-gui.exe"), "x");
        writeFile(dir.filePath("user/OpenVPN/config/buero.ovpn"), "client\n");
        writeFile(dir.filePath("user/OpenVPN/config/lager.ovpn"), "client\n");
        writeFile(dir.filePath("user/OpenVPN/log/buero.log"), "Initialization Sequence Completed\n");
        writeFile(dir.filePath("user/OpenVPN/log/lager.log"), "Initialization Sequence Completed\n");
        fixture.writeConfig("{\"vpn_profiles\": [{\"name\": \"Büro\", \"path\": \"" +
                            dir.filePath("user/OpenVPN/config/buero.ovpn").toUtf8() +
                            "\"}, {\"name\": \"Lager\", \"path\": \"" +
                            dir.filePath("user/OpenVPN/config/lager.ovpn").toUtf8() +
                            "\"}], \"settings\": {\"openvpn_gui_path\": \"" +
                            dir.filePath("gui/openvpn-gui.exe").toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        fixture.platform.powerShell =
            PowerShellOutput{"openvpn.exe --config buero.ovpn\r\nopenvpn.exe --config lager.ovpn\r\n", {}};
        fixture.notifier = &notifierOnPrivateBus();
        captureStdout([&] {
            DashboardApp& app = fixture.start();
            QLabel* footer = app.footer().vpn_footer_label();
            // Up already at the start: found by the program's own detection, no notice.
            QTRY_COMPARE(footer->text(), QStringLiteral("● VPN: Büro, Lager"));
            // Profile 1 is "Lager". The footer drops it at once, before any detection has run.
            app.vpn().stop_vpn_via_gui(*app.vpn().profileAt(1));
            QCOMPARE(footer->text(), QStringLiteral("● VPN: Büro"));
            // Starts a detection and returns after its answer. The flag lives inside the lambda,
            // so each call waits for its own answer.
            const auto detect = [&] {
                bool detected = false;
                app.vpn().refresh_vpn_status_from_system([&] { detected = true; });
                QTRY_VERIFY(detected);
            };
            // OpenVPN GUI takes its time: the detection still sees the connection disconnected.
            detect();
            QCOMPARE(footer->text(), QStringLiteral("● VPN: Büro, Lager"));
            // Now neither process is left. "Büro" has gone by itself and is announced; "Lager" had
            // come back into the footer through the last detection, yet the user's disconnect
            // still counts, so it is not.
            fixture.platform.powerShell = PowerShellOutput{"", {}};
            detect();
            QCOMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
        });
        QCOMPARE(bodiesUntilEndMark(), QStringList{"VPN-Verbindung „Büro“ getrennt"});
    }

    // A newer version is announced once per version, however often the check finds it.
    void newerVersionOncePerVersion() {
        // listing is read by the server's handler while the test changes it, so both take this
        // lock. Mutex and text are declared before the server and outlive it.
        std::mutex mutex;
        std::string listing = "[\"Dashboard-v9.0.zip\"]";
        TestServer server;
        server.on(UPDATE_ENDPOINT, [&](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(listing, "application/json");
        });
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        fixture.notifier = &notifierOnPrivateBus();
        DashboardApp& app = fixture.start();
        // This check is the program's own at start. Waiting for the label as well makes sure that
        // its result, and the notice for 9.0, came before the first change of the listing.
        QTRY_COMPARE(server.hits(UPDATE_ENDPOINT), 1);
        QTRY_COMPARE(app.updates().latest_version_var().get(), QStringLiteral("Neueste Version: 9.0"));
        // Four more checks: 9.0 again is silent, 9.0 with 9.1 announces 9.1, 9.1 alone is silent,
        // and 2.1 is silent too. With the check at start that makes two notices.
        for (const char* next :
             {"[\"Dashboard-v9.0.zip\"]", "[\"Dashboard-v9.0.zip\", \"Dashboard-v9.1.zip\"]",
              "[\"Dashboard-v9.1.zip\"]", "[\"Dashboard-v2.1.zip\"]"}) {
            {
                // The lock ends with the inner block. Held any longer, it would block the handler,
                // and the check below would wait for an answer that cannot come.
                std::lock_guard lock(mutex);
                listing = next;
            }
            bool checked = false;
            app.updates().check_latest_version([&] { checked = true; });
            QTRY_VERIFY(checked);
        }
        QCOMPARE(bodiesUntilEndMark(),
                 (QStringList{"Neue Version 9.0 verfügbar", "Neue Version 9.1 verfügbar"}));
        // The program's icon goes with every notice, and a click is offered.
        QVERIFY2(m_service->shown.first().icon.startsWith("file:///"),
                 qPrintable(m_service->shown.first().icon));
        QVERIFY2(m_service->shown.first().icon.endsWith("/assets/Dashboard_V2.1.png"),
                 qPrintable(m_service->shown.first().icon));
        // The action key that click() sends unless told otherwise; without it the service would
        // have nothing to offer for a click.
        QVERIFY(m_service->shown.first().actions.contains(QStringLiteral("default")));
    }

    // A click on a notice brings the main window back from behind another window and from the
    // taskbar; a click on another program's notice does nothing.
    void clickBringsTheWindowToTheFront() {
        TestServer server;
        server.serve(UPDATE_ENDPOINT, "[\"Dashboard-v9.0.zip\"]", "application/json");
        server.start();
        AppFixture fixture;
        fixture.addresses.setBase(Service::Update, QUrl(server.url("")));
        fixture.notifier = &notifierOnPrivateBus();
        DashboardApp& app = fixture.start();
        QWidget* window = app.rootWidget();
        // The update notice is just a convenient one to click. It is the first of this test, so
        // its id is 100.
        QTRY_COMPARE(m_service->shown.size(), 1);
        const uint id = m_service->shown.first().id;

        QWidget other;
        other.resize(200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        // The other window has to be active before each click, or the main window being in front
        // would prove nothing.
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        // An id that this program was never given, here 101, as if it belonged to another program.
        m_service->click(id + 1);
        // That nothing happens cannot be polled for, so the test allows a fixed time for a wrong
        // reaction before it looks.
        QTest::qWait(200);
        QCOMPARE(QApplication::activeWindow(), &other);
        m_service->click(id);
        QTRY_COMPARE(QApplication::activeWindow(), window);

        // Second half with the same id: the notice must still be recognised after its first click,
        // and the window has to be restored from minimized before it can become active.
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        m_service->click(id);
        QTRY_VERIFY(!window->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), window);
    }

    // Where the service reads markup, a name is still shown as written.
    void plainTextWhereTheServiceReadsMarkup() {
        // Set before the notifier exists, so it finds this ability whenever it asks.
        m_service->capabilities << QStringLiteral("body-markup");
        DbusNotifier& notifier = notifierOnPrivateBus();
        notifier.show(
            {QStringLiteral("Dashboard"), QStringLiteral("VPN-Verbindung „<A&B>“ getrennt"), QString()});
        // Each special character is escaped once: < becomes &lt;, & becomes &amp; and > becomes
        // &gt;. The quotation marks and umlauts stay as they are.
        QTRY_COMPARE(m_service->bodies(), QStringList{"VPN-Verbindung „&lt;A&amp;B&gt;“ getrennt"});
    }

    // "Benachrichtigungen anzeigen" on the general page: on for a file of an older version (which is
    // not rewritten for it), stored when changed, and followed at once.
    void settingOnTheGeneralPage() {
        ChangingStatusPage nfonServer(&nfonPage);
        nfonServer.set("ok");
        AppFixture fixture;
        fixture.addresses.setBase(Service::NfonStatus, nfonServer.url());
        fixture.notifier = &notifierOnPrivateBus();
        // A configuration without the notification setting, as an older version left it. The check
        // inside the dialog expects the box to be ticked while the key is still absent from the
        // file.
        const QByteArray old = configWith("\"header_color\": \"#123456\"");
        fixture.writeConfig(old);
        captureStdout([&] {
            DashboardApp& app = fixture.start();
            QTRY_COMPARE(app.footer().nfon_status_label()->text(), QStringLiteral("Operational"));
            bool shown = false;
            // Registered before open_settings(), which returns only after the dialog has closed;
            // the checks have to run while it is open. shown proves afterwards that they ran at
            // all.
            whenShown<DashboardSettingsDialog>([&](DashboardSettingsDialog* dialog) {
                shown = true;
                auto* check = child<QCheckBox>(dialog, "desktop_notices_check");
                QVERIFY(check);
                QCOMPARE(withoutMnemonic(check->text()), QStringLiteral("Benachrichtigungen anzeigen"));
                QVERIFY(check->isChecked());
                QVERIFY(!fixture.configOnDisk()["settings"].contains("desktop_notifications"));
                check->click();
                // Already on disk while the dialog is open: the click itself stores the value, and
                // leaving with reject() afterwards does not take it back.
                QCOMPARE(jtext(fixture.configOnDisk()["settings"]["desktop_notifications"]),
                         QStringLiteral("false"));
                dialog->reject();
            });
            app.open_settings();
            QVERIFY(shown);
            nfonServer.set("major");
            app.statusLights().load_service_statuses();
            QTRY_COMPARE(app.footer().nfon_status_label()->text(), QStringLiteral("Störung"));
            // The light went from operational to an outage, which would be announced with the
            // setting on.
            QCOMPARE(bodiesUntilEndMark(), QStringList{});

            // Back to operational first, since only a change from there can give a notice. Without
            // this step the second outage would be no change and the test would prove nothing
            // about the setting.
            nfonServer.set("ok");
            app.statusLights().load_service_statuses();
            QTRY_COMPARE(app.footer().nfon_status_label()->text(), QStringLiteral("Operational"));
            app.config().setDesktopNoticesEnabled(true);
            QCOMPARE(jtext(fixture.configOnDisk()["settings"]["desktop_notifications"]),
                     QStringLiteral("true"));
            nfonServer.set("major");
            app.statusLights().load_service_statuses();
            QTRY_COMPARE(app.footer().nfon_status_label()->text(), QStringLiteral("Störung"));
            // The complete list since the start of the test: the outage during the time the
            // setting was off is not delivered late.
            QCOMPARE(bodiesUntilEndMark(), QStringList{"NFON: Störung"});
        });
    }

    // No service on the bus, or no bus at all: the notice and every later one go to the tray
    // instead, and so does the program's own choice without a session bus.
    void trayTakesOverWhereTheServiceIsMissing_data() {
        QTest::addColumn<bool>("bus");
        QTest::newRow("bus without a notification service") << true;
        QTest::newRow("no bus") << false;
    }
    void trayTakesOverWhereTheServiceIsMissing() {
        QFETCH(bool, bus);
        // "disabled:" is no address a connection can be made to, so that row fails on connecting,
        // while the other one connects and finds nobody owning the service name.
        const QString address = bus ? m_bus.address : QStringLiteral("disabled:");
        // A plain pointer, because the test reads the texts later while the notifier owns the
        // object. The function below hands over ownership, so it can be called once at most.
        auto* tray = new RecordingNotifier;
        FallbackNotifier notifier(std::make_unique<DbusNotifier>([address] {
                                      return QDBusConnection::connectToBus(address, CLIENT_CONNECTION);
                                  }),
                                  [tray] { return std::unique_ptr<Notifier>(tray); });
        const QByteArray output = captureStdout([&] {
            notifier.show({QStringLiteral("Dashboard"), QStringLiteral("NFON: Störung"), QString()});
            // The failure is noticed after show() has returned, so the test waits here. The second
            // notice is then sent in the fallen-back state.
            QTRY_VERIFY(notifier.fellBack());
            notifier.show(
                {QStringLiteral("Dashboard"), QStringLiteral("Neue Version 9.0 verfügbar"), QString()});
        });
        // The first notice is included: it was meant for the service, failed there, and was passed
        // on to the tray instead of being lost.
        QCOMPARE(tray->texts, (QStringList{"NFON: Störung", "Neue Version 9.0 verfügbar"}));
        QVERIFY2(output.contains("Benachrichtigungsdienst: "), output.constData());
        QVERIFY2(output.contains("kein Benachrichtigungsdienst, der Infobereich wird verwendet"),
                 output.constData());

        // The program's own choice: the session bus the tests switch off, then the tray (none
        // offscreen, so the notice is only written to the console).
        const std::unique_ptr<Notifier> own = makeDesktopNotifier();
        const QByteArray ownOutput = captureStdout([&] {
            own->show({QStringLiteral("Dashboard"), QStringLiteral("NFON: Störung"), QString()});
            // makeDesktopNotifier() returns the base type; the cast reaches the fall-back state,
            // which the plain interface does not offer.
            QTRY_VERIFY(qobject_cast<FallbackNotifier*>(own.get())->fellBack());
        });
        QVERIFY2(ownOutput.contains("Benachrichtigung: kein Infobereich: NFON: Störung"),
                 ownOutput.constData());
    }
};

#endif

// Creates a full QApplication, which the main window, the dialog and the window activation tests
// need.
QTEST_MAIN(DesktopNoticesTest)
#include "test_desktop_notices.moc"
