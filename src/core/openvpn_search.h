// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Platform;

// The first file called name on the program search path (PATH), or empty. On Windows a name
// without extension also matches with the extensions of PATHEXT.
QString findOnSearchPath(const QString& name, const Platform& platform);

// The file name is openvpn.exe in any letter case.
bool isOpenVpnExe(const QString& path, bool windowsRules);
bool isOpenVpnGuiExe(const QString& path, bool windowsRules);

// Where OpenVPN may be, in the order it is looked for (Windows; may hold empty entries and repeats).
QStringList openVpnCandidates(const Platform& platform);
// Where OpenVPN GUI may be, in the order it is looked for (Windows).
QStringList openVpnGuiCandidates(const Platform& platform);

// The outcome of a search: the program found, and whether it should be stored as the new setting.
struct ProgramSearch {
    QString path; // empty: nothing found
    bool store = false;
};

// Where system packages put programs for the administrator, which a normal user's PATH lacks
// (Debian installs openvpn in /usr/sbin): searched after PATH outside Windows.
inline const QStringList SYSTEM_PROGRAM_FOLDERS = {
    QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")};

// OpenVPN: the saved path if it still names the program, else the search of the platform (outside
// Windows PATH, then systemFolders).
ProgramSearch searchOpenVpn(const QString& savedPath, const Platform& platform,
                            const QStringList& systemFolders = SYSTEM_PROGRAM_FOLDERS);
// OpenVPN GUI: the saved path if it names a file, else (Windows only) the candidates.
ProgramSearch searchOpenVpnGui(const QString& savedPath, const Platform& platform);

// Registry keys of the two programs' locations.
inline const QString HKLM = QStringLiteral("HKEY_LOCAL_MACHINE\\");
inline const QString HKCU = QStringLiteral("HKEY_CURRENT_USER\\");
inline const QString APP_PATHS_KEY =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
// QSettings' name for a registry key's default value.
inline const QString REGISTRY_DEFAULT_VALUE = QStringLiteral("Default");
