// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <system_error>

class Platform;

// Rules for the entry lists of link tabs: the fixed note entry, moves, the entry context menu,
// renaming managed files and the tab note file. No widgets here: EntryOperations asks the user,
// calls these functions, shows the message they return and saves.
//
// An entry list is a Json array whose items are usually records {"type", "name", "path"}; any
// other item (a text, a number) is kept where it is and never counts as the note.

// ---------------------------------------------------------------------------------------------
// Fixed note entry

// File name of a tab's note; the note entry is recognised by it in any letter case.
inline const QString NOTE_FILE_NAME = QStringLiteral("Notiz.txt");
inline const QString NOTE_ENTRY_NAME = QStringLiteral("Notiz");

// True for a record whose trimmed "path" has "notiz.txt" (any letter case) as its last component.
// Both "/" and "\" separate components on every system: configurations travel between Windows
// and other systems in backups, and a file name with a backslash in it is not a realistic note.
bool is_fixed_note_entry(const Json& entry);

// Moves the first note entry to index 0, the others keeping their order; later note entries stay
// where they are. Returns true when the list changed (the caller then saves).
bool enforceNotePositionZero(Json& entries);

// ---------------------------------------------------------------------------------------------
// Moving entries

// One place towards the front for delta < 0, otherwise one place towards the end. Does nothing
// with fewer than two entries, when the entry is the note, when index or target lie outside the
// list, or when the target is 0 while the note stands there. Returns true when the list changed
// (the caller then saves and redraws).
bool moveLink(Json& entries, int index, int delta);

// Takes the entry out and puts it at the front (index 1 when the note is first) or at the end.
// Returns true when the move was carried out, which may leave the order as it was (the entry
// right behind the note moved to the front); the caller saves and redraws in that case too.
// False (nothing to do) with fewer than two entries, an index outside the list, or the note.
bool moveLinkToEdge(Json& entries, int index, bool toFront);

// ---------------------------------------------------------------------------------------------
// Entry context menu

inline const QString MENU_SEPARATOR = QStringLiteral("-");

// Item texts of an entry's context menu in order, MENU_SEPARATOR for a separator line:
// "Öffnen", "Umbenennen", "Nach vorne", "Ganz nach vorne", "Nach hinten", "Ganz nach hinten",
// "Löschen", as far as they apply to the entry at index in a tab of entryCount entries.
QStringList entryContextMenuItems(int entryCount, int index, bool isNote);

// ---------------------------------------------------------------------------------------------
// Adding an entry from the link dialog

inline const QString INCOMPLETE_LINK_TITLE = QStringLiteral("Unvollständig");
inline const QString INCOMPLETE_LINK_TEXT = QStringLiteral("Bitte Name und Pfad eingeben.");

// The record to append for the dialog's fields: type (empty gives "file"), trimmed name and
// path. nullopt when name or path is empty after trimming (the caller warns with the texts above).
std::optional<Json> newLinkEntry(const QString& type, const QString& name, const QString& path);

// ---------------------------------------------------------------------------------------------
// Renaming an entry
//
// EntryOperations::rename_dashboard_entry:
//   if (is_fixed_note_entry(entry)) -> information(RENAME_TITLE, RENAME_NOTE_TEXT), stop
//   askText(RENAME_PROMPT_TITLE, RENAME_PROMPT_LABEL, renameDisplayName(entry)); cancel -> stop
//   RenameOutcome o = renameEntry(entry, answer, documentsDir, platform);
//   if (o.message) show it (kind, title, text) over the main window
//   if (o.apply) { entries[index] = o.entry; save; refresh; if (o.selectTab) select_tab }

inline const QString RENAME_TITLE = QStringLiteral("Umbenennen");
inline const QString RENAME_PROMPT_TITLE = QStringLiteral("Eintrag umbenennen");
inline const QString RENAME_PROMPT_LABEL = QStringLiteral("Neuer Name:");
inline const QString RENAME_NOTE_TEXT = QStringLiteral("Die feste Reiter-Notiz kann nicht umbenannt werden.");
inline const QString RENAME_EMPTY_TEXT = QStringLiteral("Bitte einen Namen eingeben.");
inline const QString RENAME_INVALID_TEXT = QStringLiteral("Der Dateiname enthält ungültige Zeichen.");
// Followed by the refused file name.
inline const QString RENAME_EXISTS_TEXT =
    QStringLiteral("Eine Datei mit diesem Namen existiert bereits:\n\n");
inline const QString RENAME_ACCESS_TEXT =
    QStringLiteral("Die Datei kann nicht umbenannt werden.\n\n"
                   "Sie ist möglicherweise geöffnet oder Windows verweigert den Zugriff.");
inline const QString UNNAMED_ENTRY = QStringLiteral("Ohne Name");

struct EntryMessage {
    enum class Kind { Information, Warning, Error };
    Kind kind;
    QString title;
    QString text;
};

struct RenameOutcome {
    bool apply = false;     // store entry in the list, save and redraw
    bool selectTab = false; // select the entry's tab after the redraw
    bool fileRenamed = false;
    Json entry;                          // the updated record (the input when unchanged)
    std::optional<EntryMessage> message; // shown when set; then nothing changed
};

// Renames a file on disk; an error code on failure. Tests replace it to provoke refusals.
using FileRenamer = std::function<std::error_code(const QString& from, const QString& to)>;
std::error_code renameOnDisk(const QString& from, const QString& to);

// The text the rename prompt starts with: trimmed name, or "Ohne Name".
QString renameDisplayName(const Json& entry);

// True when the path, made absolute with links followed as far as it exists, lies below the
// resolved documents root (the root itself does not count). Letter case is ignored under
// Windows rules. The file need not exist: a vanished imported file is still a managed one.
bool isManagedFile(const QString& path, const QString& documentsRoot, const Platform& platform);

// Extension of a file name: from its last dot on, "" when there is none or the only dots lead.
QString fileNameExtension(const QString& fileName);

// File name for a managed file renamed to newName: newName, plus the current extension when the
// current name has one and newName has none ("Bericht 2.1" has the extension ".1").
QString managedFileName(const QString& currentFileName, const QString& newName);

// False for names that are not one path component or contain < > : " / \ | ? *.
bool isValidManagedFileName(const QString& fileName);

// The whole decision after the prompt. newName is the raw answer. Files and programs inside the
// documents root are renamed on disk (the entry's name becomes the new file name with extension
// and its path the new absolute path); everything else changes only the display name.
RenameOutcome renameEntry(const Json& entry, const QString& newName, const QString& documentsRoot,
                          const Platform& platform, const FileRenamer& renamer = renameOnDisk);

// ---------------------------------------------------------------------------------------------
// Tab note

inline const QString NOTE_WINDOW_TITLE = QStringLiteral("Notiz");
inline const QString NOTE_SAVE_FAILED_TITLE = QStringLiteral("Speichern fehlgeschlagen");
inline const QString NOTE_LOAD_LOG_PREFIX = QStringLiteral("Notiz laden:");

// tabDocumentsDir/Notiz.txt
QString noteFilePath(const QString& tabDocumentsDir);

struct NoteText {
    QString text;  // with "\n" line ends; empty when the file is missing or unreadable
    QString error; // description of a failure to read or decode, empty otherwise
};

// Reads the note as UTF-8 (a leading byte order mark is dropped); "\r\n" and "\r" become "\n".
// A missing file is an empty note, not an error. Bytes that are not UTF-8 are an error, so that
// the editor starts empty instead of showing garbled text. maxBytes >= 0 reads only that many
// bytes from the start; a character cut there is dropped.
NoteText readNoteFile(const QString& path, qint64 maxBytes = -1);

// The most of a note that the editor opens; a larger note is left as it is.
inline constexpr qint64 NOTE_EDITOR_MAX_BYTES = 16 * 1024 * 1024;
inline const QString NOTE_TOO_LARGE_TITLE = QString::fromUtf8("Notiz zu groß");
// The box that refuses to open a note larger than NOTE_EDITOR_MAX_BYTES: its size and path.
QString noteTooLargeText(const QString& path, qint64 size);
// The most of a note that quick find searches, from its start.
inline constexpr qint64 NOTE_SEARCH_MAX_BYTES = 1024 * 1024;

// Writes the text UTF-8 encoded with the platform's line ends ("\r\n" under Windows rules),
// creating the folder when missing; replaces the file atomically. Returns the failure's
// description, empty on success.
QString writeNoteFile(const QString& path, const QString& text, const Platform& platform);

// The record {"type": "file", "name": "Notiz", "path": notePath}.
Json noteEntry(const QString& notePath);

// The list after the note was saved: the note entry first, then every other item in order,
// without records that point at the note file (paths compared absolute, letter case ignored
// under Windows rules) and without earlier notes (name starting with "notiz" in any case and a
// ".txt" path in any case). Their files are not touched. A non-list counts as empty.
Json applyNoteSaved(const Json& entries, const QString& notePath, const Platform& platform);
