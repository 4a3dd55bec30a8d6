// SPDX-License-Identifier: MIT
#include "core/entry_rules.h"
#include "core/fs_path.h"

#include "core/file_write.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <filesystem>

namespace {

// Without a separator cut stays -1 and the whole text comes back. "a/b\c" gives "c" with
// backslashSeparates and "b\c" without, because a backslash is an ordinary file name character
// outside Windows.
QString lastComponent(const QString& path, bool backslashSeparates) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (backslashSeparates)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Also answers for the neighbours moveLink computes at the ends: -1 before the first entry and
// size() after the last are both out of range.
bool inRange(const Json& entries, int index) {
    return entries.is_array() && index >= 0 && static_cast<size_t>(index) < entries.size();
}

bool noteAt(const Json& entries, int index) {
    return inRange(entries, index) && is_fixed_note_entry(entries[static_cast<size_t>(index)]);
}

QString fromFsPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    // On Windows string() converts to a narrow encoding and can lose characters; the wide form
    // keeps them.
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// Absolute with links followed as far as the path exists, "/" separators.
QString resolvedPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::error_code code;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(fsPath(absolute), code);
    // Failures such as a loop of links arrive in the code instead of as an exception; the
    // unresolved absolute path then serves for the comparison.
    if (code)
        return absolute;
    return QDir::cleanPath(QDir::fromNativeSeparators(fromFsPath(resolved)));
}

bool accessRefused(const std::error_code& code) {
#ifdef Q_OS_WIN
    // Access denied, sharing violation, lock violation: the file is open in another program.
    if (code.category() == std::system_category() &&
        (code.value() == 5 || code.value() == 32 || code.value() == 33))
        return true;
#endif
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

// Absolute path as text, compared as text: Windows rules also ignore letter case and separator kind.
QString comparablePath(const QString& path, bool windowsRules) {
    QString text = path;
    if (windowsRules)
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Outside Windows QDir takes "C:/x" for a relative path and would put the current folder in
    // front, so a drive path is recognised here.
    const bool driveAbsolute = windowsRules && text.size() >= 3 && text.at(0).isLetter() &&
                               text.at(1) == QLatin1Char(':') && text.at(2) == QLatin1Char('/');
    if (!driveAbsolute && !QDir::isAbsolutePath(text))
        text = QDir::current().absoluteFilePath(text);
    text = QDir::cleanPath(text);
    // With Windows rules "C:\Docs\..\Notiz.TXT" ends as "c:/notiz.txt". Links are not followed, so
    // two routes to one file stay different.
    return windowsRules ? text.toLower() : text;
}

EntryMessage warning(const QString& text) {
    return {EntryMessage::Kind::Warning, RENAME_TITLE, text};
}

} // namespace

// The path's last component alone decides, not the type or the name. Both separators count on
// every system, so "C:\Docs\NOTIZ.TXT" is a note on Linux too.
bool is_fixed_note_entry(const Json& entry) {
    if (!entry.is_object())
        return false;
    const auto path = entry.find("path");
    if (path == entry.end() || !path->is_string())
        return false;
    const QString text = safe_string(*path);
    return lastComponent(text, true).compare(QLatin1String("notiz.txt"), Qt::CaseInsensitive) == 0;
}

// True means the array was changed. The first note found decides: [a, b, note, c] becomes [note,
// a, b, c], while a note already in front ends the search without a change.
bool enforceNotePositionZero(Json& entries) {
    if (!entries.is_array())
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!is_fixed_note_entry(entries[i]))
            continue;
        if (i == 0)
            return false;
        // Taken out before the erase, which destroys this slot and shifts the later entries down.
        Json note = std::move(entries[i]);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        entries.insert(entries.begin(), std::move(note));
        return true;
    }
    return false;
}

// Swaps an entry with its direct neighbour; false means nothing moved. A note neither moves nor
// gives up index 0, so the entry right behind it cannot go further forward.
bool moveLink(Json& entries, int index, int delta) {
    if (!entries.is_array() || entries.size() < 2)
        return false;
    if (noteAt(entries, index))
        return false;
    // Just the sign of delta counts: -5 moves one place forward, and 0 or more one place back.
    const int target = delta < 0 ? index - 1 : index + 1;
    if (!inRange(entries, index) || !inRange(entries, target))
        return false;
    if (target == 0 && noteAt(entries, 0))
        return false;
    std::swap(entries[static_cast<size_t>(index)], entries[static_cast<size_t>(target)]);
    return true;
}

// The entries in between shift by one and keep their order: [note, a, b] with index 2 to the front
// gives [note, b, a]. The result is true even if the entry already stood at that edge.
bool moveLinkToEdge(Json& entries, int index, bool toFront) {
    if (!entries.is_array() || entries.size() < 2 || !inRange(entries, index))
        return false;
    if (noteAt(entries, index))
        return false;
    Json entry = std::move(entries[static_cast<size_t>(index)]);
    entries.erase(entries.begin() + index);
    if (toFront) {
        // The moved entry is no note, so after the erase index 0 still holds the note if it did
        // before.
        const std::ptrdiff_t at = noteAt(entries, 0) ? 1 : 0;
        entries.insert(entries.begin() + at, std::move(entry));
    } else {
        entries.push_back(std::move(entry));
    }
    return true;
}

QStringList entryContextMenuItems(int entryCount, int index, bool isNote) {
    QStringList items{QStringLiteral("Öffnen")};
    if (!isNote)
        items << MENU_SEPARATOR << QStringLiteral("Umbenennen");
    // With two or more entries an index cannot be both first and last, so at least one pair of
    // moves follows this separator and no two separators meet.
    if (entryCount >= 2 && !isNote) {
        items << MENU_SEPARATOR;
        if (index > 0)
            items << QStringLiteral("Nach vorne") << QStringLiteral("Ganz nach vorne");
        if (index != entryCount - 1)
            items << QStringLiteral("Nach hinten") << QStringLiteral("Ganz nach hinten");
    }
    items << MENU_SEPARATOR << QStringLiteral("Löschen");
    return items;
}

// Gives nullopt when the name or path is empty after safe_string; an empty type becomes "file".
std::optional<Json> newLinkEntry(const QString& type, const QString& name, const QString& path) {
    const QString cleanName = safe_string(name);
    const QString cleanPath = safe_string(path);
    if (cleanName.isEmpty() || cleanPath.isEmpty())
        return std::nullopt;
    const QString cleanType = type.isEmpty() ? QStringLiteral("file") : type;
    return Json{{"type", cleanType.toStdString()},
                {"name", cleanName.toStdString()},
                {"path", cleanPath.toStdString()}};
}

// The overload with an error code reports failure without throwing; a code of zero means success.
// renameEntry calls its renamer with the same arguments and reads the result the same way.
std::error_code renameOnDisk(const QString& from, const QString& to) {
    std::error_code code;
    std::filesystem::rename(fsPath(from), fsPath(to), code);
    return code;
}

QString renameDisplayName(const Json& entry) {
    const QString name = entry.is_object() ? safe_string(entry.value("name", Json())) : QString();
    return name.isEmpty() ? UNNAMED_ENTRY : name;
}

// Both sides are resolved first, so a link in the documents folder that leads elsewhere is not
// managed, while a path reaching the folder through a link is.
bool isManagedFile(const QString& path, const QString& documentsRoot, const Platform& platform) {
    if (path.isEmpty() || documentsRoot.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = platform.isWindows() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString root = resolvedPath(documentsRoot);
    // The closing slash keeps siblings out: "/data/docs2/a.txt" starts with "/data/docs" but not
    // with "/data/docs/".
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // Strictly below the root: the documents folder itself is never renamed from an entry.
    return resolvedPath(path).startsWith(root, cs);
}

// Leading dots do not begin an extension: ".profile" and "..a" have none, "a.tar.gz" has ".gz".
// The dot is part of the result.
QString fileNameExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    for (qsizetype i = 0; i < dot; ++i) {
        if (fileName.at(i) != QLatin1Char('.'))
            return fileName.mid(dot);
    }
    return {};
}

// A typed extension wins, a missing one is taken over: "bericht.pdf" renamed to "Plan" gives
// "Plan.pdf", to "Plan.txt" gives "Plan.txt".
QString managedFileName(const QString& currentFileName, const QString& newName) {
    const QString currentExtension = fileNameExtension(currentFileName);
    if (!currentExtension.isEmpty() && fileNameExtension(newName).isEmpty())
        return newName + currentExtension;
    return newName;
}

// The characters Windows forbids are refused on every system, including both separators.
bool isValidManagedFileName(const QString& fileName) {
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    for (const QChar c : fileName) {
        if (QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
    }
    return true;
}

// Works on a copy of the entry and never changes the caller's. A managed file that exists is
// renamed on disk first, and the copy gets its new path and name only after that succeeded;
// refusals and failures return the unchanged copy with a message.
RenameOutcome renameEntry(const Json& entry, const QString& newName, const QString& documentsRoot,
                          const Platform& platform, const FileRenamer& renamer) {
    RenameOutcome outcome;
    outcome.entry = entry;
    if (!entry.is_object())
        return outcome;

    const QString name = safe_string(newName);
    if (name.isEmpty()) {
        outcome.message = warning(RENAME_EMPTY_TEXT);
        return outcome;
    }

    const QString type = safe_string(entry.value("type", Json())).toLower();
    const QString path = safe_string(entry.value("path", Json()));
    const bool isFile = type == QLatin1String("file") || type == QLatin1String("program");
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    // isFile comes first so that a website address is not resolved as if it were a path.
    const bool managed = isFile && isManagedFile(path, documentsRoot, platform);

    // Here the name is just a label: it is stored as typed, with no extension added and no
    // characters refused, and the disk is not touched.
    if (!isFile || !exists || !managed) {
        outcome.entry["name"] = name.toStdString();
        outcome.apply = true;
        // A vanished file of the documents folder keeps the page as it is.
        outcome.selectTab = !isFile || !managed;
        return outcome;
    }

    const QFileInfo current(path);
    const QString candidate = managedFileName(current.fileName(), name);
    if (!isValidManagedFileName(candidate)) {
        outcome.message = warning(RENAME_INVALID_TEXT);
        return outcome;
    }

    // The name check has to come before this: filePath returns an absolute candidate as it is, and
    // a separator could lead out of the file's folder.
    const QString target = current.dir().filePath(candidate);
    if (QFileInfo::exists(target)) {
        std::error_code code;
        const bool same = std::filesystem::equivalent(fsPath(path), fsPath(target), code);
        // std::filesystem::rename can replace an existing file, so a target that is a different
        // file stops here. A failed comparison counts as different.
        if (code || !same) {
            outcome.message = warning(RENAME_EXISTS_TEXT + candidate);
            return outcome;
        }
    }

    // Renaming onto itself (same name, or another letter case on a case-blind disk) is the
    // renamer's business: rename(2) and MoveFileEx both handle it.
    if (const std::error_code code = renamer(path, target)) {
        const QString text =
            accessRefused(code) ? RENAME_ACCESS_TEXT : QString::fromStdString(code.message());
        outcome.message = EntryMessage{EntryMessage::Kind::Error, RENAME_TITLE, text};
        return outcome;
    }

    // Resolved after the rename, when the target exists and can be followed to its end.
    outcome.entry["path"] = QDir::toNativeSeparators(resolvedPath(target)).toStdString();
    // The label takes the full file name, including an extension that managedFileName added.
    outcome.entry["name"] = candidate.toStdString();
    outcome.apply = true;
    outcome.fileRenamed = true;
    outcome.selectTab = true;
    return outcome;
}

QString noteFilePath(const QString& tabDocumentsDir) {
    return QDir(tabDocumentsDir).filePath(NOTE_FILE_NAME);
}

// A missing file is no error: the result comes back without text or message. A negative maxBytes
// reads the whole file, otherwise at most that many bytes are read.
NoteText readNoteFile(const QString& path, qint64 maxBytes) {
    NoteText note;
    if (!QFileInfo::exists(path))
        return note;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        note.error = file.errorString() + QStringLiteral(": ") + path;
        return note;
    }
    const QByteArray bytes = maxBytes >= 0 ? file.read(maxBytes) : file.readAll();
    // A failed read can look like an empty or short file; error() tells them apart.
    if (file.error() != QFileDevice::NoError) {
        note.error = file.errorString() + QStringLiteral(": ") + path;
        return note;
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        note.error = QStringLiteral("Die Datei ist nicht UTF-8-kodiert: ") + path;
        return note;
    }
    // Pairs go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    note.text = text;
    return note;
}

QString noteTooLargeText(const QString& path, qint64 size) {
    const QLocale german(QLocale::German);
    const auto inMegabytes = [&](qint64 bytes) {
        return german.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    };
    // The three-argument arg() fills all places in one pass, so a "%1" within the path stays as it
    // is.
    return QString::fromUtf8("Die Notiz ist %1 groß; bearbeitet werden Notizen bis %2.\n\n%3\n\n"
                             "Die Datei bleibt unverändert.")
        .arg(inMegabytes(size), inMegabytes(NOTE_EDITOR_MAX_BYTES), QDir::toNativeSeparators(path));
}

// An empty result means success, anything else is the error text with the folder or file
// concerned.
QString writeNoteFile(const QString& path, const QString& text, const Platform& platform) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Ordner kann nicht angelegt werden: ") + info.absolutePath();
    QString content = text;
    // The editor gives "\n"; a stray "\r" from pasted text must not double the line end.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Runs when only "\n" is left, so "a\r\nb\rc" is written as "a\r\nb\r\nc" on Windows and
    // "a\nb\nc" elsewhere.
    if (platform.isWindows())
        content.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (const Result<> written = writeFileAtomically(path, content.toUtf8()); !written)
        return written.error() + QStringLiteral(": ") + path;
    return {};
}

Json noteEntry(const QString& notePath) {
    return Json{{"type", "file"}, {"name", NOTE_ENTRY_NAME.toStdString()}, {"path", notePath.toStdString()}};
}

// Returns a new list with a fresh note entry in front and the other entries in their old order,
// and leaves the given one alone. Without an array the note is the only entry; items that are not
// objects are carried over.
Json applyNoteSaved(const Json& entries, const QString& notePath, const Platform& platform) {
    const bool windowsRules = platform.isWindows();
    const QString note = comparablePath(notePath, windowsRules);
    Json result = Json::array();
    result.push_back(noteEntry(notePath));
    if (!entries.is_array())
        return result;
    for (const Json& item : entries) {
        if (item.is_object()) {
            const QString path = safe_string(item.value("path", Json()));
            // An empty path is skipped because comparablePath would complete it to the current
            // folder.
            if (!path.isEmpty() && comparablePath(path, windowsRules) == note)
                continue;
            const QString name = safe_string(item.value("name", Json())).toLower();
            const QString extension = fileNameExtension(lastComponent(path, windowsRules));
            // Catches note entries stored under another path: "Notiz alt" at "/tmp/alt.txt" is
            // left out, the same name at "/tmp/alt.pdf" stays.
            if (name.startsWith(QLatin1String("notiz")) &&
                extension.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0)
                continue;
        }
        result.push_back(item);
    }
    return result;
}
