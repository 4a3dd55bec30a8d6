// SPDX-License-Identifier: MIT
#include "app/entry_operations.h"
#include "app/config_document.h"
#include "core/console_log.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/tab_rules.h"
#include "core/user_folders.h"
#include "dialogs/link_dialog.h"
#include "dialogs/note_editor.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

// Carries out what the user does to single entries of a tab and to its note, asking through
// dialogs and reporting through m_prompts. The entries live in the ConfigDocument: a method passes
// its change there and emits entriesChanged only if the document accepts it, so a refused change
// causes no re-draw. Entries are addressed by tab name and index, and an index holds only as long
// as the list does not change. The note is a file first and an entry second: the editor's save
// callback writes the file and then places its entry in the list.
EntryOperations::EntryOperations(QWidget* window, ConfigDocument& config, Prompts& prompts,
                                 Platform& platform, UserFolders folders, QObject* parent)
    : QObject(parent), m_window(window), m_config(config), m_prompts(prompts), m_platform(platform),
      m_folders(std::move(folders)) {}

void EntryOperations::add_link(const QString& tab_name) {
    LinkDialog dialog(m_window, m_prompts, m_platform);
    const auto result = dialog.run();
    if (!result)
        return;
    // No entry comes back when the input is not enough for a link; the user is told and nothing is
    // stored.
    const std::optional<Json> entry = newLinkEntry(result->type, result->name, result->path);
    if (!entry) {
        m_prompts.warning(m_window, INCOMPLETE_LINK_TITLE, INCOMPLETE_LINK_TEXT);
        return;
    }
    // addEntries takes a list, so the single entry is wrapped in an array.
    if (m_config.addEntries(tab_name, Json::array({*entry})))
        emit entriesChanged(tab_name);
}

void EntryOperations::delete_link(const QString& tab_name, int index) {
    // Only the entry goes; a file on disk, managed or not, stays.
    if (m_config.removeEntry(tab_name, index))
        emit entriesChanged(tab_name);
}

// Websites go to the platform as a normalized address; everything else is treated as a path that
// must exist. An entry without a path is ignored silently.
void EntryOperations::open_entry(const Json& entry) {
    const QString type = safe_string(entry.value("type", Json()));
    const QString path = safe_string(entry.value("path", Json()));
    if (path.isEmpty())
        return;
    if (type == QLatin1String("website")) {
        // The message names the address that was tried, not the text as stored.
        const QString address = normalize_url(path);
        if (!m_platform.openUrl(address))
            m_prompts.error(m_window, QString::fromUtf8("Fehler beim Öffnen"),
                            QStringLiteral("Die Adresse konnte nicht geöffnet werden:\n\n") + address);
        return;
    }
    // Checked up front so that a missing file gets its own message instead of the one for a failed
    // start.
    if (!QFileInfo::exists(path)) {
        m_prompts.error(m_window, QStringLiteral("Nicht gefunden"),
                        QStringLiteral("Die Datei bzw. das Programm wurde nicht gefunden:\n\n") + path);
        return;
    }
    // The opener's verdict comes later; the window does not wait for it.
    m_platform.openPath(path, type == QLatin1String("program"), this, [this, path] {
        // The path is captured by value, because this can run after open_entry has returned.
        m_prompts.error(m_window, QString::fromUtf8("Fehler beim Öffnen"),
                        QStringLiteral("Das Standardprogramm konnte nicht gestartet werden:\n\n") + path);
    });
}

void EntryOperations::move_link(const QString& tab_name, int index, int direction) {
    if (m_config.moveEntry(tab_name, index, direction))
        emit entriesChanged(tab_name);
}

void EntryOperations::move_link_to_edge(const QString& tab_name, int index, bool to_front) {
    // Saved and re-drawn even when the place did not change.
    if (m_config.moveEntryToEdge(tab_name, index, to_front))
        emit entriesChanged(tab_name);
}

void EntryOperations::rename_dashboard_entry(const QString& tab_name, int index) {
    const Json* entries = m_config.entries(tab_name);
    // Rejects an unknown tab and an index out of range, including a negative one, which would
    // become huge in the cast below.
    if (!entries || index < 0 || index >= static_cast<int>(entries->size()))
        return;
    // A copy, not a reference: the list may change while the prompt is open, and a reference into
    // it could then dangle.
    const Json entry = (*entries)[static_cast<size_t>(index)];
    // The note entry cannot be renamed; the user gets an explanation instead of the prompt.
    if (is_fixed_note_entry(entry)) {
        m_prompts.information(m_window, RENAME_TITLE, RENAME_NOTE_TEXT);
        return;
    }
    const auto answer =
        m_prompts.askText(m_window, RENAME_PROMPT_TITLE, RENAME_PROMPT_LABEL, renameDisplayName(entry));
    if (!answer)
        return;
    const RenameOutcome outcome = renameEntry(entry, *answer, m_folders.documentsDir, m_platform);
    // Message and result are independent: an outcome can carry a message and still be applied, so
    // showing one does not end the method.
    if (outcome.message) {
        const EntryMessage& message = *outcome.message;
        if (message.kind == EntryMessage::Kind::Information)
            m_prompts.information(m_window, message.title, message.text);
        else if (message.kind == EntryMessage::Kind::Warning)
            m_prompts.warning(m_window, message.title, message.text);
        else
            m_prompts.error(m_window, message.title, message.text);
    }
    if (!outcome.apply)
        return;
    // The list may have changed while the prompt was open; look the entry up again.
    if (!m_config.replaceEntry(tab_name, index, outcome.entry))
        return;
    emit entriesChanged(tab_name);
    // Sent after entriesChanged, so listeners hear of the new entries before they are asked to
    // show the tab.
    if (outcome.selectTab)
        emit tabSelectionRequested(tab_name);
}

// Shows the tab's note in a modal editor. When the tab's folder is not available, the path is
// built from the documents folder and the sanitized tab name.
void EntryOperations::open_note_editor(const QString& tab_name) {
    if (!m_config.entries(tab_name))
        return;
    QString folderError;
    const QString folder = get_tab_documents_dir(m_folders, tab_name, &folderError);
    const QString notePath = noteFilePath(
        folder.isEmpty() ? QDir(m_folders.documentsDir).filePath(sanitize_folder_name(tab_name)) : folder);
    // A note that large would hold up the window for seconds and take gigabytes to show.
    if (const QFileInfo info(notePath); info.isFile() && info.size() > NOTE_EDITOR_MAX_BYTES) {
        m_prompts.warning(m_window, NOTE_TOO_LARGE_TITLE, noteTooLargeText(notePath, info.size()));
        return;
    }
    const NoteText note = readNoteFile(notePath);
    // A failed read is only logged and the editor opens all the same; the flag below makes saving
    // keep the old file.
    if (!note.error.isEmpty())
        consoleLine(NOTE_LOAD_LOG_PREFIX + QLatin1Char(' ') + note.error);
    const bool unreadable = !note.error.isEmpty();

    // Called with the text to save. An empty result means success, any other text is the error.
    NoteEditor editor(
        m_window, note.text, [this, tab_name, notePath, unreadable](const QString& text) -> QString {
            // A note the editor could not show is kept beside the new one instead of being overwritten.
            if (unreadable && QFileInfo::exists(notePath)) {
                QString aside = notePath + QStringLiteral(".unlesbar");
                // Looks for a free name, so that earlier copies survive: if .unlesbar is taken,
                // .unlesbar-2 is tried, then .unlesbar-3.
                for (int n = 2; QFileInfo::exists(aside); ++n)
                    aside = notePath + QStringLiteral(".unlesbar-%1").arg(n);
                // If the old note cannot be moved, saving stops here, before anything is written
                // over it.
                if (!QFile::rename(notePath, aside))
                    return QStringLiteral("Die unlesbare Notiz konnte nicht beiseitegelegt werden: ") +
                           notePath;
            }
            const QString error = writeNoteFile(notePath, text, m_platform);
            if (!error.isEmpty())
                return error;
            // Reached only once the text has been written, so a failed save leaves the list of
            // entries as it was.
            place_note_entry(tab_name, notePath);
            return {};
        });
    connect(&editor, &NoteEditor::saveFailed, this, [this, &editor](const QString& error) {
        // The editor is the parent here, so the message appears over it and not behind it.
        m_prompts.error(&editor, NOTE_SAVE_FAILED_TITLE, error);
    });
    editor.resize(700, 520);
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    // Centres the editor on the main window. With the window at x = 100 and 1200 px wide, the
    // editor starts at 100 + (1200 - 700) / 2 = 350. A window narrower than 700 px gives a
    // negative offset, and the editor overhangs it evenly.
    editor.move(origin.x() + (std::max(1, m_window->width()) - 700) / 2,
                origin.y() + (std::max(1, m_window->height()) - 520) / 2);
    editor.textArea()->setFocus();
    // Blocks until the editor is closed, so the local editor outlives every use of it in the
    // handlers above.
    editor.exec();
}

// applyNoteSaved works out the complete new list from the current entries, and the document takes
// it in one replacement. For an unknown tab nothing happens.
void EntryOperations::place_note_entry(const QString& tab_name, const QString& note_path) {
    if (const Json* entries = m_config.entries(tab_name);
        entries && m_config.replaceEntries(tab_name, applyNoteSaved(*entries, note_path, m_platform)))
        emit entriesChanged(tab_name);
}
