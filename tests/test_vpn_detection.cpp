// SPDX-License-Identifier: MIT
// Reading OpenVPN GUI logs and the process list: the watcher's verdict, the log state, the match of
// a profile with a command line, PowerShell's encodings.
#include "core/vpn_detection.h"
#include "support/capture_stdout.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks how OpenVPN GUI logs and running command lines are read, first apart and then together.
// The log slots write real files below m_dir, which all slots share, so each uses file names of
// its own. Environment, registry and PowerShell answers come from a FakePlatform filled in by the
// slot, so the Windows rules run on other systems too. The last slot joins the parts: a profile
// counts as active only if a command line names it and its log says the tunnel is up.
class VpnDetectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The expected lines are filled only for failures; a log that is up or still pending hands
    // back none.
    void watcherVerdict_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<double>("ageSeconds"); // how long before the connect the log was written
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        // The marker stands on the second line behind a date, so it has to be found inside the
        // text, not as the whole text or a whole line.
        const QByteArray up = "Mon Jan 1 TCP/UDP: Preserving recently used remote address\n"
                              "Mon Jan 1 Initialization Sequence Completed\n";
        QTest::newRow("up") << up << 0.0 << int(GuiLogVerdict::Up) << QStringList{};
        QTest::newRow("written 1.5 s before the connect still counts")
            << up << 1.5 << int(GuiLogVerdict::Up) << QStringList{};
        // The log holds the success marker, yet at 3 s it lies beyond the 2 s allowed and says
        // nothing about this connect, so the verdict stays pending.
        QTest::newRow("older than 2 s: an earlier connect's log")
            << up << 3.0 << int(GuiLogVerdict::Pending) << QStringList{};
        // The blank line is dropped, and the line after the error is kept along with the one
        // before it.
        QTest::newRow("TLS error fails at once")
            << QByteArray("a\n\nTLS Error: TLS key negotiation failed to occur within 60 seconds\nb\n") << 0.0
            << int(GuiLogVerdict::Failed)
            << QStringList{"a", "TLS Error: TLS key negotiation failed to occur within 60 seconds", "b"};
        // The marker decides even though the failure text is still in the log.
        QTest::newRow("up marker wins over an earlier failure")
            << QByteArray("AUTH_FAILED\n") + up << 0.0 << int(GuiLogVerdict::Up) << QStringList{};
        // Ten lines are not blank, so the last eight begin at "3". The line of two blanks does not
        // count either.
        QTest::newRow("last 8 non-blank lines")
            << QByteArray("1\n2\n3\n4\n\n5\n6\n  \n7\n8\n9\nOptions error: x\n") << 0.0
            << int(GuiLogVerdict::Failed)
            << QStringList{"3", "4", "5", "6", "7", "8", "9", "Options error: x"};
        QTest::newRow("nothing decided yet")
            << QByteArray("Connecting\n") << 0.0 << int(GuiLogVerdict::Pending) << QStringList{};
        // The length is given because the bytes start with a zero, at which a plain literal would
        // end and leave an empty array. Bytes that are not valid text must neither fail the read
        // nor decide the verdict.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01\x02", 5) << 0.0 << int(GuiLogVerdict::Pending)
                                << QStringList{};
    }
    void watcherVerdict() {
        QFETCH(QByteArray, log);
        QFETCH(double, ageSeconds);
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        const QString path = m_dir.filePath("watch.log");
        writeFile(path, log);
        // The file's own time serves as the base instead of the clock, so the age in a row is
        // exact however long the test takes.
        const double modified = logModificationTime(path);
        QVERIFY(modified > 0);
        // The last argument is the moment of the connect: an age of 1.5 places it 1.5 s after the
        // log was written.
        const GuiLogVerdict verdict =
            judgeGuiConnectLog(read_openvpn_gui_log_tail(path).value(), modified, modified + ageSeconds);
        QCOMPARE(int(verdict.kind), kind);
        QCOMPARE(verdict.lines, lines);
    }

    // Log lines follow after a blank line, one per row. Without any, the timeout text also drops
    // its "Letzte Logmeldungen" heading.
    void watcherTexts() {
        QCOMPARE(guiConnectFailureText({"a", "b"}),
                 QStringLiteral("OpenVPN-Verbindung fehlgeschlagen.\n\na\nb"));
        QCOMPARE(guiConnectTimeoutText(90, {}),
                 QStringLiteral(
                     "Die OpenVPN-Verbindung wurde innerhalb von 90 Sekunden nicht als aktiv erkannt."));
        QCOMPARE(guiConnectTimeoutText(5, {"x"}),
                 QStringLiteral(
                     "Die OpenVPN-Verbindung wurde innerhalb von 5 Sekunden nicht als aktiv erkannt.\n\n"
                     "Letzte Logmeldungen:\nx"));
    }

    // The order of the markers decides, not their mere presence: an ending before the last success
    // is history, an ending after it means down.
    void logState_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<bool>("active");
        QTest::newRow("up after SIGTERM")
            << QByteArray("SIGTERM received\nInitialization Sequence Completed\n") << true;
        QTest::newRow("process exiting after up")
            << QByteArray("Initialization Sequence Completed\nSIGTERM[hard,] received, process exiting\n")
            << false;
        QTest::newRow("closing tun after up")
            << QByteArray("Initialization Sequence Completed\nClosing TUN/TAP interface\n") << false;
        QTest::newRow("never up") << QByteArray("Connecting\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The socket closes between two successes, so looking only at the first one would wrongly
        // report the tunnel as down.
        QTest::newRow("restart: up again")
            << QByteArray("Initialization Sequence Completed\nTCP/UDP: Closing socket\n"
                          "Initialization Sequence Completed\n")
            << true;
    }
    void logState() {
        QFETCH(QByteArray, log);
        QFETCH(bool, active);
        // Takes only the text, so unlike the watcher's verdict the age of the log plays no part.
        QCOMPARE(logTextIndicatesActive(QString::fromUtf8(log)), active);
    }

    void logTailIsBoundedAndDropsCutCharacters() {
        const QString path = m_dir.filePath("tail.log");
        // "ä" is two bytes; the tail begins in its middle.
        writeFile(path, QByteArray("ä") + QByteArray(99, 'x'));
        // The file has 2 + 99 = 101 bytes and the limit is 100, so the tail starts with the second
        // byte of "ä". That half must vanish without leaving a replacement character.
        const Result<QString> tail = read_openvpn_gui_log_tail(path, 100);
        QVERIFY2(tail.ok(), qPrintable(tail.error()));
        QCOMPARE(tail.value(), QString(99, 'x'));
        // No log yet is no failure: nothing to read.
        for (const QString& absent : {m_dir.filePath("missing.log"), m_dir.path() /* a folder */}) {
            const Result<QString> nothing = read_openvpn_gui_log_tail(absent);
            QVERIFY(nothing.ok());
            QCOMPARE(nothing.value(), QString());
            QCOMPARE(logTailOrNothing(absent), QString());
        }
    }

    void unreadableLogIsAFailure() {
        // A writable "/" is taken as the sign of root, who can open the file whatever its mode, so
        // the failure expected below would not occur.
        if (QFileInfo(QStringLiteral("/")).isWritable())
            QSKIP("running as root: file permissions do not apply");
        const QString path = m_dir.filePath("gesperrt.log");
        writeFile(path, "Initialization Sequence Completed\n");
        // With only the write bit left the file exists but cannot be opened for reading. That must
        // be an error, unlike a missing log, which reads as empty.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const Result<QString> tail = read_openvpn_gui_log_tail(path);
        QVERIFY(!tail.ok());
        QVERIFY(!tail.error().isEmpty());
        // The status checks take it as a log that says nothing, and say why on the console.
        QString shown = QStringLiteral("unverändert");
        // shown starts out with a text, so finding it empty afterwards proves that the call
        // returned nothing and not that it was never assigned.
        const QByteArray console = captureStdout([&] { shown = logTailOrNothing(path); });
        QCOMPARE(shown, QString());
        QCOMPARE(console, QByteArray("OpenVPN GUI Log lesen: ") + tail.error().toUtf8() + "\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // On Windows a log_dir in the registry goes before the folder below USERPROFILE. Elsewhere the
    // home folder decides and the registry is not considered.
    void logFolder() {
        FakePlatform windows;
        windows.windows = true;
        // Differs from USERPROFILE on purpose, so the result shows which of the two was used.
        windows.home = "/home/x";
        windows.env.insert("USERPROFILE", "C:\\Users\\Anna");
        windows.env.insert("APPDATA", "C:\\Users\\Anna\\AppData\\Roaming");
        QCOMPARE(get_openvpn_gui_log_dir(windows), QStringLiteral("C:\\Users\\Anna/OpenVPN/log"));
        // The fake's key is the registry path, a bar and the value name. The value has blanks at
        // both ends and a variable, so it must be trimmed and expanded.
        windows.registry.insert("HKEY_CURRENT_USER\\SOFTWARE\\OpenVPN-GUI|log_dir",
                                "  %APPDATA%\\OpenVPN\\log ");
        QCOMPARE(get_openvpn_gui_log_dir(windows),
                 QStringLiteral("C:\\Users\\Anna\\AppData\\Roaming\\OpenVPN\\log"));
        // The log is named after the profile with its extension replaced. The backslashes must be
        // understood as separators on any system that runs the test.
        QCOMPARE(get_openvpn_gui_log_path("C:\\vpn\\Büro.ovpn", windows),
                 QStringLiteral("C:\\Users\\Anna\\AppData\\Roaming\\OpenVPN\\log/Büro.log"));
        FakePlatform posix;
        posix.home = "/home/anna";
        // Present only to show that it is ignored when the platform is not Windows.
        posix.registry.insert("HKEY_CURRENT_USER\\SOFTWARE\\OpenVPN-GUI|log_dir", "/elsewhere");
        QCOMPARE(get_openvpn_gui_log_dir(posix), QStringLiteral("/home/anna/OpenVPN/log"));
    }

    void commandLineMatch_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("matches");
        // Matches only after both sides are brought to the same case and the same kind of slash.
        QTest::newRow("full path, other case and slashes")
            << "C:\\Users\\Anna\\OpenVPN\\config\\Buero.ovpn"
            << "\"C:\\Program Files\\OpenVPN\\bin\\openvpn.exe\" --config "
               "c:/users/anna/openvpn/config/BUERO.ovpn"
            << true;
        QTest::newRow("file name in quotes")
            << "D:\\vpn\\buero.ovpn"
            << "openvpn.exe --config \"buero.ovpn\" --management 127.0.0.1 25340" << true;
        QTest::newRow("name without extension in quotes")
            << "D:\\vpn\\Lager.ovpn"
            << "openvpn.exe --config \"lager\" --verb 3" << true;
        // Without its extension the name needs an end mark, here the blank after it, or a quote as
        // in the row above.
        QTest::newRow("name without extension then a blank") << "D:\\vpn\\Lager.ovpn"
                                                             << "openvpn.exe --config lager --verb 3" << true;
        // "lager" is also the start of "lagerhalle", so a plain search for the name would report
        // the wrong profile.
        QTest::newRow("another profile") << "D:\\vpn\\Lager.ovpn"
                                         << "openvpn.exe --config lagerhalle.conf" << false;
        // The name with a blank after it is there, so only the missing --config prevents a match.
        QTest::newRow("no --config") << "D:\\vpn\\Lager.ovpn"
                                     << "openvpn.exe lager " << false;
    }
    void commandLineMatch() {
        QFETCH(QString, profile);
        QFETCH(QString, commandLine);
        QFETCH(bool, matches);
        // The first entry fits no profile, so the search has to go on to the later ones.
        QCOMPARE(profileMatchesCommandLine(profile, {"other.exe", commandLine}, true), matches);
    }

    void powerShellEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString line = QString::fromUtf8("openvpn.exe --config \"C:\\Users\\Jörg\\büro.ovpn\"");
        QByteArray utf16;
        // Low byte first makes this little-endian whatever the machine: "ö" is U+00F6 and becomes
        // F6 00.
        for (const QChar c : line) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        QTest::newRow("utf-8") << line.toUtf8() << line;
        QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + line.toUtf8() << line;
        QTest::newRow("utf-16 le") << utf16 << line;
        QTest::newRow("utf-16 le with byte-order mark") << QByteArray("\xFF\xFE") + utf16 << line;
        // Latin-1 and windows-1252 agree on "ö" and "ü". The added byte 80 tells them apart, being
        // the euro sign U+20AC only in windows-1252. A lone F6 before "r" is not valid UTF-8,
        // which rules that out first.
        QTest::newRow("windows-1252") << line.toLatin1() + "\x80" << line + QChar(0x20AC);
        // Three bytes cannot be UTF-16. In UTF-8 the 81 is stray and the C3 starts a character
        // that never ends, and windows-1252 has no character for 81. What is left is UTF-8 with a
        // replacement character, EF BF BD, for each bad byte.
        QTest::newRow("nothing fits")
            << QByteArray("a\x81\xc3", 3) << QString::fromUtf8("a\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    void powerShellEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodePowerShellOutput(bytes), text);
    }

    void runningCommandLines() {
        FakePlatform windows;
        windows.windows = true;
        // The output has indented, padded and blank lines with Windows line ends, from which two
        // trimmed command lines must remain. The second text is a warning that goes to the console
        // without spoiling the result.
        windows.powerShell =
            PowerShellOutput{"\r\n  openvpn.exe --config a.ovpn  \r\n\r\nopenvpn.exe --config b.ovpn\r\n",
                             "Warnung: langsam\n"};
        QStringList lines;
        QByteArray console = captureStdout([&] { lines = get_running_openvpn_command_lines(windows); });
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(lines, (QStringList{"openvpn.exe --config a.ovpn", "openvpn.exe --config b.ovpn"}));
        QCOMPARE(console,
                 QByteArray("VPN Status PowerShell: Warnung: langsam\nOpenVPN-Prozesse gefunden: 2\n"));
        // Also protects the index below, since a mismatch ends the slot here.
        QCOMPARE(windows.powerShellCalls().size(), 1);
        QCOMPARE(windows.powerShellCalls()[0].mid(0, 5),
                 (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"}));
        // The sixth argument is the script itself. Only its query is checked, so the rest of it
        // may change freely.
        QVERIFY(windows.powerShellCalls()[0][5].contains(
            "Get-CimInstance Win32_Process -Filter \"Name='openvpn.exe'\""));
        QCOMPARE(windows.powerShellTimeouts(), QList<int>{8000});

        // lines still holds the two entries from before, so an empty list shows that a failure
        // replaces the old result. The console must then show the failure alone, without a count
        // of processes.
        windows.powerShell = Result<PowerShellOutput>::failure("Zeitüberschreitung nach 8000 ms");
        console = captureStdout([&] { lines = get_running_openvpn_command_lines(windows); });
        QVERIFY(lines.isEmpty());
        QCOMPARE(console, QByteArray("VPN Prozessstatus PowerShell: Zeitüberschreitung nach 8000 ms\n"));

        FakePlatform posix;
        // Outside Windows the answer is an empty list, and PowerShell must not be started at all.
        QVERIFY(get_running_openvpn_command_lines(posix).isEmpty());
        QVERIFY(posix.powerShellCalls().isEmpty());
    }

    void detectionNeedsProcessAndLog() {
        FakePlatform windows;
        windows.windows = true;
        // No registry value is set, so the logs are looked for in OpenVPN/log below this folder,
        // where the files are written next.
        windows.env.insert("USERPROFILE", m_dir.filePath("user"));
        const QString logs = m_dir.filePath("user/OpenVPN/log/");
        writeFile(logs + "a.log", "Initialization Sequence Completed\n");
        writeFile(logs + "b.log", "Initialization Sequence Completed\n");
        writeFile(logs + "c.log", "Initialization Sequence Completed\nprocess exiting\n");
        // The results are positions in this list, so its order matters. Each log is found through
        // the profile's file name, not through its display name.
        const QList<VpnProfile> profiles = {{"A", "C:\\vpn\\a.ovpn", {}},    {"B", "C:\\vpn\\b.ovpn", {}},
                                            {"C", "C:\\vpn\\c.ovpn", {}},    {"", "", {}},
                                            {"A2", "D:\\other\\a.ovpn", {}}, {"", "D:\\x\\d.ovpn", {}}};
        QList<int> up;
        const QByteArray console = captureStdout([&] {
            up = detectActiveProfiles(
                profiles, {"openvpn.exe --config a.ovpn", "openvpn.exe --config \"c.ovpn\""}, windows);
        });
        // B has a log but no process; C a process but a log that went down; A2 shares A's file name and log.
        QCOMPARE(up, (QList<int>{0, 4}));
        QVERIFY(console.contains("VPN Status: A process= true log= true\n"));
        QVERIFY(console.contains("VPN Status: B process= false log= true\n"));
        QVERIFY(console.contains("VPN Status: C process= true log= false\n"));
        // A profile without a name is shown as "VPN".
        QVERIFY(console.contains("VPN Status: VPN process= false log= false\n"));
        // Six profiles give five lines: one of the two nameless entries is passed over without a
        // word.
        QCOMPARE(console.count("VPN Status: "), 5);
    }
};

// Files, text and fakes need no window, so the guiless main is enough.
QTEST_GUILESS_MAIN(VpnDetectionTest)
#include "test_vpn_detection.moc"
