// SPDX-License-Identifier: MIT
#pragma once

#include "core/backup_archive.h"

// What the libzip module offers the program: one table, asked for by name once the module is loaded.
// A table of another version is refused, so that a stale module beside a newer program cannot be
// called with the wrong arguments.
inline constexpr int BACKUP_ARCHIVE_CALLS_VERSION = 3;

struct BackupArchiveCalls {
    int version;
    Result<ArchiveWrite> (*write)(const QString& targetPath, const Json& config, const QString& documentsDir,
                                  const QDateTime& now, const ArchiveProgress& progress);
    Result<BackupContent> (*readFile)(const QString& archivePath, const QString& stagingDir,
                                      bool windowsRules, const ArchiveProgress& progress);
    Result<BackupContent> (*readBytes)(const QByteArray& archiveBytes, const QString& stagingDir,
                                       bool windowsRules, const ArchiveProgress& progress);
};

// The module's table, loaded at the first call; the reason when it cannot be loaded.
Result<const BackupArchiveCalls*> backupArchiveCalls();
