// SPDX-License-Identifier: MIT
// Direct OpenVPN connections end to end: the real openvpn (through sudo) against a real peer on
// 127.0.0.1, driven through the VPN window of the real main window, offscreen.
#include "app/footer_bar.h"
#include "app/vpn_controller.h"
#include "core/vpn_auth_file.h"
#include "dialogs/vpn_window.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/files.h"
#include "support/openvpn_peer.h"
#include "support/vpn_window_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

// Set once in main before the tests run. It stays false when a prerequisite is lacking or the
// private namespace cannot be entered, and initTestCase then skips the whole run.
bool g_privateNetwork = false;

// Reads the foreground role of the widget's palette, which lets the tests tell the green footer of
// a running tunnel from the grey one after a disconnect.
QColor textColour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Joins the JSON as plain text without escaping, so name and path must not contain quotes or
// backslashes. Both go in as UTF-8, which keeps names such as Büro intact.
QByteArray profileConfig(const QString& name, const QString& path) {
    return "{\"vpn_profiles\": [{\"name\": \"" + name.toUtf8() + "\", \"path\": \"" + path.toUtf8() +
           "\"}], \"settings\": {\"dashboard_name_v21_migrated\": true}}";
}

// The program finds openvpn on the search path it is given.
void useSystemSearchPath(AppFixture& fixture) {
    // The extra folders go behind the inherited PATH, so a program found there earlier still wins.
    // Only the fixture's environment changes, not that of the test process.
    fixture.platform.env.insert(QStringLiteral("PATH"),
                                qEnvironmentVariable("PATH") + QStringLiteral(":/usr/sbin:/sbin"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase. Each test builds its own AppFixture and writes its profile under its own name
// in m_profiles, because the full profile path is what processesMentioning looks for to find the
// processes of that one test. The peer-to-peer tests start a server of their own, the tests with
// credentials share m_authServer, and the last one replaces openvpn with a script.
class VpnLoopbackTest : public QObject {
    Q_OBJECT
    openvpn_peer::Material m_material;
    // Started once in initTestCase and shared by the tests that write an auth profile, so none of
    // them may stop it.
    openvpn_peer::Server m_authServer;
    QTemporaryDir m_profiles;

    // A peer-to-peer server on the loopback and a profile for it; empty (with the reason printed)
    // when the server does not start.
    QString startP2pPeer(openvpn_peer::Server& peer, const QString& folder, const QString& name) {
        const QString started = peer.start(m_material, QStringLiteral("p2p-server.conf"), "link local");
        // start reports success as an empty string and a failure as its reason.
        if (!started.isEmpty()) {
            qWarning("%s", qPrintable(started));
            return {};
        }
        return m_material.writeP2pProfile(m_profiles.filePath(folder), name);
    }

private slots:
    // A skip or failure here keeps the test slots from running at all, so they may rely on
    // m_material and m_authServer being ready.
    void initTestCase() {
        const QString reason = openvpn_peer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        // Has to come second: main tries the namespace only if unavailableReason is empty, so in
        // the other order a lacking prerequisite would be reported as a lacking namespace.
        if (!g_privateNetwork)
            QSKIP("kein eigener Netz-Namensraum (unshare)");
        // The server is started from this material, so it must exist first.
        const QString made = m_material.create();
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QString started = m_authServer.start(m_material, QStringLiteral("auth-server.conf"),
                                                   "Initialization Sequence Completed");
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    // Qt Test calls this after a skipped initTestCase too, so stop also has to cope with a server
    // that was never started.
    void cleanupTestCase() { m_authServer.stop(); }

    // Import, connect from the window, green footer, disconnect: nothing left behind.
    void peerToPeerTunnelComesUpAndStops() {
        // Declared before the fixture and so destroyed after it: the program goes away while its
        // peer still exists.
        openvpn_peer::Server peer;
        const QString profile = startP2pPeer(peer, QStringLiteral("p2p"), QStringLiteral("buero.ovpn"));
        QVERIFY(!profile.isEmpty());

        AppFixture fixture;
        useSystemSearchPath(fixture);
        // No vpn_profiles here, so the single row and the saved entry checked below can only come
        // from the import.
        fixture.writeConfig(R"({"settings": {"dashboard_name_v21_migrated": true}})");
        DashboardApp& app = fixture.start();
        QLabel* footer = app.footer().vpn_footer_label();
        QCOMPARE(footer->text(), QStringLiteral("VPN: getrennt"));

        // The QPointer turns null when the window is deleted, which is how the test notices
        // further down that the window closed itself.
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("VPN-Verbindungen"));
        // The answer for the file dialog must be queued before the click, because the prompt is
        // answered while the click is being handled.
        fixture.prompts.answers << QStringList{profile};
        clickButton(window, "vpn_import");
        QCOMPARE(window->profile_tree()->topLevelItemCount(), 1);
        // Column 1 holds the name, taken from the file name without its ending: buero.ovpn becomes
        // buero. Column 0 holds the state, checked as AKTIV later.
        QCOMPARE(window->profile_tree()->topLevelItem(0)->text(1), QStringLiteral("buero"));
        // Compares the whole list as text, so an extra key in the saved entry would fail the test
        // as well.
        QCOMPARE(jtext(fixture.configOnDisk()["vpn_profiles"]),
                 QStringLiteral("[{\"name\":\"buero\",\"path\":\"") + profile + QStringLiteral("\"}]"));

        selectProfileRow(window, 0);
        clickButton(window, "vpn_connect");
        // The label changes only after a real handshake; the macro keeps the event loop running
        // while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("● VPN: buero"), 20000);
        QCOMPARE(textColour(footer), QColor("#16A34A"));
        // Still only the title from the import: connecting must not have opened another prompt.
        QCOMPARE(fixture.prompts.titles(), QStringList{QStringLiteral("OpenVPN-Konfiguration auswählen")});
        // The window closes itself shortly after the connect.
        QTRY_VERIFY_WITH_TIMEOUT(!window, 3000);
        // The sudo command line repeats the profile path, so a search for that path finds both
        // processes.
        QCOMPARE(openvpn_peer::processesMentioning(profile.toUtf8()).size(), 2); // sudo and openvpn

        // The first window is gone by now, so the QPointer is set to a newly opened one.
        window = openVpnWindow(app);
        QVERIFY(window);
        // The active row is selected; Trennen needs no choice.
        QTRY_COMPARE(window->profile_tree()->topLevelItem(0)->text(0), QStringLiteral("AKTIV"));
        clickButton(window, "vpn_disconnect");
        // Twelve seconds is more than the ten that a stop waits before it kills a program that
        // does not react.
        QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("VPN: getrennt"), 12000);
        QCOMPARE(textColour(footer), QColor("#64748B"));
        // Checked apart from the footer, since the label alone does not prove that the processes
        // have ended.
        QTRY_VERIFY_WITH_TIMEOUT(openvpn_peer::processesMentioning(profile.toUtf8()).isEmpty(), 5000);
        QVERIFY(!app.vpn().directConnectionHeld());
        // No credentials were asked for (the profile needs none) and nothing failed.
        QCOMPARE(fixture.prompts.titles(), QStringList{QStringLiteral("OpenVPN-Konfiguration auswählen")});
    }

    // The tunnel survives the program; the next start shows it as active and "Trennen" ends it
    // through the sudo that runs it.
    void tunnelSurvivesTheProgramAndIsEndedAfterTheNextStart() {
        openvpn_peer::Server peer;
        const QString profile = startP2pPeer(peer, QStringLiteral("bleibt"), QStringLiteral("lager.ovpn"));
        QVERIFY(!profile.isEmpty());
        // Runs on every way out, including a failed check, which returns early. The tunnel is
        // meant to outlive the fixture that started it, so nothing else would end it then.
        // Declared before the fixtures, the guard acts after they are destroyed.
        auto leftovers = qScopeGuard([&] { openvpn_peer::killProcessesMentioning(profile.toUtf8()); });
        {
            // The inner scope stands for the first run of the program: its closing brace destroys
            // the fixture while the tunnel is up.
            AppFixture first;
            useSystemSearchPath(first);
            first.writeConfig(profileConfig(QStringLiteral("Lager"), profile));
            DashboardApp& app = first.start();
            bool up = false;
            // No failure callback is given, so a failed start shows up as a timeout of the wait
            // below.
            app.vpn().start_vpn(*app.vpn().profileAt(0), [&](const VpnProfile&) { up = true; }, {});
            QTRY_VERIFY_WITH_TIMEOUT(up, 20000);
        }
        // Gives a wrongly triggered shutdown time to take effect. Counting at once could still
        // find processes that are about to end.
        QTest::qWait(500);
        QCOMPARE(openvpn_peer::processesMentioning(profile.toUtf8()).size(), 2); // sudo and openvpn

        AppFixture fixture;
        useSystemSearchPath(fixture);
        // The second program gets the same profile path but no other hint, so it has to recognise
        // the tunnel by what is running.
        fixture.writeConfig(profileConfig(QStringLiteral("Lager"), profile));
        DashboardApp& app = fixture.start();
        QLabel* footer = app.footer().vpn_footer_label();
        // Nothing was clicked in this program. The name Lager comes from the configuration, not
        // from the file name lager.ovpn.
        QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("● VPN: Lager"), 10000);
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        QTRY_COMPARE(window->profile_tree()->topLevelItem(0)->text(0), QStringLiteral("AKTIV"));
        clickButton(window, "vpn_disconnect");
        QTRY_VERIFY_WITH_TIMEOUT(openvpn_peer::processesMentioning(profile.toUtf8()).isEmpty(), 12000);
        QTRY_COMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
    }

    // A profile with a bare auth-user-pass: the window asks, the tunnel comes up, the credentials
    // file exists only while needed and never shows the password anywhere.
    void credentialsProfileConnectsAndLeavesNoFile() {
        // The umlaut in the file name takes a path outside ASCII through the whole connect and
        // disconnect.
        const QString profile =
            m_material.writeAuthProfile(m_profiles.filePath("auth"), QStringLiteral("büro.ovpn"));
        AppFixture fixture;
        useSystemSearchPath(fixture);
        fixture.writeConfig(profileConfig(QStringLiteral("Büro"), profile));
        DashboardApp& app = fixture.start();
        QLabel* footer = app.footer().vpn_footer_label();
        QString authFile;
        // A failed check inside the lambda returns from the lambda only, not from the test.
        // authFile is declared outside because the console check afterwards needs it.
        const QByteArray console = captureStdout([&] {
            QPointer<VPNWindow> window = openVpnWindow(app);
            QVERIFY(window);
            // The blanks are deliberate. The user name is trimmed, while the blank inside the
            // password has to survive, as the file content below shows.
            fixture.prompts.answers << QStringList{QStringLiteral("  anna "), QStringLiteral("Pass wort")};
            selectProfileRow(window, 0);
            clickButton(window, "vpn_connect");
            // Checked without waiting: the credentials prompt is asked and answered within the
            // click.
            QCOMPARE(fixture.prompts.asked.size(), 1);
            QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("credentials"));
            QCOMPARE(fixture.prompts.asked[0].title, QStringLiteral("VPN-Anmeldung"));
            QCOMPARE(fixture.prompts.asked[0].text, QStringLiteral("Anmeldedaten für Büro"));

            // Kept as a copy, because the controller's own path is empty after the disconnect and
            // the test must then check that the file is gone.
            authFile = app.vpn().authFilePath();
            QVERIFY(!authFile.isEmpty());
            QCOMPARE(QFileInfo(authFile).path(), QDir::tempPath());
            QVERIFY(QFileInfo(authFile).fileName().startsWith(QStringLiteral("dashboard_openvpn_")));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(authFile).constData(), &info), 0);
            // The mask leaves only the permission bits: read and write for the owner, nothing for
            // group and others. The u suffix gives both sides the unsigned type QCOMPARE needs.
            QCOMPARE(info.st_mode & 0777, 0600u);
            // User name and password on a line each, the layout that auth-user-pass reads from a
            // file. From "  anna " only anna is left.
            QCOMPARE(readFile(authFile), QByteArray("anna\nPass wort\n"));

            QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("● VPN: Büro"), 20000);
            QTRY_VERIFY(!window);
            // The reader is done with the file once the tunnel is up; it stays until the end.
            window = openVpnWindow(app);
            QTRY_COMPARE(window->status().get(), QStringLiteral("✅ Aktiv: Büro"));
            clickButton(window, "vpn_disconnect");
            QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("VPN: getrennt"), 12000);
            // Must hold as soon as the footer shows the disconnect, so there is no waiting here.
            QVERIFY(!QFile::exists(authFile));
            QVERIFY(app.vpn().authFilePath().isEmpty());
            QCOMPARE(vpn_auth_file::pendingCount(), 0);
            // The auto-close follows five seconds after the disconnect.
            QVERIFY(window && window->autoClosePending());
        });
        // These two lines show that the capture caught the OpenVPN output at all. Without them the
        // two checks for absent text would also pass on an empty capture.
        QVERIFY(console.contains("OpenVPN verwendet: "));
        QVERIFY(console.contains("[OpenVPN] "));
        QVERIFY2(!console.contains("Pass wort"), "the password was printed");
        QVERIFY(!console.contains(QFile::encodeName(authFile)));
        QVERIFY(openvpn_peer::processesMentioning(profile.toUtf8()).isEmpty());
    }

    // A wrong password: OpenVPN ends without coming up; the failure shows its exit code and last lines.
    void wrongPasswordShowsExitCodeAndLastLines() {
        const QString profile =
            m_material.writeAuthProfile(m_profiles.filePath("wrong"), QStringLiteral("falsch.ovpn"));
        AppFixture fixture;
        useSystemSearchPath(fixture);
        fixture.writeConfig(profileConfig(QStringLiteral("Falsch"), profile));
        DashboardApp& app = fixture.start();
        const QByteArray console = captureStdout([&] {
            QPointer<VPNWindow> window = openVpnWindow(app);
            fixture.prompts.answers << QStringList{QStringLiteral("anna"),
                                                   QStringLiteral("nicht-das-Passwort")};
            selectProfileRow(window, 0);
            clickButton(window, "vpn_connect");
            // The first prompt is the one for the credentials, the second the error message. A
            // tunnel that came up would add no second prompt and run into the timeout.
            QTRY_COMPARE_WITH_TIMEOUT(fixture.prompts.asked.size(), 2, 20000);
        });
        const ScriptedPrompts::Asked failure = fixture.prompts.asked[1];
        QCOMPARE(failure.kind, QStringLiteral("error"));
        QCOMPARE(failure.title, QStringLiteral("VPN-Fehler"));
        // The expected exit code is 0, so ending before the tunnel is up has to count as a failure
        // whatever the code says.
        const QString head =
            QStringLiteral("OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: 0\n\nLetzte "
                           "OpenVPN-Meldungen:\n");
        QVERIFY2(failure.text.startsWith(head), qPrintable(failure.text));
        const QStringList last = failure.text.mid(head.size()).split(QLatin1Char('\n'));
        // The rest after the heading is split at line ends, so this holds the message to exactly
        // eight lines of output.
        QCOMPARE(last.size(), 8);
        QVERIFY(failure.text.contains(QStringLiteral("AUTH_FAILED")));
        QVERIFY(!failure.text.contains(QStringLiteral("nicht-das-Passwort")));
        QVERIFY(!console.contains("nicht-das-Passwort"));
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));
        // A failed connect has to clean up like a disconnect: no credentials file, no held
        // connection and no active profile.
        QVERIFY(app.vpn().authFilePath().isEmpty());
        QCOMPARE(vpn_auth_file::pendingCount(), 0);
        QVERIFY(!app.vpn().directConnectionHeld());
        QVERIFY(!app.vpn().activeProfile());
    }

    // Missing key files are reported before anything starts; a second start while one is held is refused.
    void missingFilesAndSecondStartAreRefused() {
        const QString folder = m_profiles.filePath("refuse");
        const QString good = m_material.writeAuthProfile(folder, QStringLiteral("gut.ovpn"));
        const QString broken = QDir(folder).filePath(QStringLiteral("kaputt.ovpn"));
        // The cert line names a file that the expected message does not list, so it counts as
        // present beside the profile. The other three are missing: ca tests a quoted name with a
        // blank, key a home folder path, and tls-auth a name followed by a further argument.
        openvpn_peer::writeText(broken,
                                "client\nca \"ca datei.crt\"\ncert client.crt\nkey ~/fehlt/client.key\n"
                                "tls-auth ta.key 1\n");
        AppFixture fixture;
        useSystemSearchPath(fixture);
        fixture.writeConfig(R"({"settings": {"dashboard_name_v21_migrated": true}})");
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();

        // Collects the messages of all three starts, so its size after each step tells whether
        // that start was refused.
        QStringList failures;
        auto failed = [&](const QString& text) { failures << text; };
        // The refusal arrives before start_vpn returns, as the count is checked without running
        // the event loop.
        vpn.start_vpn({QStringLiteral("Kaputt"), broken, {}}, {}, failed, QStringLiteral("anna"),
                      QStringLiteral("x"));
        QCOMPARE(failures.size(), 1);
        // Parameters appear as written in the profile, with ~ unexpanded, but without the quotes
        // and without the 1 after ta.key.
        QCOMPARE(failures[0],
                 QStringLiteral("Zum VPN-Profil fehlen benötigte Dateien:\n\nca: ca datei.crt\nkey: "
                                "~/fehlt/client.key\ntls-auth: ta.key\n\nDie Dateien müssen im gleichen "
                                "Ordner wie die .ovpn-Datei liegen oder der Pfad in der .ovpn-Datei muss "
                                "angepasst werden."));
        // Credentials were passed, yet the refusal must come without leaving a file for them.
        QVERIFY(vpn.authFilePath().isEmpty());

        bool up = false;
        vpn.start_vpn(
            {QStringLiteral("Gut"), good, {}}, [&](const VpnProfile&) { up = true; }, failed,
            QStringLiteral("anna"), QStringLiteral("Pass wort"));
        // Still one message, so this start was accepted. The connection counts as held from now
        // on, before the tunnel is up.
        QCOMPARE(failures.size(), 1);
        QVERIFY(vpn.directConnectionHeld());
        // While the first is still starting.
        vpn.start_vpn({QStringLiteral("Gut"), good, {}}, {}, failed, QStringLiteral("anna"),
                      QStringLiteral("Pass wort"));
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures[1], QStringLiteral("Es ist bereits eine VPN-Verbindung aktiv."));
        // The refused start must not disturb the one in progress.
        QTRY_VERIFY_WITH_TIMEOUT(up, 20000);
        bool stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 12000);
        // Stopping on request is not reported as a failure.
        QCOMPARE(failures.size(), 2);
        QVERIFY(openvpn_peer::processesMentioning(good.toUtf8()).isEmpty());
    }

    // A tunnel program that ignores SIGTERM is killed after ten seconds with everything it started;
    // killing sudo alone would leave the program running without a parent.
    void programIgnoringTerminateIsKilledWithItsChildren() {
        const QString folder = m_profiles.filePath("stubborn");
        const QString profile = m_material.writeP2pProfile(folder, QStringLiteral("stur.ovpn"));
        const QString program = QDir(folder).filePath(QStringLiteral("stur-openvpn"));
        // Its child under a name of its own: other programs on the machine may sleep too.
        const QString child = QDir(folder).filePath(QStringLiteral("stur-kind"));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), child));
        // An ignored signal stays ignored in child processes, so the trap covers the copied sleep
        // too. The echoed line imitates OpenVPN's report of a finished start, which is why no peer
        // is needed. The child runs for 600 seconds, far longer than the test, so it cannot end by
        // itself in time.
        openvpn_peer::writeText(
            program,
            "#!/bin/sh\ntrap '' TERM\necho \"$(date) Initialization Sequence Completed\"\n\"" +
                child.toUtf8() + "\" 600 &\nwhile :; do sleep 1; done\n",
            true);
        AppFixture fixture;
        // openvpn_path names the script directly, so this test does not extend the search path.
        fixture.writeConfig("{\"settings\": {\"openvpn_path\": \"" + program.toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        bool up = false;
        vpn.start_vpn({QStringLiteral("Stur"), profile, {}}, [&](const VpnProfile&) { up = true; }, {});
        QTRY_VERIFY_WITH_TIMEOUT(up, 10000);
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Stur"));
        // At least two, not exactly two: whenever the loop forks for its next sleep, the new
        // process briefly carries the script's command line as well.
        QVERIFY(openvpn_peer::processesMentioning(program.toUtf8()).size() >= 2);
        // The script starts its child only after the echo, so the tunnel can count as up before
        // the child exists.
        QTRY_COMPARE(openvpn_peer::processesMentioning(child.toUtf8()).size(), 1);

        QElapsedTimer elapsed;
        // Started before the stop request, so the measured time cannot come out shorter than the
        // real wait.
        elapsed.start();
        bool stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTest::qWait(2000);
        QVERIFY(!stopped); // it ignored the request
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 15000);
        // Slightly below ten seconds to allow for timer inaccuracy, yet high enough to prove that
        // the kill did not come early.
        QVERIFY(elapsed.elapsed() >= 9900);
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));
        // The child processes of the script (sleep) went with it.
        QTRY_VERIFY_WITH_TIMEOUT(openvpn_peer::processesMentioning(program.toUtf8()).isEmpty(), 3000);
        // Searched for separately because the child's command line holds its own path and not that
        // of the script.
        QTRY_VERIFY_WITH_TIMEOUT(openvpn_peer::processesMentioning(child.toUtf8()).isEmpty(), 3000);
    }
};

int main(int argc, char** argv) {
    // Before any thread exists: the namespace applies to this thread and all it starts.
    if (openvpn_peer::unavailableReason().isEmpty())
        g_privateNetwork = openvpn_peer::enterPrivateNetwork();
    QApplication application(argc, argv);
    VpnLoopbackTest test;
    // The result is the number of failed tests and becomes the exit code, so a skipped run ends
    // with 0 like a passed one.
    return QTest::qExec(&test, argc, argv);
}

#include "test_vpn_loopback.moc"
