// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"
#include "core/user_folders.h"

#include <QObject>
#include <QString>

class ConfigDocument;
class Platform;
class Prompts;
class QWidget;

// What a user does to one entry of a link tab, and the tab's note: add, rename, delete, open,
// move. Changes go to the document; the page follows by entriesChanged.
class EntryOperations : public QObject {
    Q_OBJECT
public:
    // window: parent of the dialogs and messages.
    EntryOperations(QWidget* window, ConfigDocument& config, Prompts& prompts, Platform& platform,
                    UserFolders folders, QObject* parent = nullptr);

    void add_link(const QString& tab_name);
    void rename_dashboard_entry(const QString& tab_name, int index);
    void rename_file_entry(const QString& tab_name, int index) { rename_dashboard_entry(tab_name, index); }
    void delete_link(const QString& tab_name, int index);
    void open_entry(const Json& entry);
    void move_link(const QString& tab_name, int index, int direction);
    void move_link_to_edge(const QString& tab_name, int index, bool to_front = true);
    void open_note_editor(const QString& tab_name);
    // Stores a saved note as the tab's first entry, dropping earlier note entries.
    void place_note_entry(const QString& tab_name, const QString& note_path);

signals:
    // The tab's entries changed; its page is drawn again.
    void entriesChanged(const QString& tab_name);
    // A renamed entry wants its tab shown.
    void tabSelectionRequested(const QString& tab_name);

private:
    QWidget* m_window;
    ConfigDocument& m_config;
    Prompts& m_prompts;
    Platform& m_platform;
    const UserFolders m_folders;
};
