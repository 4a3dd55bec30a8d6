// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"
#include "core/vpn_profiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Platform;

// What OpenVPN writes into its log when the tunnel is up, when a connect failed, and when a tunnel
// that was up went down.
inline const QString VPN_UP_MARKER = QStringLiteral("Initialization Sequence Completed");
const QStringList& vpnConnectFailureMarkers();
const QStringList& vpnDownMarkers();

// OpenVPN GUI's log folder: the registry's "log_dir" on Windows, else USERPROFILE/OpenVPN/log.
QString get_openvpn_gui_log_dir(const Platform& platform);
QString get_openvpn_gui_log_path(const QString& profilePath, const Platform& platform);
// The last maxBytes of a log, decoded; empty when there is no log, a failure when it cannot be read.
Result<QString> read_openvpn_gui_log_tail(const QString& logPath, qint64 maxBytes = 65536);
// The same for the status checks, which read an unreadable log as saying nothing: the failure
// goes to the console.
QString logTailOrNothing(const QString& logPath, qint64 maxBytes = 65536);
// Modification time in seconds since the epoch, 0 when it cannot be read.
double logModificationTime(const QString& logPath);

// The last count lines of a text that are not blank, trimmed.
QStringList lastNonBlankLines(const QString& text, int count);

// What a GUI connect's log says so far.
struct GuiLogVerdict {
    enum Kind { Pending, Up, Failed };
    Kind kind = Pending;
    QStringList lines; // the last 8 non-blank lines for a failure
};
// A log older than two seconds before the connect belongs to an earlier connect and says nothing;
// the up marker wins over the failure markers.
GuiLogVerdict judgeGuiConnectLog(const QString& tail, double logModified, double connectStarted);
QString guiConnectFailureText(const QStringList& lines);
QString guiConnectTimeoutText(int timeoutSeconds, const QStringList& lines);

// The log's latest state is up: its last up marker comes after its last down marker.
bool logTextIndicatesActive(const QString& tail);
bool openvpn_log_indicates_active(const QString& profilePath, const Platform& platform);

// The profile is the one a running OpenVPN was started with, judged from its command line.
bool profileMatchesCommandLine(const QString& profilePath, const QStringList& commandLines,
                               bool windowsRules);

// PowerShell's answer as text: UTF-8 (with or without byte-order mark), else UTF-16 LE, else
// Windows-1252, else UTF-8 with replacement characters.
QString decodePowerShellOutput(const QByteArray& bytes);
// The arguments of the PowerShell query for the command lines of the running openvpn.exe.
QStringList powerShellQueryArguments();
inline constexpr int POWERSHELL_TIMEOUT_MS = 8000;
// The command lines of the running openvpn.exe processes (always empty outside Windows). Blocks up
// to eight seconds: call it off the user-interface thread.
QStringList get_running_openvpn_command_lines(const Platform& platform);

// Which profiles (indices into the list) are up: a running OpenVPN for the profile and a GUI log
// that says up. Reads the processes and the logs; call it off the user-interface thread.
QList<int> detectActiveProfiles(const QList<VpnProfile>& profiles, const Platform& platform);
// The same with the command lines given.
QList<int> detectActiveProfiles(const QList<VpnProfile>& profiles, const QStringList& commandLines,
                                const Platform& platform);
