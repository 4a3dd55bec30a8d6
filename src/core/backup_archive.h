// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"
#include "core/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

// A ".dash" backup is a ZIP archive: "config.json" first, then one member per file below the
// documents folder, named "Dokumente/<relative path>", every member deflated, names in UTF-8 (a
// name the system gives in other bytes is stored as those bytes, without the UTF-8 flag).

inline const QString BACKUP_CONFIG_MEMBER = QStringLiteral("config.json");
inline const QString BACKUP_DOCUMENTS_MEMBER = QStringLiteral("Dokumente");

// Told how far a long archive operation is (0 to 1); returning false cancels it.
using ArchiveProgress = std::function<bool(double fraction)>;

// The text of the "config.json" member: UTF-8, indented by 2, non-ASCII as is, keys in the
// document's order, the NOTAM key always empty.
QByteArray backupConfigText(const Json& config);

// How a write that did not fail ended; a cancelled write wrote nothing.
enum class ArchiveWrite { Complete, Cancelled };

// Writes a backup of config and every regular file below documentsDir to targetPath. The archive
// is built beside the target and renamed over it when complete, so a failed or cancelled write
// leaves an earlier file of that name as it was and no partial archive. now stamps "config.json".
Result<ArchiveWrite> writeBackupArchive(const QString& targetPath, const Json& config,
                                        const QString& documentsDir, const QDateTime& now,
                                        const ArchiveProgress& progress = {});

// Whether the bytes are a ZIP archive (by its signatures, whatever the file is called): a local
// file header at the start or an end-of-central-directory record near the end.
bool looksLikeZip(const QByteArray& head, const QByteArray& tail);
bool isZipFile(const QString& path);

// Where an archive member lands below the documents folder: its path after the first component
// "Dokumente" (exact case), with "/" separators; nullopt when the member is passed over (outside
// "Dokumente", a folder, nothing after "Dokumente", a "..", root or drive component).
// windowsRules: "\" separates too, and names Windows would alter or treat as devices are passed over.
std::optional<QString> documentMemberTarget(const QString& memberName, bool windowsRules);
// The same on a member's name as stored: UTF-8, or the bytes of a name that is not (the result
// keeps those bytes, "/" separated).
std::optional<QByteArray> documentMemberTargetBytes(const QByteArray& memberName, bool windowsRules);

// A document extracted to the staging folder, waiting to be moved into the documents folder. The
// paths are the system's own, so that a name that is not UTF-8 keeps its bytes.
struct StagedDocument {
    std::filesystem::path relativePath; // below the documents folder
    std::filesystem::path stagedPath;
};

struct BackupContent {
    bool cancelled = false; // the extraction stopped when asked to; what it holds is incomplete
    QByteArray configText;  // the bytes of "config.json"
    QList<StagedDocument> documents;
};

// Reads a backup archive whole before anything goes to the documents folder. Every member is
// checked first (symbolic links and sizes absurd for the archive refuse the whole archive), then
// "config.json" is read and the documents are extracted below stagingDir, keeping their
// modification times. With an empty stagingDir only the checks run and "config.json" is read.
// Never throws; any damage is a failure with its description.
Result<BackupContent> readBackupArchive(const QString& archivePath, const QString& stagingDir,
                                        bool windowsRules, const ArchiveProgress& progress = {});
Result<BackupContent> readBackupArchive(const QByteArray& archiveBytes, const QString& stagingDir,
                                        bool windowsRules, const ArchiveProgress& progress = {});
