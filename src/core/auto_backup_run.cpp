// SPDX-License-Identifier: MIT
#include "core/auto_backup_run.h"

#include "core/backup_rules.h"
#include "core/fs_path.h"

#include <QDir>
#include <QFile>

namespace {

// Our own regular files only: a link or folder of a backup's name is none the program wrote.
QStringList backupNames(const QString& folder) {
    // Carries out one backup job in a fixed order: create the folder, find the newest backup,
    // decide, write, clean up. job.now serves as the only clock, for the decision, the file name
    // and the archive alike. The outcome starts as NotDue and is changed step by step, so an early
    // return reports what is known by then.
    return QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
}

} // namespace

AutoBackupOutcome runAutoBackup(const AutoBackupJob& job, const ArchiveProgress& progress) {
    AutoBackupOutcome outcome;
    if (!QDir().mkpath(job.folder)) {
        outcome.kind = AutoBackupOutcome::Kind::Failed;
        outcome.error = QStringLiteral("Ordner %1 kann nicht angelegt werden.").arg(shownPath(job.folder));
        return outcome;
    }
    outcome.newest = newestAutoBackup(backupNames(job.folder), job.now);
    // Not due: kind is still NotDue, and newest already names the backup that made it so.
    if (!autoBackupDue(outcome.newest, job.now, job.check))
        return outcome;

    const QString target = QDir(job.folder).filePath(exportBackupFileName(job.now));
    const Result<ArchiveWrite> written =
        writeBackupArchive(target, job.config, job.documentsDir, job.now, progress);
    if (!written.ok()) {
        outcome.kind = AutoBackupOutcome::Kind::Failed;
        outcome.error = written.error();
        return outcome;
    }
    if (*written == ArchiveWrite::Cancelled) {
        outcome.kind = AutoBackupOutcome::Kind::Cancelled;
        return outcome;
    }
    outcome.kind = AutoBackupOutcome::Kind::Written;
    outcome.path = target;
    outcome.newest = job.now;

    const QDir folder(job.folder);
    // Old backups go only after the new one is written. The folder is listed again to count it
    // too: eight matching names with seven kept leave one to delete.
    for (const QString& old : autoBackupsToDelete(backupNames(job.folder))) {
        QFile file(folder.filePath(old));
        // A file that cannot be removed does not turn the run into a failure; it is found again at
        // the next cleanup.
        if (!file.remove())
            outcome.notRemoved << QStringLiteral("%1: %2").arg(shownPath(file.fileName()),
                                                               file.errorString());
    }
    return outcome;
}
