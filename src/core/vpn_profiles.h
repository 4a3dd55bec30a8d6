// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Platform;

// One VPN profile as the VPN code handles it: a display name and the path of its ".ovpn" file.
struct VpnProfile {
    QString name;
    QString path;
    QString source; // "OpenVPN GUI" for discovered profiles while they are merged

    bool operator==(const VpnProfile& other) const { return name == other.name && path == other.path; }
};

// UTF-8 with the bytes that do not decode dropped (a cut character at the start simply vanishes).
QString decodeUtf8Dropping(const QByteArray& bytes);

// Path rules of the system the program runs on (windowsRules: drive letters, "\" separators,
// case-insensitive comparison).
bool isAbsolutePathFor(const QString& path, bool windowsRules);
// The path made absolute against the current working folder and cleaned of "." and "..".
QString absolutePathFor(const QString& path, bool windowsRules);
// An absolute path in the form used for comparing: lower case with "\" on Windows, as is elsewhere.
QString normaliseForComparison(const QString& absolutePath, bool windowsRules);
// The profile's identity in the status maps and every duplicate test; empty for an empty path.
QString vpnProfileKey(const QString& path, bool windowsRules);
// The last path component.
QString fileNameFor(const QString& path, bool windowsRules);
// The folder part of a path ("" when there is none).
QString folderFor(const QString& path, bool windowsRules);
// Joins a folder and a relative name with "/", which every system accepts.
QString joinPath(const QString& folder, const QString& name);
// The name by which OpenVPN GUI knows a profile: the file name without its last extension.
QString get_gui_profile_id(const QString& path, bool windowsRules);

// "$NAME", "${NAME}" and, on Windows, "%NAME%" replaced by the variables set; others stay as written.
QString expandEnvironmentReferences(const QString& text, const Platform& platform);

// The profile record of a configuration entry (missing fields are empty).
VpnProfile profileFromJson(const Json& record);

// Candidate OpenVPN GUI profile folders, in order, without duplicates; existing or not.
QStringList guiConfigDirCandidates(const Platform& platform);
// The candidates that exist as folders.
QStringList get_openvpn_gui_config_dirs(const Platform& platform);
// The ".ovpn" files directly in each folder and one level below it, first of each key only.
QList<VpnProfile> discover_openvpn_gui_profiles(const QStringList& configDirs, bool windowsRules);
// Appends the discovered profiles whose key is not listed yet (name and path only); the number added.
int mergeDiscoveredProfiles(Json& profileList, const QList<VpnProfile>& discovered, bool windowsRules);
// The profile file lies inside one of the folders, at any depth.
bool is_profile_in_gui_config(const QString& path, const QStringList& configDirs, bool windowsRules);

// A referenced key or certificate file that does not exist.
struct MissingProfileFile {
    QString directive; // lower case
    QString parameter; // as written in the profile, without quotes
    QString fullPath;

    bool operator==(const MissingProfileFile& other) const {
        return directive == other.directive && parameter == other.parameter && fullPath == other.fullPath;
    }
};
// The files named by ca, key, cert, pkcs12, tls-auth, tls-crypt and tls-crypt-v2 that do not exist,
// in file order. Inline blocks, "~", environment variables and relative paths are resolved.
QList<MissingProfileFile> check_vpn_profile_files(const QString& profilePath, const Platform& platform);

// The profile asks OpenVPN to prompt for user name and password (a bare "auth-user-pass").
bool vpn_profile_needs_credentials(const QString& profilePath);

// The footer text for the names of the active profiles, in order.
QString vpnFooterText(const QStringList& activeNames);
// A profile's display name: trimmed, "VPN" when empty.
QString vpnDisplayName(const QString& name);

// Profiles are read whole; a larger file is read up to this size only.
inline constexpr qint64 MAX_PROFILE_BYTES = 16 * 1024 * 1024;
