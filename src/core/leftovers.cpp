// SPDX-License-Identifier: MIT
#include "core/leftovers.h"

#include "core/auto_backup_rules.h"
#include "core/temporary_hold.h"
#include "core/temporary_names.h"
#include "core/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// lstat examines a link itself, not its target. A path that cannot be examined counts as foreign
// and therefore stays.
bool ownedByThisUser(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::geteuid();
#endif
}

void sweepFolder(const QString& folder, const LeftoverPlace& place, const QDateTime& startedAt,
                 QStringList& removed) {
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& item : items) {
        if (!place.matches(item.fileName()) || item.isSymLink() || !ownedByThisUser(item.filePath()))
            continue;
        // Something changed exactly at startedAt stays too; only what is strictly older goes.
        if (item.lastModified().toUTC() >= startedAt)
            continue;
        const QString path = item.filePath();
        // Stays false unless the callback runs and the deletion succeeds, so a path that is held,
        // or a folder removed only in part, is not reported as gone.
        bool gone = false;
        TemporaryHold::whileFree(
            path, [&] { gone = item.isDir() ? QDir(path).removeRecursively() : QFile::remove(path); });
        if (gone)
            removed << path;
    }
}

} // namespace

QStringList removeLeftovers(const QList<LeftoverPlace>& places, const QDateTime& startedAt) {
    const QDateTime cutoff = startedAt.toUTC();
    QStringList removed;
    for (const LeftoverPlace& place : places) {
        // An empty path would make QDir stand for the current working directory, and the sweep
        // would delete there.
        if (place.folder.isEmpty())
            continue;
        if (!place.inSubfolders) {
            sweepFolder(place.folder, place, cutoff, removed);
            continue;
        }
        // Linked subfolders are left out, so the sweep does not follow a link to a folder
        // elsewhere.
        const QFileInfoList below =
            QDir(place.folder)
                .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& sub : below)
            sweepFolder(sub.filePath(), place, cutoff, removed);
    }
    return removed;
}

// The folder of automatic backups needs an entry of its own, because the sweep of backupFolder
// looks only at what lies directly in it.
QList<LeftoverPlace> dataLeftoverPlaces(const UserFolders& folders, const QString& backupFolder) {
    return {{folders.documentsDir, temporary_names::isDropCopy, true},
            {folders.userDataDir, temporary_names::isImportStaging, false},
            {backupFolder, temporary_names::isUnfinishedExport, false},
            {autoBackupFolder(backupFolder), temporary_names::isUnfinishedExport, false}};
}

LeftoverPlace vpnCredentialsPlace(const QString& temporaryFolder) {
    return {temporaryFolder, temporary_names::isVpnCredentials, false};
}
