// SPDX-License-Identifier: MIT
#pragma once

#include "core/backup_archive.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Backup file names carry the local time of the moment: "dashboard_YYYYMMDD_HHMMSS.dash", and for
// the automatic backup before a factory reset "dashboard_YYYYMMDD_HHMMSS_vor_werkseinstellung.dash".
QString exportBackupFileName(const QDateTime& now);
QString resetBackupFileName(const QDateTime& now);

inline const QString BACKUP_FILE_FILTER =
    QStringLiteral("Dashboard-Konfiguration (*.dash);;Alle Dateien (*.*)");

// A name typed without extension gets ".dash", as the save dialog proposes.
QString withBackupExtension(const QString& path);

// Brings an imported document into the shape the running program needs (lighter than the load
// normalisation): sections and a few settings added, tabs and entries rebuilt, colours for tabs
// without one. A settings or tab_colors value of the wrong type is a failure.
Result<Json> normalize_imported_config(Json document, bool windowsRules = false);

// Parses the text of an imported configuration: an error when it is not JSON in UTF-8, and
// "Ungültige Dashboard-Konfiguration." when it is JSON but not an object.
Result<Json> parseImportedConfigText(const QByteArray& text);

// What an import file holds: the parsed document (a JSON object) and, for a backup archive, the
// documents extracted to the staging folder. A cancelled read holds neither.
struct ImportSource {
    Json document;
    QList<StagedDocument> documents;
    bool cancelled = false;
};

// Reads a backup archive (recognised by content) or a plain configuration file. Nothing is written
// outside stagingDir.
Result<ImportSource> readImportFile(const QString& path, const QString& stagingDir, bool windowsRules,
                                    const ArchiveProgress& progress = {});

// An empty or missing NOTAM key takes the key already stored on this computer; a key in the
// document (an older backup) stays and is moved into the store by the next save.
void applyImportedNotamKey(Json& document, const std::optional<QString>& storedKey);

// Points entries whose files are missing at their restored file in their tab's documents folder:
// what follows the tab's folder name in the old path (a file or folder at any depth), else the file
// of the same name right in the tab's folder. exists tells whether a path is there (files about to
// be restored count).
void remap_document_paths_after_import(Json& config, const QString& documentsDir,
                                       const std::function<bool(const QString&)>& exists);

// Deletes everything inside the documents folder; what cannot be deleted stays, silently.
void clearDocumentsFolder(const QString& documentsDir);
