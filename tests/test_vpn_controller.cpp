// SPDX-License-Identifier: MIT
// The VPN controller on its own: a configuration document, the fake platform and scripted prompts,
// no main window.
#include "app/config_document.h"
#include "app/operation_gate.h"
#include "app/vpn_controller.h"
#include "core/credential_store.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/files.h"
#include "support/scripted_prompts.h"
#include "support/stand_in_launcher.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// Runs the controller's two file choosers, for openvpn and for its GUI, against a table of saved
// paths and dialog answers. Setup writes a settings file, loads it into a ConfigDocument and
// builds the VpnController on top, with fakes around both. A case is then judged by the prompts
// recorded, the value returned, the setting on disk and the console output. Each row has its own
// Setup and temporary folder, so no row sees another's files. The objects that config and vpn are
// built from are declared above them and so outlive them.
struct Setup {
    QTemporaryDir dir;
    // Members are initialised in the order of declaration, so dir must stay above this line that
    // uses it.
    QString configPath = dir.filePath("daten/dashboard_config.json");
    FakePlatform platform;
    ScriptedPrompts prompts;
    StandInLauncher processes;
    FakeClock clock;
    MemoryCredentialStore credentials;
    QWidget window;
    OperationGate operations;
    // Both are pointers so that the constructor body can create them after the settings file is
    // written. vpn is built from *config and stands below it, so it is destroyed first.
    std::unique_ptr<ConfigDocument> config;
    std::unique_ptr<VpnController> vpn;

    // saved: the setting's value in the file read at the start, none when empty.
    Setup(bool windows, const char* setting, const QString& saved) {
        // Set before the controller is built, so that it meets the chosen system from its first
        // call on.
        platform.windows = windows;
        Json settings = Json::object();
        // With nothing saved the key is left out altogether instead of being stored as an empty
        // text.
        if (!saved.isEmpty())
            settings[setting] = resolve(saved).toStdString();
        // Must come before the ConfigDocument below is created, or there would be no saved value
        // for it to read.
        writeFile(configPath, QByteArray::fromStdString(Json{{"settings", settings}}.dump()));
        config =
            std::make_unique<ConfigDocument>(configPath, credentials, windows, prompts, &window, operations);
        vpn = std::make_unique<VpnController>(platform, prompts, processes, clock, *config, QStringList(),
                                              QString(), &window);
    }

    // "$T" stands for the temporary folder, "$C" for the current one.
    QString resolve(QString text) const {
        // Works on its own copy of the text. "$T/alt/openvpn" becomes a path in the temporary
        // folder, while an empty text stays empty and keeps its meaning of none or cancelled.
        return text.replace("$T", dir.path()).replace("$C", QDir::currentPath());
    }

    // A setting as the file on disk holds it; empty when it is not there.
    QString storedOnDisk(const char* name) const {
        // Parses the file anew instead of asking config, so a value that was changed in memory but
        // not written would be noticed.
        const Json document = Json::parse(readFile(configPath).toStdString());
        // The document is const, where operator[] must not be given a missing key, so both levels
        // are checked first.
        if (!document.contains("settings") || !document["settings"].contains(name))
            return {};
        return QString::fromStdString(document["settings"][name].get<std::string>());
    }
};

} // namespace

class VpnControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Both programs chosen by hand: the file dialog, what is refused, what is stored and given back.
    void programChosenByHand_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("gui");
        QTest::addColumn<QString>("saved");
        // Whether the saved program is really created. The dialog starts in its folder only if it
        // exists.
        QTest::addColumn<bool>("savedExists");
        QTest::addColumn<QString>("answer"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("result"); // empty: none
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal"); // "title|text" of the box, empty: none
        QTest::addColumn<bool>("consoleLine");

        QTest::newRow("openvpn: stored, the dialog in the saved one's folder")
            << false << false << "$T/alt/openvpn" << true << "$T/bin/openvpn"
            << "$T/alt"
            << "$T/bin/openvpn"
            << "$T/bin/openvpn"
            << "" << true;
        QTest::newRow("openvpn: a relative choice is stored absolute and given back as chosen")
            << false << false << "" << false << "rel/openvpn"
            << ""
            << "rel/openvpn"
            << "$C/rel/openvpn"
            << "" << true;
        // Cancelling leaves the saved path in the file although the program is gone.
        QTest::newRow("openvpn: a saved path that is gone opens no folder; cancelled")
            << false << false << "$T/weg/openvpn" << false << ""
            << ""
            << ""
            << "$T/weg/openvpn"
            << "" << false;
        // A refused choice is neither returned nor stored, and a second prompt, the warning box,
        // follows the dialog.
        QTest::newRow("openvpn on Windows: the GUI program is refused")
            << true << false << "" << false << "$T/OpenVPN/openvpn-gui.exe"
            << ""
            << ""
            << ""
            << "Falsche Datei|Bitte die Datei openvpn.exe auswählen.\n\nNicht openvpn-gui.exe." << false;
        QTest::newRow("openvpn on Windows: openvpn.exe is taken")
            << true << false << "" << false << "$T/OpenVPN/bin/openvpn.exe"
            << ""
            << "$T/OpenVPN/bin/openvpn.exe"
            << "$T/OpenVPN/bin/openvpn.exe"
            << "" << true;
        // Unlike the relative openvpn choice above, the value returned is the absolute one that is
        // stored. The GUI rows expect no console line, even when a path is stored.
        QTest::newRow("GUI: a relative choice is given back absolute")
            << false << true << "$T/alt/openvpn-gui.exe" << true << "rel/openvpn-gui.exe"
            << "$T/alt"
            << "$C/rel/openvpn-gui.exe"
            << "$C/rel/openvpn-gui.exe"
            << "" << false;
        // The refusal must leave the earlier path in the file, not clear it.
        QTest::newRow("GUI: another program is refused outside Windows too")
            << false << true << "$T/alt/openvpn-gui.exe" << true << "$T/bin/openvpn"
            << "$T/alt"
            << ""
            << "$T/alt/openvpn-gui.exe"
            << "OpenVPN GUI|Bitte openvpn-gui.exe auswählen." << false;
        QTest::newRow("GUI on Windows: cancelled") << true << true << "" << false << ""
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << false;
    }

    void programChosenByHand() {
        QFETCH(bool, windows);
        QFETCH(bool, gui);
        QFETCH(QString, saved);
        QFETCH(bool, savedExists);
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, result);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QFETCH(bool, consoleLine);
        const char* setting = gui ? "openvpn_gui_path" : "openvpn_path";
        Setup setup(windows, setting, saved);
        // Comes after Setup because resolve() needs its temporary folder, and before the chooser
        // runs because the dialog's start folder depends on this file.
        if (savedExists)
            writeFile(setup.resolve(saved), "x");
        setup.prompts.answers << setup.resolve(answer);

        std::optional<QString> chosen;
        const QByteArray printed = captureStdout(
            [&] { chosen = gui ? setup.vpn->select_openvpn_gui_path() : setup.vpn->select_openvpn_path(); });

        // One prompt for the dialog and one more for a refusal. A mismatch ends the slot here, so
        // first() below is not called on an empty list.
        QCOMPARE(setup.prompts.asked.size(), refusal.isEmpty() ? 1 : 2);
        const ScriptedPrompts::Asked& dialog = setup.prompts.asked.first();
        QCOMPARE(dialog.kind, QStringLiteral("open"));
        QCOMPARE(dialog.title, gui ? QStringLiteral("OpenVPN GUI auswählen")
                                   : QStringLiteral("OpenVPN-Programmdatei auswählen"));
        QCOMPARE(dialog.text,
                 gui ? QStringLiteral("OpenVPN GUI (openvpn-gui.exe);;Programme (*.exe);;Alle Dateien (*.*)")
                     : QStringLiteral("OpenVPN (openvpn.exe);;Programme (*.exe);;Alle Dateien (*.*)"));
        QCOMPARE(dialog.where, setup.resolve(folder));
        QCOMPARE(dialog.parent, &setup.window);
        if (!refusal.isEmpty()) {
            const ScriptedPrompts::Asked& box = setup.prompts.asked.last();
            QCOMPARE(box.kind, QStringLiteral("warning"));
            QCOMPARE(box.title + "|" + box.text, refusal);
            QCOMPARE(box.parent, &setup.window);
        }
        // An empty column means that no value comes back at all, which differs from an empty path.
        QCOMPARE(chosen, result.isEmpty() ? std::nullopt : std::optional<QString>(setup.resolve(result)));
        // After a cancelled or refused dialog the expected text is the saved one, or empty where
        // none was saved.
        QCOMPARE(setup.storedOnDisk(setting), setup.resolve(stored));
        // The line names the path as it was chosen: for "rel/openvpn" it shows the relative form,
        // while the file holds the absolute one. Where consoleLine is false the line must be
        // absent.
        QCOMPARE(printed.contains("OpenVPN-Pfad gespeichert: " + setup.resolve(answer).toUtf8() + "\n"),
                 consoleLine);
    }
};

// Setup holds a QWidget, which needs the QApplication that this main creates; the guiless main
// would not do.
QTEST_MAIN(VpnControllerTest)
#include "test_vpn_controller.moc"
