// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Platform;

// The per-user data folder and its fixed layout.
struct UserFolders {
    QString userDataDir;  // LOCALAPPDATA (or the home folder)/Orvantis/Dashboard
    QString configFile;   // userDataDir/dashboard_config.json
    QString documentsDir; // userDataDir/Dokumente
    QString cacheDir;     // userDataDir/Cache
    QString backupDir;    // userDataDir/Backup

    // All empty when neither LOCALAPPDATA nor a home folder is known.
    static UserFolders forPlatform(const Platform& platform);
    static UserFolders under(const QString& userDataDir);
};

// Folder name for a tab name: forbidden characters collapsed to "_", "Reiter" when nothing is left.
QString sanitize_folder_name(const QString& tabName);

// Creates the four folders where missing; returns userDataDir, or empty with an error text in *error.
QString get_dashboard_base_dir(const UserFolders& folders, QString* error = nullptr);

// Empty when a file can be created in userDataDir, otherwise why not. Existing folders that are
// read-only pass mkpath, so this is the only way to find out before the first save fails.
QString checkDataFolderWritable(const UserFolders& folders);

// documentsDir/sanitize_folder_name(tab), created with parents; empty with *error set on failure.
QString get_tab_documents_dir(const UserFolders& folders, const QString& tabName, QString* error = nullptr);

inline const QString MIGRATION_MARKER_NAME = QStringLiteral(".appdata_migration_v21");
inline const QString MIGRATION_MARKER_TEXT = QStringLiteral("Dashboard V2.1 AppData migration completed");

// One-time copy of documents from the legacy "Dokumente" folder beside the program.
// Returns true when the marker exists afterwards; failures print "AppData Migration: ...".
bool migrate_legacy_user_data(const UserFolders& folders, const QString& legacyDocumentsDir);

// "Dokumente" in the folder of the program file, where older versions kept the tab documents.
QString legacyDocumentsDir();
