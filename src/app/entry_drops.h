// SPDX-License-Identifier: MIT
#pragma once

#include "core/drop_queue.h"
#include "core/file_import.h"
#include "core/json.h"
#include "core/user_folders.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ConfigDocument;
class OperationGate;
class Platform;
class Prompts;
class QMimeData;
class QWidget;

// Files, links and text dropped onto the main window, the Windows drop queue, and the files chosen
// in the file dialog of a link tab: copies files into the tab's folder and adds the entries of one
// gesture with one save. Whoever shows the tab re-draws and selects it on the signals.
class EntryDrops : public QObject {
    Q_OBJECT
public:
    // activeTab: the tab shown now, if any. Drops onto the window wait for an operation under way.
    EntryDrops(QWidget* mainWindow, ConfigDocument& config, Prompts& prompts, Platform& platform,
               UserFolders folders, OperationGate& operations,
               std::function<std::optional<QString>()> activeTab, QObject* parent = nullptr);

    // Makes the main window take drops; once, whoever asks first.
    bool setup_drag_drop();
    // Takes the queued gestures while no operation is under way; polls again 100 ms later.
    void poll_drop_queue();
    void show_dnd_warning();
    void handle_native_file_drop(const QStringList& paths);
    void handle_root_drop(const QMimeData& data);
    void handle_drop(const QString& tab_name, const QMimeData& data);
    void handle_browser_url_drop(const QMimeData& data);
    void add_files_via_dialog(const QString& tab_name);
    // Copies one file into the tab's folder, with a progress dialog for large files.
    FileImport import_file_into_tab(const QString& tab_name, const QString& source_path);
    // Adds the entries of one gesture with one save, has the tab re-drawn and selected, and
    // re-drawn once more shortly after.
    void finish_entries_added(const QString& tab_name, const Json& added);

    // The paths of one native drop gesture; from any thread, taken by the poll.
    void enqueue(const QStringList& paths) { m_queue.put(paths); }
    bool queueEmpty() const { return m_queue.empty(); }
    // How long a copy runs before its progress dialog shows.
    void setCopyProgressDelayMs(int ms) { m_copyProgressDelayMs = ms; }

signals:
    // Entries were added to the tab and saved with it as the last active one: the tab is re-drawn
    // and selected.
    void entriesAdded(const QString& tab);
    // Shortly after a gesture, outside any operation: one more re-draw of the tab.
    void tabRedrawDue(const QString& tab);

private:
    QWidget* m_window;
    ConfigDocument& m_config;
    Prompts& m_prompts;
    Platform& m_platform;
    const UserFolders m_folders;
    OperationGate& m_operations;
    std::function<std::optional<QString>()> m_activeTab;

    DropQueue m_queue;
    int m_copyProgressDelayMs = 500;
    bool m_windowTakesDrops = false;
};
