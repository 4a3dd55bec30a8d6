// SPDX-License-Identifier: MIT
#include "core/vpn_profiles.h"

#include "core/bounded_read.h"
#include "core/console_log.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/result.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

// Turns VPN profile paths into comparable keys, finds ".ovpn" files in the OpenVPN GUI folders,
// merges them into the configured list and reads profile text for missing key files or a
// credentials prompt. Listing, merging and the inside-a-folder test all go through absolutePathFor
// and then normaliseForComparison, so they agree on when two spellings mean the same file. Whether
// Windows rules apply comes from the caller or from Platform, not from the build. No changing
// state is kept between calls: folders and profiles are read anew each time, and a profile that
// cannot be read is reported on the console.
bool isBlank(QChar c) {
    return c.isSpace();
}

// Words of a line split at runs of white space.
QStringList words(const QString& line) {
    QStringList result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && isBlank(line.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(line.at(i)))
            ++i;
        // Trailing white space leaves start and i both at n; without this test the list would end
        // in an empty word.
        if (i > start)
            result << line.mid(start, i - start);
    }
    return result;
}

// Expects a line already trimmed, since a blank before "#" or ";" would hide the comment sign.
bool isCommentOrEmpty(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'));
}

// The profile's text, read whole up to the size cap.
Result<QString> readProfileText(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir())
        return Result<QString>::failure(QStringLiteral("Ist ein Ordner: ") + path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(file.errorString() + QStringLiteral(": ") + path);
    return decodeUtf8Dropping(readAtMost(file, MAX_PROFILE_BYTES));
}

bool isVariableChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString decodeUtf8Dropping(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // held back for a next call, so a file cut at the size cap loses only its partial last
    // character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoder marks undecodable bytes with U+FFFD, so removing that character drops them: "a",
    // 0xFF, "b" gives "ab". A U+FFFD really present in the text goes too.
    text.remove(QChar::ReplacementCharacter);
    return text;
}

bool isAbsolutePathFor(const QString& path, bool windowsRules) {
    if (!windowsRules)
        return path.startsWith(QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return true;
    // isLetter alone would accept letters of every alphabet; the bound of 128 leaves A-Z and a-z
    // as drive letters.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':') &&
           (path.at(2) == QLatin1Char('/') || path.at(2) == QLatin1Char('\\'));
}

QString absolutePathFor(const QString& path, bool windowsRules) {
    QString text = path;
    // Has to come before cleanPath, which works on "/" separators. Without Windows rules a "\" is
    // an ordinary character of a file name and stays.
    if (windowsRules)
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!isAbsolutePathFor(text, windowsRules))
        text = QDir::currentPath() + QLatin1Char('/') + text;
    // A network path keeps its two leading separators.
    const bool network = windowsRules && text.startsWith(QStringLiteral("//"));
    // Cleaning works on the text alone: ".." is resolved without looking at the disk, so links are
    // not followed and the file need not exist.
    QString cleaned = QDir::cleanPath(text);
    // Depending on the system the program runs on, cleanPath may reduce the leading pair to one
    // separator, so exactly one is put back: "/server/share" becomes "//server/share" again.
    if (network && !cleaned.startsWith(QStringLiteral("//")))
        cleaned.prepend(QLatin1Char('/'));
    return cleaned;
}

// Does no cleaning itself, so the path must come from absolutePathFor. With Windows rules
// "C:/VPN/Work.ovpn" becomes "c:\vpn\work.ovpn".
QString normaliseForComparison(const QString& absolutePath, bool windowsRules) {
    if (!windowsRules)
        return absolutePath;
    QString text = absolutePath.toLower();
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}

QString vpnProfileKey(const QString& path, bool windowsRules) {
    // Without this test absolutePathFor would turn an empty path into the current working folder,
    // and records without a path would all share that key.
    if (path.isEmpty())
        return {};
    return normaliseForComparison(absolutePathFor(path, windowsRules), windowsRules);
}

QString fileNameFor(const QString& path, bool windowsRules) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (windowsRules)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    // With no separator cut is -1, so mid(0) returns the whole path; a path ending in a separator
    // gives an empty name.
    return path.mid(cut + 1);
}

QString folderFor(const QString& path, bool windowsRules) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (windowsRules)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return {};
    // "/profile.ovpn" lies in "/"; left(0) would give the empty text that stands for no folder.
    if (cut == 0)
        return path.left(1);
    // "C:\profile.ovpn" lies in "C:\".
    if (windowsRules && cut == 2 && path.at(1) == QLatin1Char(':'))
        return path.left(3);
    return path.left(cut);
}

QString joinPath(const QString& folder, const QString& name) {
    // An empty folder must not add a separator, or a relative name would turn into one under the
    // root.
    if (folder.isEmpty())
        return name;
    // Keeps roots such as "/" and "C:\", as folderFor returns them, from getting a second
    // separator.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString get_gui_profile_id(const QString& path, bool windowsRules) {
    return get_file_name(fileNameFor(path, windowsRules), windowsRules);
}

// The type is tested before each get because nlohmann::json throws when a value is not a string; a
// field of the wrong type is treated like a missing one.
VpnProfile profileFromJson(const Json& record) {
    if (!record.is_object())
        return {};
    VpnProfile profile;
    if (record.contains("name") && record["name"].is_string())
        profile.name = QString::fromStdString(record["name"].get<std::string>());
    if (record.contains("path") && record["path"].is_string())
        profile.path = QString::fromStdString(record["path"].get<std::string>());
    return profile;
}

QStringList guiConfigDirCandidates(const Platform& platform) {
    const bool windows = platform.isWindows();
    QStringList roots;
    roots << platform.environment(QStringLiteral("USERPROFILE")).value_or(platform.homeFolder());
    for (const QString& name : {QStringLiteral("ProgramFiles"), QStringLiteral("ProgramFiles(x86)")}) {
        if (const auto value = platform.environment(name))
            roots << *value;
    }
    QStringList result;
    QSet<QString> seen;
    for (const QString& root : roots) {
        const QString candidate = absolutePathFor(
            joinPath(joinPath(root, QStringLiteral("OpenVPN")), QStringLiteral("config")), windows);
        // Comparing keys rather than paths lists a folder once even when two variables name it in
        // different case under Windows rules.
        const QString key = normaliseForComparison(candidate, windows);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result << candidate;
    }
    return result;
}

QStringList get_openvpn_gui_config_dirs(const Platform& platform) {
    QStringList result;
    for (const QString& folder : guiConfigDirCandidates(platform)) {
        if (QFileInfo(folder).isDir())
            result << folder;
    }
    return result;
}

QList<VpnProfile> discover_openvpn_gui_profiles(const QStringList& configDirs, bool windowsRules) {
    const Qt::CaseSensitivity extensionCase = windowsRules ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto ovpnFilesIn = [&](const QString& folder) {
        QStringList files;
        // Hidden and system entries have to be asked for, or files with those attributes would be
        // passed over. Without the Subdirectories flag the iterator stays in this one folder, and
        // nothing sorts what it delivers.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString path = it.next();
            // The System flag also admits entries that are not regular files, such as broken links
            // on Unix; the isFile test drops them.
            const QFileInfo info = it.fileInfo();
            // "*" does not match a leading dot.
            if (!info.isFile() || info.fileName().startsWith(QLatin1Char('.')) ||
                !info.fileName().endsWith(QStringLiteral(".ovpn"), extensionCase))
                continue;
            files << path;
        }
        return files;
    };
    QList<VpnProfile> result;
    QSet<QString> seen;
    // The first path with a given key wins, so the order of configDirs decides which spelling is
    // kept.
    auto add = [&](const QString& path) {
        const QString absolute = absolutePathFor(path, windowsRules);
        const QString key = normaliseForComparison(absolute, windowsRules);
        if (seen.contains(key))
            return;
        seen.insert(key);
        // toNativeSeparators writes "\" only in a Windows build. The key was taken before this
        // step and does not depend on it.
        const QString shown = windowsRules ? QDir::toNativeSeparators(absolute) : absolute;
        result.append({get_file_name(fileNameFor(absolute, windowsRules), windowsRules), shown,
                       QStringLiteral("OpenVPN GUI")});
    };
    for (const QString& folder : configDirs) {
        for (const QString& path : ovpnFilesIn(folder))
            add(path);
        QDirIterator sub(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (sub.hasNext()) {
            const QString subfolder = sub.next();
            if (sub.fileName().startsWith(QLatin1Char('.')))
                continue;
            for (const QString& path : ovpnFilesIn(subfolder))
                add(path);
        }
    }
    return result;
}

int mergeDiscoveredProfiles(Json& profileList, const QList<VpnProfile>& discovered, bool windowsRules) {
    // Anything other than an array, null included, is replaced by an empty list, so push_back
    // below has an array to work on.
    if (!profileList.is_array())
        profileList = Json::array();
    QSet<QString> keys;
    for (const Json& record : profileList) {
        const QString path = profileFromJson(record).path;
        if (!path.isEmpty())
            keys.insert(vpnProfileKey(path, windowsRules));
    }
    int added = 0;
    for (const VpnProfile& profile : discovered) {
        const QString key = vpnProfileKey(profile.path, windowsRules);
        if (key.isEmpty() || keys.contains(key))
            continue;
        // The two pairs become one JSON object. The source field is left out of the stored record.
        profileList.push_back({{"name", profile.name.toStdString()}, {"path", profile.path.toStdString()}});
        // Adding the key here also catches a file that occurs twice among the discovered profiles,
        // so it is neither appended nor counted again.
        keys.insert(key);
        ++added;
    }
    return added;
}

bool is_profile_in_gui_config(const QString& path, const QStringList& configDirs, bool windowsRules) {
    if (path.isEmpty())
        return false;
    const QString key = vpnProfileKey(path, windowsRules);
    // Must be the separator that normaliseForComparison writes, or the prefix test below would not
    // match.
    const QChar separator = windowsRules ? QLatin1Char('\\') : QLatin1Char('/');
    for (const QString& folder : configDirs) {
        QString dir = normaliseForComparison(absolutePathFor(folder, windowsRules), windowsRules);
        // The folder must be a whole leading path of the key: "config" is not inside "config2".
        if (!dir.endsWith(separator))
            dir += separator;
        if (key.startsWith(dir))
            return true;
    }
    return false;
}

// Goes through the text once from left to right. Inserted values are not scanned again, so a "$"
// inside a variable's value stays as it is and expansion cannot loop.
QString expandEnvironmentReferences(const QString& text, const Platform& platform) {
    const bool windows = platform.isWindows();
    QString result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('$') && i + 1 < n) {
            if (text.at(i + 1) == QLatin1Char('{')) {
                const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
                // Rejects a missing "}" (-1) as well as an empty "${}"; both then fall through and
                // are copied character by character.
                if (close > i + 2) {
                    const QString name = text.mid(i + 2, close - i - 2);
                    if (const auto value = platform.environment(name)) {
                        result += *value;
                        i = close + 1;
                        continue;
                    }
                }
            } else if (isVariableChar(text.at(i + 1))) {
                qsizetype end = i + 1;
                while (end < n && isVariableChar(text.at(end)))
                    ++end;
                if (const auto value = platform.environment(text.mid(i + 1, end - i - 1))) {
                    result += *value;
                    i = end;
                    continue;
                }
                // An unset "$NAME" is copied whole, and the scan goes on behind the name.
                result += text.mid(i, end - i);
                i = end;
                continue;
            }
        } else if (windows && c == QLatin1Char('%')) {
            const qsizetype close = text.indexOf(QLatin1Char('%'), i + 1);
            if (close > i + 1) {
                if (const auto value = platform.environment(text.mid(i + 1, close - i - 1))) {
                    result += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // For an unset "%NAME%" only the first "%" is copied, so its closing "%" can still open
        // the next reference: with only B set to "x", "%A%B%" becomes "%Ax".
        result += c;
        ++i;
    }
    return result;
}

// Reads the lines twice: first to collect the names of inline blocks, then to test the directives.
// A block therefore counts even when it comes after the directive it replaces.
QList<MissingProfileFile> check_vpn_profile_files(const QString& profilePath, const Platform& platform) {
    static const QSet<QString> examined = {QStringLiteral("ca"),          QStringLiteral("key"),
                                           QStringLiteral("cert"),        QStringLiteral("pkcs12"),
                                           QStringLiteral("tls-auth"),    QStringLiteral("tls-crypt"),
                                           QStringLiteral("tls-crypt-v2")};
    const bool windows = platform.isWindows();
    QList<MissingProfileFile> missing;
    const Result<QString> text = readProfileText(profilePath);
    if (!text.ok()) {
        consoleLine(QStringLiteral("VPN Profil-Dateiprüfung"), text.error());
        // An unreadable profile returns the same empty list as one with nothing missing; only the
        // console line tells them apart.
        return missing;
    }
    // Made absolute first, so that relative file names are looked up beside the profile even when
    // profilePath itself is relative.
    const QString profileFolder = folderFor(absolutePathFor(profilePath, windows), windows);
    const QStringList lines = text->split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));

    QSet<QString> inlineBlocks;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed().toLower();
        if (!line.startsWith(QLatin1Char('<')) || !line.endsWith(QLatin1Char('>')))
            continue;
        qsizetype start = 0;
        qsizetype end = line.size();
        auto stripChar = [](QChar c) {
            return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('/');
        };
        // "<ca>" and "</ca>" both shrink to "ca", and the set keeps one entry. A line of nothing
        // but these characters leaves no word and is ignored.
        while (start < end && stripChar(line.at(start)))
            ++start;
        while (end > start && stripChar(line.at(end - 1)))
            --end;
        const QStringList name = words(line.mid(start, end - start));
        if (!name.isEmpty())
            inlineBlocks.insert(name.first());
    }

    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (isCommentOrEmpty(line) || line.startsWith(QLatin1Char('<')))
            continue;
        // Only the first word is cut off here; splitting the whole line with words() would break
        // quoted file names that contain blanks.
        qsizetype cut = 0;
        while (cut < line.size() && !isBlank(line.at(cut)))
            ++cut;
        const QString directive = line.left(cut).toLower();
        const QString rest = line.mid(cut).trimmed();
        if (!examined.contains(directive) || inlineBlocks.contains(directive) || rest.isEmpty())
            continue;

        QString parameter;
        const QChar first = rest.at(0);
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            const qsizetype close = rest.indexOf(first, 1);
            // For "my ca.crt" in quotes close is 10, so the 9 characters between the quotes are
            // taken. Without a closing quote the rest of the line counts as the name.
            parameter = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
        } else {
            qsizetype end = 0;
            while (end < rest.size() && !isBlank(rest.at(end)))
                ++end;
            // Further words are ignored: "tls-auth ta.key 1" gives "ta.key".
            parameter = rest.left(end);
        }
        if (parameter.isEmpty())
            continue;

        QString resolved = parameter;
        if (resolved == QLatin1String("~") || resolved.startsWith(QStringLiteral("~/")) ||
            (windows && resolved.startsWith(QStringLiteral("~\\"))))
            resolved = platform.homeFolder() + resolved.mid(1);
        // Runs before the absolute test because a variable may supply the leading part of an
        // absolute path; joining first would put the profile's folder in front of it.
        resolved = expandEnvironmentReferences(resolved, platform);
        if (!isAbsolutePathFor(resolved, windows))
            resolved = joinPath(profileFolder, resolved);
        if (!QFileInfo::exists(resolved))
            missing.append({directive, parameter, resolved});
    }
    return missing;
}

bool vpn_profile_needs_credentials(const QString& profilePath) {
    const Result<QString> text = readProfileText(profilePath);
    if (!text.ok()) {
        consoleLine(QStringLiteral("VPN Profilprüfung"), text.error());
        return false;
    }
    for (const QString& raw : text->split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString line = raw.trimmed();
        if (isCommentOrEmpty(line))
            continue;
        const QStringList parts = words(line);
        // The first "auth-user-pass" line decides: alone it means a prompt, with a further word it
        // does not. first() is valid because empty lines were skipped above.
        if (parts.first().compare(QStringLiteral("auth-user-pass"), Qt::CaseInsensitive) == 0)
            return parts.size() == 1;
    }
    return false;
}

QString vpnDisplayName(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("VPN") : trimmed;
}

QString vpnFooterText(const QStringList& activeNames) {
    if (activeNames.isEmpty())
        return QStringLiteral("VPN: getrennt");
    QStringList names;
    // Blank names still get an entry: "Work" and "" give "● VPN: Work, VPN".
    for (const QString& name : activeNames)
        names << vpnDisplayName(name);
    return QStringLiteral("● VPN: ") + names.join(QStringLiteral(", "));
}
