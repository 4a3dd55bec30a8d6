// SPDX-License-Identifier: MIT
#pragma once

#include "core/auto_backup_rules.h"
#include "core/backup_archive.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// One automatic backup from copies of what it needs, for a worker thread: it decides from the
// folder whether one is due, writes it as the export does and then removes the oldest beyond those
// kept.
struct AutoBackupJob {
    QString folder; // backupFolder/automatisch
    Json config;
    QString documentsDir;
    QDateTime now;
    AutoBackupCheck check = AutoBackupCheck::FirstOfRun;
};

struct AutoBackupOutcome {
    enum class Kind { NotDue, Written, Cancelled, Failed };
    Kind kind = Kind::NotDue;
    QString path;                    // the backup written
    QString error;                   // why none was written
    std::optional<QDateTime> newest; // the newest backup there afterwards
    QStringList notRemoved;          // older backups that could not be deleted, with the reason
};

// Nothing outside job.folder is written or removed; a failed or cancelled write leaves every
// earlier backup there as it was.
AutoBackupOutcome runAutoBackup(const AutoBackupJob& job, const ArchiveProgress& progress = {});
