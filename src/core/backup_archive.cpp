// SPDX-License-Identifier: MIT
#include "core/backup_archive.h"

#include "core/fs_path.h"
#include "core/zip/backup_archive_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Passes the writing and reading of backup archives on to the function table that
// backupArchiveCalls supplies. Getting that table can fail, so each of the three functions checks
// it first and returns the error in its own result type. The two ZIP checks at the end do without
// the table and look only at signature bytes.
Result<ArchiveWrite> writeBackupArchive(const QString& targetPath, const Json& config,
                                        const QString& documentsDir, const QDateTime& now,
                                        const ArchiveProgress& progress) {
    const Result<const BackupArchiveCalls*> calls = backupArchiveCalls();
    if (!calls.ok())
        return Result<ArchiveWrite>::failure(
            QStringLiteral("Das Backup %1 konnte nicht geschrieben werden: %2")
                .arg(shownPath(targetPath), calls.error()));
    return calls.value()->write(targetPath, config, documentsDir, now, progress);
}

// The error goes on as it is, without the archive's path, which the write above does add.
Result<BackupContent> readBackupArchive(const QString& archivePath, const QString& stagingDir,
                                        bool windowsRules, const ArchiveProgress& progress) {
    const Result<const BackupArchiveCalls*> calls = backupArchiveCalls();
    if (!calls.ok())
        return Result<BackupContent>::failure(calls.error());
    return calls.value()->readFile(archivePath, stagingDir, windowsRules, progress);
}

Result<BackupContent> readBackupArchive(const QByteArray& archiveBytes, const QString& stagingDir,
                                        bool windowsRules, const ArchiveProgress& progress) {
    const Result<const BackupArchiveCalls*> calls = backupArchiveCalls();
    if (!calls.ok())
        return Result<BackupContent>::failure(calls.error());
    return calls.value()->readBytes(archiveBytes, stagingDir, windowsRules, progress);
}

// The head covers a normal archive, an empty one, which starts with its end record, and a split
// one. The tail finds archives that have other data in front of the first entry.
bool looksLikeZip(const QByteArray& head, const QByteArray& tail) {
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
        head.startsWith(QByteArrayLiteral("PK\x05\x06")) || head.startsWith(QByteArrayLiteral("PK\x07\x08")))
        return true;
    // A raw control byte cannot stand in JSON text, so this signature never turns up in one.
    return tail.contains(QByteArrayLiteral("PK\x05\x06"));
}

// A file that cannot be opened counts as no ZIP.
bool isZipFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The end record is 22 bytes plus a comment of at most 65535 bytes.
    const qint64 tailSize = std::min<qint64>(file.size(), 22 + 65535);
    // A file of 1000000 bytes is read from 934443 on. One of 100 bytes is read from 0 again, so
    // the seek is needed there too, as the head has already moved the position.
    file.seek(file.size() - tailSize);
    return looksLikeZip(head, file.read(tailSize));
}
