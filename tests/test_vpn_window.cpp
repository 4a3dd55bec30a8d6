// SPDX-License-Identifier: MIT
// The VPN window and the VPN state behind it, on the real main window offscreen: OpenVPN GUI
// connections through the fake Windows platform, direct connections through stand-in programs,
// and every message the window shows.
#include "app/footer_bar.h"
#include "app/vpn_controller.h"
#include "core/vpn_auth_file.h"
#include "dialogs/vpn_window.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/dialog_driver.h"
#include "support/files.h"
#include "support/mnemonics.h"
#include "support/openvpn_peer.h"
#include "support/vpn_window_driver.h"
#include "ui/credentials_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace {

// Builds the config by joining text, not through a JSON writer: names, paths and settings go in
// unescaped, so they must hold no quote or backslash of their own. The settings argument is a bare
// list of "key": value pairs without the braces around it. The array order becomes the row order
// in the window, which the tests rely on when they select by index.
QByteArray profilesConfig(const QList<QPair<QString, QString>>& profiles, const QByteArray& settings = {}) {
    QByteArray text = "{\"vpn_profiles\": [";
    for (int i = 0; i < profiles.size(); ++i) {
        // The separator goes before every entry but the first, so no profiles gives an empty array
        // and two give one comma.
        if (i)
            text += ", ";
        text += "{\"name\": \"" + profiles[i].first.toUtf8() + "\", \"path\": \"" +
                profiles[i].second.toUtf8() + "\"}";
    }
    // The migration flag always comes last, so the comma is added only when the caller passed
    // settings. Without any, the object is just {"dashboard_name_v21_migrated": true}.
    text += "], \"settings\": {" + settings + (settings.isEmpty() ? "" : ", ") +
            "\"dashboard_name_v21_migrated\": true}}";
    return text;
}

// Counts visible windows only. A closed VPN window may still be a child of the main window until
// it is deleted, and it must not count as open.
int shownVpnWindows(DashboardApp& app) {
    const auto windows = app.rootWidget()->findChildren<VPNWindow*>();
    return static_cast<int>(std::count_if(windows.begin(), windows.end(),
                                          [](const VPNWindow* window) { return window->isVisible(); }));
}

// Column 0 holds the state text: AKTIV, VERBINDET, or empty for a profile that is neither. The row
// must exist, because topLevelItem() returns null outside the range and that is dereferenced here.
QString rowState(VPNWindow* window, int row) {
    return window->profile_tree()->topLevelItem(row)->text(0);
}

} // namespace

// Qt Test runs the private slots below as test functions, in order, with init() before each one
// and before each data row. The helpers above them are ordinary private members and are not run.
// Most tests prepare the fake platform, the files and the config first, then call fixture.start(),
// then click in the window or call the controller directly. Results that arrive through the event
// loop are awaited with the QTRY macros, while a plain QCOMPARE right after a call also checks
// that the effect came at once.
class VpnWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Gives a path inside this test's temporary folder, whether or not anything exists there. Some
    // tests use that on purpose to name a file that is not there.
    QString p(const QString& relative) const { return m_dir->filePath(relative); }

    // A stand-in for the OpenVPN program: a shell script with this body.
    QString standInOpenVpn(const QByteArray& body) const {
        // The script has one fixed path per test, so a second call would overwrite the first
        // script. The path is unique to the temporary folder, which lets the tests find the
        // running script among the system's processes by searching for it.
        const QString script = p("fake-openvpn");
        writeFile(script, "#!/bin/sh\n" + body);
        // The script is started as a program in its own right, so the owner needs the execute
        // permission.
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        return script;
    }

    // A Windows set-up: OpenVPN GUI installed, one profile in its folder and one elsewhere.
    void windowsSetUp(AppFixture& fixture) {
        // Callers run this before fixture.start(), so the program starts up with the Windows
        // platform, the files and the config already in place.
        fixture.platform.windows = true;
        fixture.platform.env.insert("USERPROFILE", p("user"));
        writeFile(p("gui/openvpn-gui.exe"), "x");
        writeFile(p("user/OpenVPN/config/buero.ovpn"), "client\n");
        writeFile(p("elsewhere/Lager.ovpn"), "client\n");
        // The log folder exists but is empty, so a log in it is one that the test itself wrote. A
        // log is named after the .ovpn file, not after the profile: buero.log belongs to the
        // profile "Büro".
        QDir().mkpath(p("user/OpenVPN/log"));
        // Row 0 is Büro, inside the GUI's config folder, and row 1 is Lager, outside it. The tests
        // address them by these indices. The name "Büro" differs from the file name "buero", so a
        // mix-up of the two shows in the command arguments.
        fixture.writeConfig(profilesConfig(
            {{"Büro", p("user/OpenVPN/config/buero.ovpn")}, {"Lager", p("elsewhere/Lager.ovpn")}},
            "\"openvpn_gui_path\": \"" + p("gui/openvpn-gui.exe").toUtf8() + "\""));
    }

private slots:
    // Assigning the new folder destroys the previous one, which deletes its files. No test or data
    // row sees scripts, logs or marker files left by the one before.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void footerListsActiveProfilesInOrder() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QLabel* label = app.footer().vpn_footer_label();
        // The files need not exist here: the state is kept by path, and the call only records it.
        vpn.set_dashboard_vpn_status(VpnProfile{"A", "/vpn/a.ovpn", {}}, true);
        vpn.set_dashboard_vpn_status(VpnProfile{" B ", "/vpn/b.ovpn", {}}, true);
        vpn.set_dashboard_vpn_status(VpnProfile{"A again", "/vpn/a.ovpn", {}}, true); // keeps its place
        // The third call has the path of the first, so it replaces the name "A" in place instead
        // of adding an entry. The list is then "A again", " B ", and the label trims the names it
        // shows.
        QCOMPARE(label->text(), QStringLiteral("● VPN: A again, B"));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#16A34A"));
        // The active profile is the last one in the list, not the one updated last: "A again" was
        // set after " B ", yet " B " is returned. The record also keeps the blanks that the label
        // trims.
        QCOMPARE(vpn.activeProfile()->name, QStringLiteral(" B "));
        // The path alone identifies the profile, so an empty name is enough to switch it off.
        vpn.set_dashboard_vpn_status(VpnProfile{"", "/vpn/a.ovpn", {}}, false);
        vpn.set_dashboard_vpn_status(VpnProfile{"", "/vpn/b.ovpn", {}}, false);
        QCOMPARE(label->text(), QStringLiteral("VPN: getrennt"));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#64748B"));
        QVERIFY(!vpn.activeProfile());
    }

    void guiConnectBothFormsAndSuccess() {
        AppFixture fixture;
        windowsSetUp(fixture);
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        // The window first shows that the status is being checked. Waiting for this text makes
        // sure the detection run at opening is over before the test clicks.
        QTRY_COMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));

        // Inside the GUI folder: the connect command by profile id.
        selectProfileRow(window, 0);
        // The path and the profile id are reported on standard output, so the click itself has to
        // happen inside the capture.
        const QByteArray console = captureStdout([&] { clickButton(window, "vpn_connect"); });
        QVERIFY(console.contains("OpenVPN GUI verwendet: " + p("gui/openvpn-gui.exe").toUtf8()));
        QVERIFY(console.contains("OpenVPN GUI Profil-ID: buero\n"));
        QCOMPARE(fixture.processes.started.size(), 1);
        QCOMPARE(fixture.processes.started[0].program, p("gui/openvpn-gui.exe"));
        // The id is the file name without its extension. The display name "Büro" would not be
        // known to the GUI.
        QCOMPARE(fixture.processes.started[0].arguments, (QStringList{"--command", "connect", "buero"}));
        QVERIFY(fixture.processes.started[0].detached);
        // No log has been written yet, so the connecting state comes from the click alone and is
        // there without waiting.
        QCOMPARE(rowState(window, 0), QStringLiteral("VERBINDET"));
        QCOMPARE(window->status().get(), QStringLiteral("⏳ Verbinde mit Büro ..."));
        selectProfileRow(window, 0);
        // A second click on a profile that is connecting gives only a message. That it starts
        // nothing shows further down, where the start of Lager is the second process and not the
        // third.
        clickButton(window, "vpn_connect");
        QVERIFY(fixture.prompts.sawMessage("VPN", "Diese VPN-Verbindung wird bereits aufgebaut."));

        // Elsewhere: the GUI gets the profile's folder and file name, and runs there.
        selectProfileRow(window, 1);
        clickButton(window, "vpn_connect");
        QCOMPARE(fixture.processes.started.size(), 2);
        // The GUI knows ids only for profiles in its own folder, so a profile elsewhere is passed
        // as folder plus file name. The --command form used for Büro would not find it.
        QCOMPARE(fixture.processes.started[1].arguments,
                 (QStringList{"--config_dir", p("elsewhere"), "--connect", "Lager.ovpn"}));
        QCOMPARE(fixture.processes.started[1].workingFolder, p("elsewhere"));

        // The watcher reads the log named after the profile's file. The success text stands on the
        // second line, so the whole log has to be searched and not just its start.
        writeFile(p("user/OpenVPN/log/buero.log"), "x\nInitialization Sequence Completed\n");
        QTRY_COMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Büro"));
        // The window is deleted when it closes, and the QPointer then turns null. That is why the
        // check below waits for a null pointer and not for a hidden window.
        QVERIFY(app.vpn().guiConnectionsUp());
        // Lager is still connecting, yet a successful connect closes the window.
        QTRY_VERIFY(!window);
        QVERIFY(app.vpn().anyConnecting());
    }

    void guiFailureTimeoutAndOldLog() {
        AppFixture fixture;
        windowsSetUp(fixture);
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        // These profiles are built by hand with the same paths as in the config. The controller
        // recognises a profile by its path, so they stand for the configured ones.
        const VpnProfile buero{"Büro", p("user/OpenVPN/config/buero.ovpn"), {}};
        const VpnProfile lager{"Lager", p("elsewhere/Lager.ovpn"), {}};

        // A log from an earlier connect, older than two seconds: disregarded.
        writeFile(p("user/OpenVPN/log/Lager.log"), "Initialization Sequence Completed\n");
        // The file was written a moment ago, so its modification time is set back by 60 seconds to
        // make it old. setFileTime() works only on an open file. The age comes from the real
        // clock, whereas the time-out further down runs on the fixture's clock.
        QFile old(p("user/OpenVPN/log/Lager.log"));
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(
            old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        old.close();

        QStringList failures;
        bool up = false;
        // Both connects run side by side and share the two callbacks, so one list collects the
        // failures of both and "up" would reveal a success of either.
        vpn.start_vpn_via_gui(
            buero, [&](const VpnProfile&) { up = true; }, [&](const QString& t) { failures << t; });
        vpn.start_vpn_via_gui(
            lager, [&](const VpnProfile&) { up = true; }, [&](const QString& t) { failures << t; });
        QVERIFY(vpn.is_vpn_profile_connecting(buero) && vpn.is_vpn_profile_connecting(lager));
        // The TLS error line ends the attempt at once, without waiting for the time-out. The
        // message quotes the log from its first line, so the harmless "a" appears in it too.
        writeFile(p("user/OpenVPN/log/buero.log"), "a\nTLS Error: TLS handshake failed\n");
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(failures[0],
                 QStringLiteral("OpenVPN-Verbindung fehlgeschlagen.\n\na\nTLS Error: TLS handshake failed"));
        QVERIFY(!vpn.is_vpn_profile_connecting(buero));
        // Real waiting time in which the watcher could still fall for Lager's old success line.
        // Lager must remain connecting, with neither callback called for it.
        QTest::qWait(1200);
        QVERIFY(!up);
        // Ninety seconds later on the watcher's clock: the time-out with the last log lines.
        fixture.clock.monotonic += 90000;
        QTRY_COMPARE(failures.size(), 2);
        // The old log is not taken as a success, but its lines are still quoted as the last log
        // messages.
        QCOMPARE(failures[1],
                 QStringLiteral("Die OpenVPN-Verbindung wurde innerhalb von 90 Sekunden nicht als aktiv "
                                "erkannt.\n\nLetzte Logmeldungen:\nInitialization Sequence Completed"));
        QVERIFY(!vpn.anyConnecting());
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));
        // Nothing told the GUI to disconnect.
        QCOMPARE(fixture.processes.started.size(), 2);
    }

    void guiStartFailures() {
        AppFixture fixture;
        windowsSetUp(fixture);
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QStringList failures;
        auto failed = [&](const QString& t) { failures << t; };
        // Three failures in the order in which the checks apply: profile file, then GUI program,
        // then the start itself. The success callback is left empty, since none of these calls
        // gets that far.
        vpn.start_vpn_via_gui({"X", p("nirgends.ovpn"), {}}, {}, failed);
        // From here on the fake refuses detached starts. The call above failed at the profile file
        // and so never reached a start.
        fixture.processes.detachedSucceeds = false;
        vpn.start_vpn_via_gui({"Büro", p("user/OpenVPN/config/buero.ovpn"), {}}, {}, failed);
        // The config still names the removed program, so its existence is checked at each connect.
        // Starts are still being refused here, yet the message is the one for a missing program:
        // that check comes first.
        QFile::remove(p("gui/openvpn-gui.exe"));
        vpn.start_vpn_via_gui({"Büro", p("user/OpenVPN/config/buero.ovpn"), {}}, {}, failed);
        // Compared without waiting, because these failures are reported before start_vpn_via_gui()
        // returns.
        QCOMPARE(failures,
                 (QStringList{"Die .ovpn-Datei wurde nicht gefunden.",
                              "OpenVPN GUI konnte nicht gestartet werden:\n\nDas System kann die angegebene "
                              "Datei nicht finden.",
                              "OpenVPN GUI (openvpn-gui.exe) wurde nicht gefunden."}));
        QVERIFY(!vpn.anyConnecting());
    }

    void detectionMarksRunningProfilesAndDisconnectGoesThroughTheGui() {
        AppFixture fixture;
        windowsSetUp(fixture);
        // Fake process listing with one command line per running tunnel. One file name is bare and
        // one is in quotes, and neither has a folder, so both spellings must be matched to a
        // profile by file name alone.
        fixture.platform.powerShell = PowerShellOutput{
            "openvpn.exe --config buero.ovpn\r\nopenvpn.exe --config \"Lager.ovpn\"\r\n", {}};
        writeFile(p("user/OpenVPN/log/buero.log"), "Initialization Sequence Completed\n");
        writeFile(p("user/OpenVPN/log/Lager.log"), "Initialization Sequence Completed\n");
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QTRY_COMPARE(window->status().get(), QStringLiteral("✅ Aktiv: Büro, Lager"));
        QCOMPARE(rowState(window, 0), QStringLiteral("AKTIV"));
        QCOMPARE(rowState(window, 1), QStringLiteral("AKTIV"));
        QCOMPARE(window->profile_tree()->topLevelItem(1)->background(0).color(), QColor("#64748B"));
        // The window selects a row by itself when several are active, and the last one wins. The
        // test therefore has to clear the selection to reach the question below.
        QCOMPARE(window->profile_tree()->currentItem(),
                 window->profile_tree()->topLevelItem(1)); // the last active row
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Büro, Lager"));

        // No selection and two active: the window asks which.
        window->profile_tree()->clearSelection();
        clickButton(window, "vpn_disconnect");
        QVERIFY(fixture.prompts.sawMessage("VPN", "Bitte die zu trennende VPN-Verbindung auswählen."));

        selectProfileRow(window, 1);
        // The listing is changed before the click, so a detection that follows the disconnect
        // finds only Büro. With the old listing, Lager would be found running again.
        fixture.platform.powerShell = PowerShellOutput{"openvpn.exe --config buero.ovpn\r\n", {}};
        clickButton(window, "vpn_disconnect");
        // Lager lies outside the GUI's folder and was addressed by folder when connecting, but
        // disconnecting takes the short id form, the file name without its extension.
        QCOMPARE(fixture.processes.started.last().arguments,
                 (QStringList{"--command", "disconnect", "Lager"}));
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Büro"));
        QTRY_COMPARE(window->status().get(), QStringLiteral("✅ Aktiv: Büro"));
        // The window plans to close after a successful disconnect even though Büro is still
        // active.
        QTRY_VERIFY(window->autoClosePending());

        // Deleting an active profile disconnects it first, then removes the row it had.
        selectProfileRow(window, 0);
        // The answer has to be queued before the click, because the box takes it while the click
        // is being handled.
        fixture.prompts.answers << true;
        clickButton(window, "vpn_delete");
        QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("Aktive VPN-Verbindung löschen"));
        QCOMPARE(fixture.prompts.asked.last().text,
                 QStringLiteral("„Büro“ ist aktuell aktiv.\n\nVerbindung trennen und Profil löschen?"));
        QCOMPARE(fixture.processes.started.last().arguments,
                 (QStringList{"--command", "disconnect", "buero"}));
        // Removal follows the disconnect, which ends through the event loop, so the file on disk
        // is awaited. The fake listing still names buero.ovpn, and the profile is deleted all the
        // same.
        QTRY_COMPARE(fixture.configOnDisk()["vpn_profiles"].size(), 1u);
        QCOMPARE(jtext(fixture.configOnDisk()["vpn_profiles"][0]["name"]), QStringLiteral("Lager"));
        QCOMPARE(window->profile_tree()->topLevelItemCount(), 1);
    }

    // Without the GUI program nobody can end the tunnel. The callback still has to come, or a
    // caller waiting for it would hang, but the profile must stay recorded as active because the
    // tunnel may well be running.
    void disconnectWithoutGuiLeavesProfileActive() {
        AppFixture fixture;
        windowsSetUp(fixture);
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        const VpnProfile buero{"Büro", p("user/OpenVPN/config/buero.ovpn"), {}};
        vpn.set_dashboard_vpn_status(buero, true);
        QFile::remove(p("gui/openvpn-gui.exe"));
        bool done = false;
        // Passing no profile leaves the choice to the controller. Büro, set active above, is the
        // only candidate.
        vpn.stop_vpn_via_gui(std::nullopt, [&] { done = true; });
        QVERIFY(done); // at once
        QVERIFY(vpn.is_vpn_profile_active(buero));
    }

    // Walks through the messages in one long run, so the order matters: later steps use the
    // renamed profile, the stored OpenVPN path and the prompts recorded before them. The platform
    // is not switched to Windows here.
    void windowMessages() {
        AppFixture fixture;
        writeFile(p("a.ovpn"), "client\n");
        fixture.writeConfig(profilesConfig({{"Alpha", p("a.ovpn")}}));
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QCOMPARE(window->size(), QSize(920, 590));
        QCOMPARE(window->minimumSize(), QSize(760, 480));
        QVERIFY(!window->isModal());

        // clearSelection() leaves the current item as it is, so both are reset to make sure that
        // the window has no row to act on.
        window->profile_tree()->clearSelection();
        window->profile_tree()->setCurrentItem(nullptr);
        clickButton(window, "vpn_connect");
        clickButton(window, "vpn_rename");
        clickButton(window, "vpn_delete");
        // Three clicks, three boxes: the count also shows that no button asked anything beyond the
        // message.
        QCOMPARE(fixture.prompts.asked.size(), 3);
        for (const auto& asked : fixture.prompts.asked)
            QCOMPARE(asked.text, QStringLiteral("Bitte zuerst eine VPN-Verbindung auswählen."));
        // A double click on the empty area below the rows.
        QWidget* viewport = window->profile_tree()->viewport();
        // A double click means "connect". Five pixels above the lower edge there is no row, as the
        // list has just one, so the click must end in the same message as the button without a
        // selection.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
        QCOMPARE(fixture.prompts.asked.size(), 4);

        selectProfileRow(window, 0);
        clickButton(window, "vpn_disconnect");
        QVERIFY(fixture.prompts.sawMessage("VPN", "Die ausgewählte VPN-Verbindung ist nicht aktiv."));

        // The name is trimmed before it is checked, so three blanks count as empty and the old
        // name stays.
        fixture.prompts.answers << QString("   ");
        clickButton(window, "vpn_rename");
        QVERIFY(fixture.prompts.sawMessage("VPN", "Der Name darf nicht leer sein."));
        // The trimmed name is what reaches both the config on disk and the row, and the row stays
        // selected after the list is redrawn.
        fixture.prompts.answers << QString("  Neu  ");
        clickButton(window, "vpn_rename");
        QCOMPARE(jtext(fixture.configOnDisk()["vpn_profiles"][0]["name"]), QStringLiteral("Neu"));
        QCOMPARE(window->profile_tree()->topLevelItem(0)->text(1), QStringLiteral("Neu"));
        QCOMPARE(window->get_selected_index(), std::optional<int>(0));

        // The queued "false" is the user saying no, so the profile must still be on disk
        // afterwards.
        fixture.prompts.answers << false;
        clickButton(window, "vpn_delete");
        QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("VPN-Profil löschen"));
        QCOMPARE(fixture.prompts.asked.last().text,
                 QStringLiteral(
                     "VPN-Profil „Neu“ wirklich löschen?\n\nDie .ovpn-Datei selbst wird nicht gelöscht."));
        QCOMPARE(fixture.configOnDisk()["vpn_profiles"].size(), 1u);

        // The program checks (no OpenVPN on the search path here).
        clickButton(window, "vpn_check_openvpn");
        QVERIFY(fixture.prompts.sawMessage(
            "OpenVPN nicht gefunden",
            "OpenVPN wurde automatisch nicht gefunden.\n\nMit „OpenVPN Pfad...“ kannst du "
            "openvpn.exe manuell auswählen."));
        clickButton(window, "vpn_auto_find");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN nicht gefunden",
                                           "Die automatische Suche hat keine openvpn.exe "
                                           "gefunden.\n\nBitte „OpenVPN Pfad...“ verwenden."));
        clickButton(window, "vpn_check_gui");
        QVERIFY(fixture.prompts.sawMessage(
            "OpenVPN GUI nicht gefunden",
            "openvpn-gui.exe wurde nicht automatisch gefunden.\n\nBitte „GUI Pfad...“ "
            "verwenden."));
        // From here on a stored path takes the place of the search. The same check button that
        // found nothing above now reports this file, although the search path has not changed.
        writeFile(p("bin/openvpn"), "x");
        fixture.prompts.answers << p("bin/openvpn");
        clickButton(window, "vpn_choose_openvpn");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN-Pfad gespeichert", p("bin/openvpn")));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["openvpn_path"]), p("bin/openvpn"));
        clickButton(window, "vpn_check_openvpn");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN gefunden",
                                           "OpenVPN:\n\n" + p("bin/openvpn") +
                                               "\n\nDieser Pfad wird für die VPN-Verbindung verwendet."));
        // The same file is offered as the GUI program and refused, because it is not named
        // openvpn-gui.exe.
        fixture.prompts.answers << p("bin/openvpn");
        clickButton(window, "vpn_choose_gui");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN GUI", "Bitte openvpn-gui.exe auswählen."));
        // No USERPROFILE is set yet, so there is no GUI folder to search and the result is the
        // plain "nothing new" message.
        clickButton(window, "vpn_rescan_gui");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN GUI", "Keine neuen OpenVPN-GUI-Profile gefunden."));
        fixture.platform.env.insert("USERPROFILE", p("user"));
        // The profile lies one level below the config folder, so the search has to go into
        // subfolders to find it.
        writeFile(p("user/OpenVPN/config/x/neu.ovpn"), "client\n");
        clickButton(window, "vpn_rescan_gui");
        QVERIFY(fixture.prompts.sawMessage("OpenVPN GUI", "1 neues Profil / neue Profile übernommen."));
        QCOMPARE(window->profile_tree()->topLevelItemCount(), 2);
    }

    // Boxes and file dialogs over the main window must not push the VPN window behind it, and a
    // footer click while it is open brings that window to the front instead of opening another.
    void oneWindowKeptAboveTheMainWindow() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        // windowHandle() returns null until the native window exists, so the window must be on
        // screen before its parent and type can be checked.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), app.rootWidget()->windowHandle());
        // X11 gives the transient hint to dialog-type windows only; it keeps its window buttons.
        QCOMPARE(window->windowHandle()->type(), Qt::Dialog);
        // testFlags() is true only when all the given flags are set, so the minimise, maximise and
        // close buttons are all required.
        QVERIFY(window->windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));

        // The main window is made active first. Otherwise the VPN window would already be in
        // front, and the check after the footer click would prove nothing.
        app.rootWidget()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), app.rootWidget());
        QCOMPARE(openVpnWindow(app), window.data());
        QCOMPARE(shownVpnWindows(app), 1);
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        // Bringing the window to the front is not enough when it is minimised: the footer click
        // has to restore it as well.
        window->showMinimized();
        QCOMPARE(openVpnWindow(app), window.data());
        QVERIFY(!window->isMinimized());

        // Once closed, the next click opens a new one.
        window->close_window();
        QPointer<VPNWindow> next = openVpnWindow(app);
        QVERIFY(next && next != window);
        QCOMPARE(shownVpnWindows(app), 1);
    }

    void layoutAndWhoseBoxes() {
        AppFixture fixture;
        writeFile(p("a.ovpn"), "client\n");
        // The second profile names a file that does not exist. It is listed like any other, with
        // its path, and is used at the end to provoke a failing connect.
        fixture.writeConfig(profilesConfig({{"Alpha", p("a.ovpn")}, {"Weg", p("fehlt.ovpn")}}));
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("VPN-Verbindungen"));

        // Buttons as the user sees them: top row, then bottom row, each from the left.
        QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        // Positions are mapped to the window because pos() is relative to a button's own parent,
        // which may differ between the rows. Buttons in one row must have exactly the same y,
        // otherwise the order from left to right would not hold.
        std::sort(buttons.begin(), buttons.end(), [window](QPushButton* a, QPushButton* b) {
            const QPoint pa = a->mapTo(window, QPoint()), pb = b->mapTo(window, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList texts;
        for (QPushButton* b : buttons)
            texts << shownText(b);
        QCOMPARE(texts, (QStringList{"+ VPN-Profil importieren", "OpenVPN prüfen", "OpenVPN Pfad...",
                                     "Auto suchen", "OpenVPN GUI prüfen", "GUI Pfad...", "GUI Profile suchen",
                                     "Verbinden", "Trennen", "Umbenennen", "Löschen"}));
        auto* tip = window->findChild<QLabel*>("vpn_tip");
        QCOMPARE(tip->text(), QStringLiteral("Tipp: Profil markieren und doppelklicken = Verbinden"));
        QCOMPARE(tip->palette().color(QPalette::WindowText), QColor("#64748B"));
        // The tip belongs to the right of the last button in the bottom row, which is "Löschen"
        // after the sort.
        QVERIFY(tip->mapTo(window, QPoint()).x() > buttons.last()->mapTo(window, QPoint()).x());

        QTreeWidget* tree = window->profile_tree();
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Status"));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("VPN-Verbindung"));
        QCOMPARE(tree->headerItem()->text(2), QStringLiteral("OVPN-Datei"));
        QCOMPARE(tree->columnWidth(0), 90);
        QCOMPARE(tree->columnWidth(1), 220);
        // The first column keeps its 90 pixels and the last one takes the remaining width, so long
        // paths get the room when the window grows.
        QCOMPARE(tree->header()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(tree->header()->sectionResizeMode(2), QHeaderView::Stretch);
        QCOMPARE(tree->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(tree->topLevelItem(1)->text(2), p("fehlt.ovpn"));

        // Boxes of the program checks: OpenVPN over the main window, OpenVPN GUI over this window.
        clickButton(window, "vpn_check_openvpn");
        QCOMPARE(fixture.prompts.asked.last().parent, app.rootWidget());
        clickButton(window, "vpn_check_gui");
        QCOMPARE(fixture.prompts.asked.last().parent, window.data());
        window->profile_tree()->clearSelection();
        clickButton(window, "vpn_connect");
        QCOMPARE(fixture.prompts.asked.last().parent, window.data());

        // A new connect attempt cancels the pending close; its failure is shown over the main window.
        window->schedule_close_after_disconnect();
        selectProfileRow(window, 1);
        clickButton(window, "vpn_connect");
        QVERIFY(!window->autoClosePending());
        QCOMPARE(fixture.prompts.asked.last().title, QStringLiteral("VPN-Fehler"));
        QCOMPARE(fixture.prompts.asked.last().text,
                 QStringLiteral("Die OpenVPN-Konfigurationsdatei wurde nicht gefunden."));
        QCOMPARE(fixture.prompts.asked.last().parent, app.rootWidget());
        // The failed attempt must not leave its "connecting" text in the status line.
        QCOMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
    }

    void wrongProgramFilesAreRefusedOnWindows() {
        AppFixture fixture;
        fixture.platform.windows = true;
        DashboardApp& app = fixture.start();
        writeFile(p("OpenVPN/openvpn-gui.exe"), "x");
        // Two answers for two file dialogs: the first is refused as the OpenVPN program, the
        // second accepted as the GUI program. The same file serves both, so the difference lies
        // only in which program was asked for.
        fixture.prompts.answers << p("OpenVPN/openvpn-gui.exe") << p("OpenVPN/openvpn-gui.exe");
        QVERIFY(!app.vpn().select_openvpn_path());
        QVERIFY(fixture.prompts.sawMessage(
            "Falsche Datei", "Bitte die Datei openvpn.exe auswählen.\n\nNicht openvpn-gui.exe."));
        QCOMPARE(fixture.prompts.asked[0].title, QStringLiteral("OpenVPN-Programmdatei auswählen"));
        // For a file dialog the recorded text is its name filter.
        QCOMPARE(fixture.prompts.asked[0].text,
                 QStringLiteral("OpenVPN (openvpn.exe);;Programme (*.exe);;Alle Dateien (*.*)"));
        // The accepted path is both returned and saved, whereas the refused one above gave an
        // empty result.
        QCOMPARE(app.vpn().select_openvpn_gui_path(), std::optional<QString>(p("OpenVPN/openvpn-gui.exe")));
        QCOMPARE(jtext(fixture.configOnDisk()["settings"]["openvpn_gui_path"]), p("OpenVPN/openvpn-gui.exe"));
    }

    // Direct connections with stand-in programs (a "sudo" that needs no password).
    void directConnectionOutcomes() {
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script sees --config as $1 and the profile's path as $2, so the file name of the
        // profile chooses the case. One script can thus play five different courses.
        const QString script = standInOpenVpn(
            "case \"$(basename \"$2\")\" in\n"
            "twice) echo 'Initialization Sequence Completed'; echo 'restart'; "
            "echo 'Initialization Sequence Completed'; sleep 30;;\n"
            "signal) for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"Zeile $i   \"; done; kill -9 $$;;\n"
            "partial) echo 'erste'; printf 'ohne Umbruch  '; exit 3;;\n"
            "fail) echo 'Initialization Sequence Completed'; exit 1;;\n"
            "clean) echo 'Initialization Sequence Completed'; sleep 0.2; exit 0;;\n"
            "esac\n");
        // The line auth-user-pass makes a profile ask for credentials. With it each of these
        // starts writes a credentials file, whose removal can then be checked.
        for (const char* name : {"twice", "signal", "partial", "fail", "clean"})
            writeFile(p(name), "client\nauth-user-pass\n");
        fixture.writeConfig("{\"settings\": {\"openvpn_path\": \"" + script.toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QLabel* footer = app.footer().vpn_footer_label();
        int successes = 0;
        QStringList failures;
        auto succeeded = [&](const VpnProfile&) { ++successes; };
        auto failed = [&](const QString& t) { failures << t; };

        vpn.start_vpn({"Zweimal", p("twice"), {}}, succeeded, failed, QString("u"), QString());
        QCOMPARE(fixture.processes.started.last().program, QStringLiteral("sudo"));
        QCOMPARE(fixture.processes.started.last().arguments.mid(0, 4),
                 (QStringList{"-A", script, "--config", p("twice")}));
        QCOMPARE(fixture.processes.started.last().arguments[4], QStringLiteral("--auth-user-pass"));
        QCOMPARE(readFile(vpn.authFilePath()), QByteArray("u\n\n")); // an empty password is a password
        // The success line is printed twice, and the callback comes for each one, not just for the
        // first.
        QTRY_COMPARE(successes, 2);
        QCOMPARE(footer->text(), QStringLiteral("● VPN: Zweimal"));
        bool stopped = false;
        // Stopping is asynchronous: the callback comes once the program has ended, so the label
        // and the credentials files are checked only after that.
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY(stopped);
        QCOMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
        QCOMPARE(vpn_auth_file::pendingCount(), 0);

        vpn.start_vpn({"Signal", p("signal"), {}}, succeeded, failed, QString("u"), QString("p"));
        QTRY_COMPARE(failures.size(), 1);
        // Of twelve lines the last eight are quoted, 5 to 12, with the blanks at their ends
        // removed. A program ended by a signal reports the negative signal number, so kill -9
        // gives -9.
        QCOMPARE(failures[0],
                 QStringLiteral("OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: -9\n\nLetzte "
                                "OpenVPN-Meldungen:\nZeile 5\nZeile 6\nZeile 7\nZeile 8\nZeile 9\nZeile "
                                "10\nZeile 11\nZeile 12"));
        QVERIFY(vpn.authFilePath().isEmpty());
        QVERIFY(!vpn.directConnectionHeld());

        // The last output, without a line break, counts as a line too.
        vpn.start_vpn({"Teil", p("partial"), {}}, succeeded, failed, QString("u"), QString("p"));
        QTRY_COMPARE(failures.size(), 2);
        QCOMPARE(failures[1],
                 QStringLiteral("OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: 3\n\nLetzte "
                                "OpenVPN-Meldungen:\nerste\nohne Umbruch"));

        // Up, then ended with an error: silently no longer active, and the credentials file is gone.
        vpn.start_vpn({"Fehler", p("fail"), {}}, succeeded, failed, QString("u"), QString("p"));
        // The path has to be taken now, because the controller forgets it as soon as the
        // connection ends.
        const QString failedAuthFile = vpn.authFilePath();
        QVERIFY(QFile::exists(failedAuthFile));
        QTRY_VERIFY(!vpn.directConnectionHeld());
        // The failure callback is for connections that never came up. This one did, so the count
        // stays at the two failures from above.
        QCOMPARE(failures.size(), 2);
        QCOMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
        QVERIFY(!QFile::exists(failedAuthFile));
        QVERIFY(vpn.authFilePath().isEmpty());

        // Up, then ended cleanly: recorded until the stop; the credentials file goes at once.
        vpn.start_vpn({"Sauber", p("clean"), {}}, succeeded, failed, QString("u"), QString("p"));
        // Read right after the start, while the program still sleeps for its 0.2 seconds.
        // Afterwards the file is gone although the connection remains recorded, so the two must
        // not be tied together.
        const QString authFile = vpn.authFilePath();
        QTRY_VERIFY(!QFile::exists(authFile));
        QCOMPARE(footer->text(), QStringLiteral("● VPN: Sauber"));
        QVERIFY(vpn.directConnectionHeld());
        stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY(stopped);
        QCOMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
        // A clean end and the stop after it are no failures either.
        QCOMPARE(failures.size(), 2);
    }

    // sudo is told to ask for a password through this program (-A and SUDO_ASKPASS) and the
    // program started by sudo knows itself as the helper; without a helper sudo gets none.
    void sudoAsksForThePasswordThroughTheProgram_data() {
        // "helper" is the program offered to sudo, and "seen" is the line the script must print.
        // With no helper both variables have to be unset, which leaves nothing after the equals
        // signs.
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("seen");
        QTest::newRow("helper") << "/opt/dashboard/bin/dashboard"
                                << "askpass=/opt/dashboard/bin/dashboard marker=1";
        QTest::newRow("none") << ""
                              << "askpass= marker=";
    }
    void sudoAsksForThePasswordThroughTheProgram() {
        QFETCH(QString, helper);
        QFETCH(QString, seen);
        // Child processes inherit the environment of the test, so values set in the surrounding
        // shell would reach the script and spoil the row without a helper.
        qunsetenv("SUDO_ASKPASS");
        qunsetenv("DASHBOARD_ASKPASS");
        AppFixture fixture;
        fixture.askpassProgram = helper;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script prints its variables and then fails. The failure message quotes its output,
        // and that is how the test gets to see the environment the child received.
        const QString script =
            standInOpenVpn("echo \"askpass=$SUDO_ASKPASS marker=$DASHBOARD_ASKPASS\"\nexit 1\n");
        writeFile(p("office.ovpn"), "client\n");
        fixture.writeConfig("{\"settings\": {\"openvpn_path\": \"" + script.toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        DashboardApp& app = fixture.start();
        QStringList failures;
        app.vpn().start_vpn({"Büro", p("office.ovpn"), {}}, {}, [&](const QString& t) { failures << t; });
        QCOMPARE(fixture.processes.started.last().program, QStringLiteral("sudo"));
        // The profile does not ask for credentials, so the command ends after the path and has no
        // --auth-user-pass.
        QCOMPARE(fixture.processes.started.last().arguments,
                 (QStringList{"-A", script, "--config", p("office.ovpn")}));
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(failures[0], QStringLiteral("OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: "
                                             "1\n\nLetzte OpenVPN-Meldungen:\n") +
                                  seen);
    }

    // A direct connection that never comes up (OpenVPN retries for ever) is ended by "Trennen",
    // its row selected or, as the only connection there is, not.
    void disconnectEndsADirectConnectionStillConnecting_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("row selected") << true;
        QTest::newRow("nothing selected") << false;
    }
    void disconnectEndsADirectConnectionStillConnecting() {
        QFETCH(bool, selected);
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script prints one ordinary line and then loops without the success text, so the
        // connection stays in the connecting state until it is stopped.
        const QString script = standInOpenVpn(
            "echo 'UDPv4 link remote: [AF_INET]127.0.0.1:1194'\nwhile :; do sleep 0.05; done\n");
        writeFile(p("haengt.ovpn"), "client\nauth-user-pass\n");
        fixture.writeConfig(
            profilesConfig({{"Hängt", p("haengt.ovpn")}}, "\"openvpn_path\": \"" + script.toUtf8() + "\""));
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QTRY_COMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
        selectProfileRow(window, 0);
        // The credentials prompt takes user name and password as one answer of two strings.
        fixture.prompts.answers << QStringList{"anna", "geheim"};
        clickButton(window, "vpn_connect");
        QVERIFY(vpn.directConnectionHeld());
        // Remembered before the stop, since the controller's own path is empty afterwards and
        // could no longer show whether the file was removed.
        const QString authFile = vpn.authFilePath();
        QVERIFY(QFile::exists(authFile));
        // The controller holds the connection as soon as it is started, but the script may not run
        // yet. Waiting for the process makes sure that the click ends a running program.
        QTRY_VERIFY(!openvpn_peer::processesMentioning(script.toUtf8()).isEmpty());

        // Without a selection the window falls back to the only connection there is, even though
        // that one is not active yet.
        if (!selected)
            window->profile_tree()->clearSelection();
        clickButton(window, "vpn_disconnect");
        QCOMPARE(window->status().get(), QStringLiteral("⏳ Verbindung wird getrennt ..."));
        QTRY_VERIFY(!vpn.directConnectionHeld());
        QVERIFY(!QFile::exists(authFile));
        QVERIFY(vpn.authFilePath().isEmpty());
        // The released connection alone does not prove that the script has ended, so the system's
        // process list is searched as well.
        QTRY_VERIFY(openvpn_peer::processesMentioning(script.toUtf8()).isEmpty());
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));
        QVERIFY(!vpn.activeProfile());
        // It never came up: its end is reported as any such end (terminated: signal 15).
        QVERIFY(fixture.prompts.sawMessage("VPN-Fehler",
                                           "OpenVPN konnte keine Verbindung aufbauen.\n\nExit-Code: "
                                           "-15\n\nLetzte OpenVPN-Meldungen:\nUDPv4 link remote: "
                                           "[AF_INET]127.0.0.1:1194"));
        // The row is not active, only connecting. The window must not turn the click away with the
        // message for inactive profiles.
        QVERIFY(!fixture.prompts.sawMessage("VPN", "Die ausgewählte VPN-Verbindung ist nicht aktiv."));
        QTRY_VERIFY(window->autoClosePending());
    }

    // At most one direct connection, whether the first is still starting or up; and the status
    // detection, which finds no OpenVPN GUI tunnels here, leaves the running one recorded.
    void oneDirectConnectionThatTheDetectionLeavesAlone() {
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script waits for the file "up", so the test itself decides when the connection
        // changes from starting to running.
        const QString script = standInOpenVpn("while [ ! -e \"" + p("up").toUtf8() +
                                              "\" ]; do sleep 0.05; done\n"
                                              "echo 'Initialization Sequence Completed'\n"
                                              "while :; do sleep 0.05; done\n");
        writeFile(p("erst.ovpn"), "client\n");
        writeFile(p("zweit.ovpn"), "client\n");
        fixture.writeConfig(profilesConfig({{"Erst", p("erst.ovpn")}, {"Zweit", p("zweit.ovpn")}},
                                           "\"openvpn_path\": \"" + script.toUtf8() + "\""));
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QStringList failures;
        auto failed = [&](const QString& t) { failures << t; };
        bool up = false;
        vpn.start_vpn(
            *vpn.profileAt(0), [&](const VpnProfile&) { up = true; }, failed);
        QVERIFY(vpn.directConnectionHeld());
        // The first refusal falls into the starting phase. The second, after "up", falls into the
        // running phase. Both give the same text, and the single recorded start shows that neither
        // launched a program.
        vpn.start_vpn(*vpn.profileAt(1), {}, failed);
        writeFile(p("up"), "x");
        QTRY_VERIFY(up);
        vpn.start_vpn(*vpn.profileAt(1), {}, failed);
        QCOMPARE(failures, QStringList(2, QStringLiteral("Es ist bereits eine VPN-Verbindung aktiv.")));
        QCOMPARE(fixture.processes.started.size(), 1);

        // Opening the window runs the detection.
        QPointer<VPNWindow> window = openVpnWindow(app);
        // Checked without waiting: the detection has only begun, and its result comes later
        // through the event loop.
        QCOMPARE(window->status().get(), QStringLiteral("VPN-Status wird geprüft ..."));
        QTRY_COMPARE(window->status().get(), QStringLiteral("✅ Aktiv: Erst"));
        QCOMPARE(rowState(window, 0), QStringLiteral("AKTIV"));
        QVERIFY(vpn.directConnectionHeld());
        QCOMPARE(app.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Erst"));
        bool stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY(stopped);
        QTRY_VERIFY(openvpn_peer::processesMentioning(script.toUtf8()).isEmpty());
    }

    // A direct tunnel outlives the window: the next start finds it by its command line, shows it
    // as active and ends it with "Trennen", through the sudo that runs it when that sudo still
    // waits for it, else through "sudo -A kill"; one that ends by itself is no longer shown.
    void tunnelOutlivesTheWindowAndIsFoundAgain_data() {
        // The first column chooses the sudo script and thereby how many processes a tunnel has.
        // The second decides whether the test kills the tunnel or uses the window to end it.
        QTest::addColumn<bool>("sudoWaits");
        QTest::addColumn<bool>("endsByItself");
        QTest::newRow("sudo passes the stop on") << true << false;
        QTest::newRow("sudo no longer there: sudo -A kill") << false << false;
        QTest::newRow("the tunnel ends by itself") << true << true;
    }
    void tunnelOutlivesTheWindowAndIsFoundAgain() {
#ifdef Q_OS_WIN
        QSKIP("direct connections run through sudo outside Windows");
#else
        QFETCH(bool, sudoWaits);
        QFETCH(bool, endsByItself);
        // A sudo that stays as the parent of its command and passes a termination request on.
        writeFile(p("bin/sudo"), "#!/bin/sh\n[ \"$1\" = -A ] && shift\n\"$@\" &\nchild=$!\n"
                                 "trap 'kill -TERM $child' TERM\nwait $child\nwait $child\n");
        QFile(p("bin/sudo")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString sudo = sudoWaits ? p("bin/sudo") : sudoStandIn();
        // It keeps writing after nobody reads any more.
        const QString script =
            standInOpenVpn("echo 'Initialization Sequence Completed'\n"
                           "grep SigIgn /proc/$$/status > \"" +
                           p("ignored").toUtf8() + "\"\nwhile :; do echo Zeile; sleep 0.05; done\n");
        // The tunnel is meant to outlive the program, so a failed check, which returns from the
        // test at once, would leave an endless loop running. The guard ends it on every way out.
        auto leftovers = qScopeGuard([&] { openvpn_peer::killProcessesMentioning(script.toUtf8()); });
        writeFile(p("buero.ovpn"), "client\nauth-user-pass\n");
        // Both runs of the program get the same config, so the second can match the tunnel it
        // finds to the same profile.
        const QByteArray config =
            profilesConfig({{"Büro", p("buero.ovpn")}}, "\"openvpn_path\": \"" + script.toUtf8() + "\"");
        // Declared outside the block, because the file is checked after the first program has
        // gone.
        QString authFile;
        {
            // The first program lives only in this block. Its end closes the output that the
            // tunnel writes to, without stopping the tunnel.
            AppFixture first;
            first.processes.standIns.insert("sudo", sudo);
            first.writeConfig(config);
            DashboardApp& app = first.start();
            bool up = false;
            app.vpn().start_vpn(
                *app.vpn().profileAt(0), [&](const VpnProfile&) { up = true; }, {}, QString("u"),
                QString("p"));
            authFile = app.vpn().authFilePath();
            QTRY_VERIFY(up);
        }
        // The script writes about every 50 milliseconds, so 300 allow several writes after the
        // reader has gone. A tunnel that could not bear the closed output would have ended by now.
        QTest::qWait(300);
        const QList<qint64> running = openvpn_peer::processesMentioning(script.toUtf8());
        // A waiting sudo has the script in its own command line too, so it counts as a second
        // process.
        QCOMPARE(running.size(), sudoWaits ? 2 : 1);
        QVERIFY(!QFile::exists(authFile)); // the credentials never outlive the program
        // The tunnel was started not to end on a closed output.
        const QByteArray ignored = readFile(p("ignored")).split('\t').value(1).trimmed();
        QVERIFY2(ignored.toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1)), ignored.constData());

        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudo);
        fixture.writeConfig(config);
        DashboardApp& app = fixture.start();
        // Finding a tunnel at the start must not count as a loss. The spy expects one signal if
        // the tunnel ends by itself and none if the user ends it.
        QSignalSpy lost(&app.vpn(), &VpnController::connectionLost);
        QLabel* footer = app.footer().vpn_footer_label();
        QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("● VPN: Büro"), 8000);
        QCOMPARE(app.vpn().foundTunnels().size(), 1);
        QStringList failures;
        // A tunnel that was found counts as the one permitted direct connection, although this
        // program did not start it.
        app.vpn().start_vpn(
            *app.vpn().profileAt(0), {}, [&](const QString& t) { failures << t; }, QString("u"),
            QString("p"));
        QCOMPARE(failures, QStringList{QStringLiteral("Es ist bereits eine VPN-Verbindung aktiv.")});
        // Marks the current end of the list, so that only processes started by the disconnect are
        // looked at below.
        const qsizetype startsBefore = fixture.processes.started.size();

        if (endsByItself) {
            // SIGKILL cannot be caught or passed on, so the waiting sudo and the tunnel are killed
            // one by one.
            for (const qint64 pid : running)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            QTRY_COMPARE_WITH_TIMEOUT(footer->text(), QStringLiteral("VPN: getrennt"), 5000);
            QVERIFY(app.vpn().foundTunnels().isEmpty());
            // Found at the start it was no news; its end is.
            QCOMPARE(lost.size(), 1);
            QCOMPARE(lost.first().first().toString(), QStringLiteral("Büro"));
            return;
        }
        QPointer<VPNWindow> window = openVpnWindow(app);
        QVERIFY(window);
        QTRY_COMPARE(rowState(window, 0), QStringLiteral("AKTIV"));
        selectProfileRow(window, 0);
        clickButton(window, "vpn_disconnect");
        QTRY_VERIFY_WITH_TIMEOUT(openvpn_peer::processesMentioning(script.toUtf8()).isEmpty(), 8000);
        QTRY_COMPARE(footer->text(), QStringLiteral("VPN: getrennt"));
        QTRY_COMPARE(rowState(window, 0), QString());
        QStringList kills;
        // Joins program and arguments into one line per start, such as "sudo -A kill -TERM 4711".
        for (const auto& started : fixture.processes.started.mid(startsBefore))
            kills << started.program + QLatin1Char(' ') + started.arguments.join(QLatin1Char(' '));
        // The waiting sudo passes the signal on itself, so no further process may be started.
        // Without it one kill through sudo is expected.
        if (sudoWaits) {
            QCOMPARE(kills, QStringList{});
        } else {
            QCOMPARE(kills.size(), 1);
            QVERIFY2(kills[0].startsWith("sudo -A kill -TERM "), qPrintable(kills[0]));
            // The last word of the command is the process id. It must be one of those found
            // before, so that the signal went to the tunnel and to nothing else.
            QVERIFY(running.contains(kills[0].section(QLatin1Char(' '), -1).toLongLong()));
        }
        QVERIFY(app.vpn().foundTunnels().isEmpty());
        QCOMPARE(lost.size(), 0); // "Trennen" was asked for
#endif
    }

    // A redraw keeps the row the user selected, over the active row it would select otherwise.
    void redrawKeepsTheSelectedRow() {
        AppFixture fixture;
        fixture.writeConfig(profilesConfig({{"Erst", p("erst.ovpn")}, {"Zweit", p("zweit.ovpn")}}));
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QTRY_COMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
        // Row 1 is made active and row 0 selected, so the redraw has to choose between the two.
        // The profile files do not exist, which does not matter for the state.
        app.vpn().set_dashboard_vpn_status(*app.vpn().profileAt(1), true);
        selectProfileRow(window, 0);
        window->render();
        QCOMPARE(rowState(window, 1), QStringLiteral("AKTIV"));
        QCOMPARE(window->get_selected_index(), std::optional<int>(0));
        QCOMPARE(window->profile_tree()->currentItem(), window->profile_tree()->topLevelItem(0));
        // With nothing selected there is no choice to keep, and the redraw goes to the active row.
        window->profile_tree()->clearSelection();
        window->render();
        QCOMPARE(window->get_selected_index(), std::optional<int>(1));
    }

    // A rename shows in the state at once: neither a later success line of a running direct
    // connection nor a GUI connect that comes up after the rename brings the old name back.
    void renameDuringAConnectionKeepsTheNewName() {
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script reports success, waits for the file "restart" and reports it again. The test
        // can place the rename between the two.
        const QString script = standInOpenVpn("echo 'Initialization Sequence Completed'\n"
                                              "while [ ! -e \"" +
                                              p("restart").toUtf8() +
                                              "\" ]; do sleep 0.05; done\n"
                                              "echo 'Initialization Sequence Completed'\nsleep 30\n");
        writeFile(p("direct.ovpn"), "client\n");
        fixture.writeConfig(
            profilesConfig({{"Alt", p("direct.ovpn")}}, "\"openvpn_path\": \"" + script.toUtf8() + "\""));
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QLabel* footer = app.footer().vpn_footer_label();
        QStringList upNames;
        // The start is given the profile under its old name. The callback must nevertheless carry
        // the name valid at the moment of each success line.
        vpn.start_vpn(*vpn.profileAt(0), [&](const VpnProfile& up) { upNames << up.name; }, {});
        QTRY_COMPARE(upNames.size(), 1);
        QVERIFY(vpn.rename_vpn_profile(0, "Neu"));
        QCOMPARE(footer->text(), QStringLiteral("● VPN: Alt")); // a rename does not redraw
        // OpenVPN restarts internally and says it is up again.
        writeFile(p("restart"), "x");
        QTRY_COMPARE(upNames.size(), 2);
        QCOMPARE(upNames[1], QStringLiteral("Neu"));
        QCOMPARE(footer->text(), QStringLiteral("● VPN: Neu"));
        bool stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY(stopped);
        // The first program is ended before the second fixture starts, so two of them never run at
        // the same time.
        fixture.stop();

        AppFixture windows;
        windowsSetUp(windows);
        DashboardApp& gui = windows.start();
        VpnController& guiVpn = gui.vpn();
        QString upName;
        // Renamed between the start and the success, so the name passed to the start is already
        // out of date when the log reports it.
        guiVpn.start_vpn_via_gui(*guiVpn.profileAt(1), [&](const VpnProfile& up) { upName = up.name; }, {});
        QVERIFY(guiVpn.rename_vpn_profile(1, "Zentrallager"));
        // The rename changes only the display name. The log is still named after Lager.ovpn.
        writeFile(p("user/OpenVPN/log/Lager.log"), "Initialization Sequence Completed\n");
        QTRY_COMPARE(upName, QStringLiteral("Zentrallager"));
        QCOMPARE(gui.footer().vpn_footer_label()->text(), QStringLiteral("● VPN: Zentrallager"));
        QCOMPARE(guiVpn.activeProfile()->name, QStringLiteral("Zentrallager"));
    }

    // OpenVPN runs in the profile's folder, so a profile listed with a path relative to the working
    // folder is handed over as an absolute path.
    void relativeProfilePathReachesOpenVpn() {
        AppFixture fixture;
        fixture.processes.standIns.insert("sudo", sudoStandIn());
        // The script itself checks that $2 is a file as seen from its working folder. A relative
        // path would lead nowhere from there, and the script would name it in its error line.
        const QString script = standInOpenVpn("[ -f \"$2\" ] || { echo \"fehlt: $2\"; exit 1; }\n"
                                              "echo 'Initialization Sequence Completed'\nsleep 30\n");
        writeFile(p("vpn/office.ovpn"), "client\n");
        fixture.writeConfig("{\"settings\": {\"openvpn_path\": \"" + script.toUtf8() +
                            "\", \"dashboard_name_v21_migrated\": true}}");
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        // Relative to the folder the test runs in, which is not the folder of the profile.
        const QString relative = QDir::current().relativeFilePath(p("vpn/office.ovpn"));
        QVERIFY(QDir::isRelativePath(relative));
        QStringList failures;
        bool up = false;
        vpn.start_vpn(
            {"Büro", relative, {}}, [&](const VpnProfile&) { up = true; },
            [&](const QString& t) { failures << t; });
        // The first two arguments are -A and the script, so the pair compared starts at index 2.
        QCOMPARE(fixture.processes.started.last().arguments.mid(2, 2),
                 (QStringList{"--config", QFileInfo(p("vpn/office.ovpn")).absoluteFilePath()}));
        // Waits for either outcome. On a failure the comparison below then shows the error text
        // instead of a bare time-out.
        QTRY_VERIFY(up || !failures.isEmpty());
        QCOMPARE(failures, QStringList{});
        bool stopped = false;
        vpn.stop_vpn([&] { stopped = true; });
        QTRY_VERIFY(stopped);
    }

    void directStartFailuresLeaveNoCredentialsFile() {
        // A temporary folder of its own: tests running beside this one make credentials files too.
        QTemporaryDir privateTemp;
        // The variable belongs to the whole test process, so it is saved and put back by the guard
        // even if a check fails. Later tests would otherwise use a temporary folder that no longer
        // exists.
        const QByteArray previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", privateTemp.path().toLocal8Bit());
        const auto restoreTemp = qScopeGuard([&] {
            if (previousTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", previousTemp);
        });
        // Makes sure the change has taken effect, as the search for leftovers below would
        // otherwise look in the wrong place. The canonical path is compared because the temporary
        // folder may be reached through a symbolic link.
        QCOMPARE(QDir::tempPath(), QDir(privateTemp.path()).canonicalPath());
        AppFixture fixture;
        writeFile(p("creds.ovpn"), "client\nauth-user-pass\n");
        DashboardApp& app = fixture.start();
        VpnController& vpn = app.vpn();
        QStringList failures;
        auto failed = [&](const QString& t) { failures << t; };
        // Three refusals before anything is started: credentials needed but not given, credentials
        // given but no OpenVPN, and a path of blanks only. They are reported at once, hence no
        // waiting.
        vpn.start_vpn({"C", p("creds.ovpn"), {}}, {}, failed);
        vpn.start_vpn({"C", p("creds.ovpn"), {}}, {}, failed, QString("u"), QString("geheim"));
        vpn.start_vpn({"Leer", "  ", {}}, {}, failed);
        QCOMPARE(failures,
                 (QStringList{"Dieses VPN-Profil benötigt Benutzername und Passwort.",
                              "OpenVPN wurde nicht gefunden.\n\nInstalliere OpenVPN und stelle sicher, dass "
                              "openvpn.exe erreichbar ist.",
                              "Die OpenVPN-Konfigurationsdatei wurde nicht gefunden."}));
        QCOMPARE(vpn_auth_file::pendingCount(), 0);
        // A program that cannot be started at all.
        writeFile(p("bin/openvpn"), "x");
        // OpenVPN is now found through the search path, so the start gets past the earlier checks.
        // It then fails because the program put in for sudo does not exist.
        fixture.platform.env.insert("PATH", p("bin"));
        QFile(p("bin/openvpn")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        fixture.processes.standIns.insert("sudo", p("kein/sudo"));
        vpn.start_vpn({"C", p("creds.ovpn"), {}}, {}, failed, QString("u"), QString("geheim"));
        QCOMPARE(failures.size(), 4);
        // Only the presence of a text is checked, not its wording.
        QVERIFY(!failures[3].isEmpty());
        QVERIFY(!vpn.directConnectionHeld());
        QCOMPARE(vpn_auth_file::pendingCount(), 0);
        QDir temp(QDir::tempPath());
        // Looks into the folder itself in addition to the count of pending files, so a file that
        // was written but forgotten would be found too.
        QVERIFY(temp.entryList({"dashboard_openvpn_*"}).isEmpty());
        // Nothing running: stop only calls back.
        bool done = false;
        vpn.stop_vpn([&] { done = true; });
        QVERIFY(done);
    }

    // No answer is queued for the credentials prompt, which stands for a user who cancels it.
    // Cancelling is no error: one prompt, no box after it, and the status line as before.
    void cancelledCredentialsStartNothing() {
        AppFixture fixture;
        writeFile(p("creds.ovpn"), "client\nauth-user-pass\n");
        fixture.writeConfig(profilesConfig({{"Büro", p("creds.ovpn")}}));
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QTRY_COMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
        selectProfileRow(window, 0);
        clickButton(window, "vpn_connect");
        QCOMPARE(fixture.prompts.asked.size(), 1);
        QCOMPARE(fixture.prompts.asked[0].kind, QStringLiteral("credentials"));
        QCOMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
        QVERIFY(fixture.processes.started.isEmpty());
    }

    void credentialsPrompt() {
        QWidget parent;
        ScriptedPrompts prompts;
        CredentialsDialog dialog(&parent, "VPN-Anmeldung", "Anmeldedaten für Büro", prompts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("VPN-Anmeldung"));
        QCOMPARE(dialog.findChild<QLabel*>("credentials_heading")->text(),
                 QStringLiteral("Anmeldedaten für Büro"));
        // The cursor starts in the user name field, so typing can begin without a click.
        QCOMPARE(QApplication::focusWidget(), dialog.userField());
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        // An empty user name is refused; the prompt stays open.
        QTest::keyClicks(dialog.userField(), "   ");
        QTest::keyClick(dialog.userField(), Qt::Key_Return);
        QVERIFY(prompts.sawMessage("VPN-Anmeldung", "Bitte Benutzername eingeben."));
        QVERIFY(dialog.isVisible());
        // A result of 0 is also the value for a rejected dialog, so it takes the visibility check
        // above to tell an open prompt from a cancelled one.
        QCOMPARE(dialog.result(), 0);
        // The user name is trimmed, but the password is taken exactly as typed, since blanks may
        // belong to it.
        dialog.userField()->setText("  anna ");
        QTest::keyClicks(dialog.passwordField(), " geh eim ");
        QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.credentials().userName, QStringLiteral("anna"));
        QCOMPARE(dialog.credentials().password, QStringLiteral(" geh eim "));

        CredentialsDialog cancelled(&parent, "VPN-Anmeldung", "x", prompts);
        cancelled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cancelled));
        // A second dialog is needed for the Escape key, as the first has already been accepted.
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }

    // A profile name that looks like markup shows as typed wherever it appears.
    void profileNamesShownAsPlainText() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        QTRY_COMPARE(window->status().get(), QStringLiteral("Keine aktive VPN-Verbindung"));
        // A QLabel left at its default text format would recognise these tags and render them,
        // which would hide part of the name and change the look of the line.
        const QString name = QStringLiteral("<b>Fett</b><font color=red size=6>");
        app.vpn().set_dashboard_vpn_status(VpnProfile{name, p("a.ovpn"), {}}, true);
        // Recording the state updates the footer by itself. The window's status line is refreshed
        // by this call.
        window->update_status();
        auto* status = window->findChild<QLabel*>("vpn_status_line");
        QCOMPARE(status->text(), QStringLiteral("✅ Aktiv: ") + name);
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QLabel* footer = app.footer().vpn_footer_label();
        QCOMPARE(footer->text(), QStringLiteral("● VPN: ") + name);
        QCOMPARE(footer->textFormat(), Qt::PlainText);

        ScriptedPrompts prompts;
        // The dialog is never shown: its heading exists and is filled once the constructor has
        // run.
        CredentialsDialog dialog(window, "VPN-Anmeldung", QStringLiteral("Anmeldedaten für ") + name,
                                 prompts);
        auto* heading = dialog.findChild<QLabel*>("credentials_heading");
        QCOMPARE(heading->text(), QStringLiteral("Anmeldedaten für ") + name);
        QCOMPARE(heading->textFormat(), Qt::PlainText);
    }

    void autoCloseWaitsWhileAProfileConnects() {
        AppFixture fixture;
        windowsSetUp(fixture);
        DashboardApp& app = fixture.start();
        QPointer<VPNWindow> window = openVpnWindow(app);
        // No log is written for Lager, so it stays in the connecting state for the whole test.
        app.vpn().start_vpn_via_gui({"Lager", p("elsewhere/Lager.ovpn"), {}}, {}, {});
        window->schedule_close_after_disconnect();
        // Over five seconds of real time the planned close must not take the window away while the
        // profile is still connecting.
        QTest::qWait(5300);
        QVERIFY(window && window->isVisible());
        // With a window already open, the footer click returns that same one, so "other" is no
        // second window. The close is planned anew on it and then cancelled.
        QPointer<VPNWindow> other = openVpnWindow(app);
        other->schedule_close_after_disconnect();
        other->cancel_disconnect_auto_close();
        QVERIFY(!other->autoClosePending());
    }
};

// Creates the application object and runs the test class. The include after it is needed because a
// class with Q_OBJECT is declared in this source file rather than in a header.
QTEST_MAIN(VpnWindowTest)
#include "test_vpn_window.moc"
