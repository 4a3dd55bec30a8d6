// SPDX-License-Identifier: MIT
#include "core/openvpn_search.h"

#include "core/platform/platform.h"
#include "core/vpn_profiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

// Finds the OpenVPN program and its GUI on disk. searchOpenVpn and searchOpenVpnGui first try the
// saved path and, on Windows, then walk a candidate list gathered from the search path, the
// registry and the usual install folders, returning the first entry that passes their checks. The
// order in which candidates are added is therefore their priority. Outside Windows the program is
// looked up on PATH and then in the given system folders, and the GUI only by its saved path.
// Environment and registry are read through Platform, while files are tested directly on disk.
bool isExistingFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// QDir::toNativeSeparators changes slashes to backslashes only when running on Windows; elsewhere
// the result keeps the separators absolutePathFor gave it, even with windowsRules set.
QString nativeAbsolute(const QString& path, bool windowsRules) {
    const QString absolute = absolutePathFor(path, windowsRules);
    return windowsRules ? QDir::toNativeSeparators(absolute) : absolute;
}

QString bin(const QString& root, const QString& program) {
    return joinPath(joinPath(root, QStringLiteral("bin")), program);
}

// The first of names in the first folder that holds one: a file, and outside Windows one that may run.
QString findInFolders(const QStringList& names, const QStringList& folders, bool windows) {
    // Folders form the outer loop, so an earlier folder wins over a better-placed name: the second
    // name in the first folder beats the first name in the second folder.
    for (const QString& folder : folders) {
        for (const QString& candidate : names) {
            const QString path = joinPath(folder, candidate);
            const QFileInfo info(path);
            if (info.isFile() && (windows || info.isExecutable()))
                return path;
        }
    }
    return {};
}

} // namespace

QString findOnSearchPath(const QString& name, const Platform& platform) {
    const bool windows = platform.isWindows();
    const QString pathVariable = platform.environment(QStringLiteral("PATH")).value_or(QString());
    const QStringList folders =
        pathVariable.split(windows ? QLatin1Char(';') : QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList names{name};
    // Windows programs are usually named without their extension, so each PATHEXT entry is tried
    // in turn: with the fallback list, "openvpn" becomes openvpn.com, openvpn.exe, openvpn.bat and
    // openvpn.cmd. A name that already has a dot, like "openvpn.exe", is searched as it stands.
    if (windows && !name.contains(QLatin1Char('.'))) {
        const QString extensions =
            platform.environment(QStringLiteral("PATHEXT")).value_or(QStringLiteral(".COM;.EXE;.BAT;.CMD"));
        names.clear();
        for (const QString& extension : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            names << name + extension.toLower();
    }
    return findInFolders(names, folders, windows);
}

bool isOpenVpnExe(const QString& path, bool windowsRules) {
    return fileNameFor(path, windowsRules).compare(QStringLiteral("openvpn.exe"), Qt::CaseInsensitive) == 0;
}

bool isOpenVpnGuiExe(const QString& path, bool windowsRules) {
    return fileNameFor(path, windowsRules).compare(QStringLiteral("openvpn-gui.exe"), Qt::CaseInsensitive) ==
           0;
}

// Returns guesses in order of priority, with repeats and paths that may not exist; searchOpenVpn
// does the filtering.
QStringList openVpnCandidates(const Platform& platform) {
    const QString program = QStringLiteral("openvpn.exe");
    QStringList candidates;
    QString onPath = findOnSearchPath(program, platform);
    // The search without extension can find other kinds of file, such as openvpn.bat;
    // searchOpenVpn drops those by their file name.
    if (onPath.isEmpty())
        onPath = findOnSearchPath(QStringLiteral("openvpn"), platform);
    if (!onPath.isEmpty())
        candidates << onPath;

    const QList<QPair<QString, QString>> registryValues = {
        {HKLM + APP_PATHS_KEY + program, REGISTRY_DEFAULT_VALUE},
        {HKCU + APP_PATHS_KEY + program, REGISTRY_DEFAULT_VALUE},
        {HKLM + QStringLiteral("SOFTWARE\\OpenVPN"), QStringLiteral("install_path")},
        {HKLM + QStringLiteral("SOFTWARE\\WOW6432Node\\OpenVPN"), QStringLiteral("install_path")},
    };
    for (const auto& [key, valueName] : registryValues) {
        const QString value = platform.readRegistryString(key, valueName).value_or(QString()).trimmed();
        if (value.isEmpty())
            continue;
        // A registry value may name the program itself or its install folder. An existing file is
        // taken directly; anything else is treated as a folder and tried with and without "bin",
        // so "D:\VPN" leads to openvpn.exe in "D:\VPN\bin" and then in "D:\VPN".
        if (isExistingFile(value)) {
            candidates << value;
        } else {
            candidates << bin(value, program) << joinPath(value, program);
        }
    }

    candidates << QStringLiteral("C:\\Program Files\\OpenVPN\\bin\\openvpn.exe")
               << QStringLiteral("C:\\Program Files (x86)\\OpenVPN\\bin\\openvpn.exe");

    for (const QString& variable : {QStringLiteral("ProgramFiles"), QStringLiteral("ProgramFiles(x86)"),
                                    QStringLiteral("ProgramW6432"), QStringLiteral("LOCALAPPDATA")}) {
        const auto root = platform.environment(variable);
        if (!root || root->isEmpty())
            continue;
        const QString openVpnFolder = joinPath(*root, QStringLiteral("OpenVPN"));
        candidates << bin(openVpnFolder, program) << joinPath(openVpnFolder, program);
        // Lists only the direct children of the root, to catch folders with a longer name such as
        // "OpenVPN 2". Files and the plain "OpenVPN" folder match as well; they merely add
        // candidates that do not exist or are already listed.
        QDirIterator entries(*root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            if (!entries.fileName().startsWith(QStringLiteral("OpenVPN"), Qt::CaseInsensitive))
                continue;
            candidates << bin(entry, program) << joinPath(entry, program);
        }
    }
    return candidates;
}

QStringList openVpnGuiCandidates(const Platform& platform) {
    const QString program = QStringLiteral("openvpn-gui.exe");
    QStringList candidates;
    // The user's own registration is asked before the machine-wide one, the reverse of the order
    // in openVpnCandidates.
    for (const QString& hive : {HKCU, HKLM}) {
        const QString value =
            platform.readRegistryString(hive + APP_PATHS_KEY + program, REGISTRY_DEFAULT_VALUE)
                .value_or(QString())
                .trimmed();
        if (!value.isEmpty())
            candidates << value;
    }
    // Either search may come back empty, and the empty text is added all the same;
    // searchOpenVpnGui skips it.
    candidates << findOnSearchPath(program, platform)
               << findOnSearchPath(QStringLiteral("openvpn-gui"), platform);
    candidates << QStringLiteral("C:\\Program Files\\OpenVPN\\bin\\openvpn-gui.exe")
               << QStringLiteral("C:\\Program Files\\OpenVPN\\openvpn-gui.exe")
               << QStringLiteral("C:\\Program Files (x86)\\OpenVPN\\bin\\openvpn-gui.exe")
               << QStringLiteral("C:\\Program Files (x86)\\OpenVPN\\openvpn-gui.exe");
    return candidates;
}

// A hit from the Windows candidate list carries true as its second value; a saved path and a hit
// outside Windows carry false.
ProgramSearch searchOpenVpn(const QString& savedPath, const Platform& platform,
                            const QStringList& systemFolders) {
    const bool windows = platform.isWindows();
    const QString saved = savedPath.trimmed();
    if (!saved.isEmpty() && isExistingFile(saved) && (!windows || isOpenVpnExe(saved, true)))
        return {savedPath, false};
    if (!windows) {
        const QString program = QStringLiteral("openvpn");
        const QString onPath = findOnSearchPath(program, platform);
        return {onPath.isEmpty() ? findInFolders({program}, systemFolders, false) : onPath, false};
    }

    QSet<QString> seen;
    for (const QString& candidate : openVpnCandidates(platform)) {
        if (candidate.isEmpty())
            continue;
        // Several sources often name the same file, so candidates are compared by their profile
        // key and each distinct one is tested on disk only once.
        const QString key = vpnProfileKey(candidate, true);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The name is checked as well as existence, because a registry value or a PATHEXT match
        // can point to an existing file that is not openvpn.exe.
        if (isExistingFile(candidate) && isOpenVpnExe(candidate, true))
            return {nativeAbsolute(candidate, true), true};
    }
    return {};
}

ProgramSearch searchOpenVpnGui(const QString& savedPath, const Platform& platform) {
    const QString saved = savedPath.trimmed();
    if (!saved.isEmpty() && isExistingFile(saved))
        return {saved, false};
    if (!platform.isWindows())
        return {};
    // No set of seen paths is kept here; a repeated candidate only costs another file check and
    // cannot change which one is found first.
    for (const QString& candidate : openVpnGuiCandidates(platform)) {
        if (!candidate.isEmpty() && isExistingFile(candidate))
            return {nativeAbsolute(candidate, true), true};
    }
    return {};
}
