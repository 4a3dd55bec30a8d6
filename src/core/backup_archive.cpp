// SPDX-License-Identifier: MIT
#include "core/backup_archive.h"

#include "core/fs_path.h"
#include "core/zip/backup_archive_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

BackupContent unreadable(const QString& error) {
    BackupContent content;
    content.error = error;
    return content;
}

} // namespace

ArchiveWriteResult writeBackupArchive(const QString& targetPath, const Json& config,
                                      const QString& documentsDir, const QDateTime& now,
                                      const ArchiveProgress& progress) {
    QString error;
    const BackupArchiveCalls* calls = backupArchiveCalls(&error);
    if (!calls)
        return {QStringLiteral("Das Backup %1 konnte nicht geschrieben werden: %2")
                    .arg(shownPath(targetPath), error)};
    return calls->write(targetPath, config, documentsDir, now, progress);
}

BackupContent readBackupArchive(const QString& archivePath, const QString& stagingDir, bool windowsRules,
                                const ArchiveProgress& progress) {
    QString error;
    const BackupArchiveCalls* calls = backupArchiveCalls(&error);
    return calls ? calls->readFile(archivePath, stagingDir, windowsRules, progress) : unreadable(error);
}

BackupContent readBackupArchive(const QByteArray& archiveBytes, const QString& stagingDir, bool windowsRules,
                                const ArchiveProgress& progress) {
    QString error;
    const BackupArchiveCalls* calls = backupArchiveCalls(&error);
    return calls ? calls->readBytes(archiveBytes, stagingDir, windowsRules, progress) : unreadable(error);
}

bool looksLikeZip(const QByteArray& head, const QByteArray& tail) {
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
        head.startsWith(QByteArrayLiteral("PK\x05\x06")) || head.startsWith(QByteArrayLiteral("PK\x07\x08")))
        return true;
    // A raw control byte cannot stand in JSON text, so this signature never turns up in one.
    return tail.contains(QByteArrayLiteral("PK\x05\x06"));
}

bool isZipFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The end record is 22 bytes plus a comment of at most 65535 bytes.
    const qint64 tailSize = std::min<qint64>(file.size(), 22 + 65535);
    file.seek(file.size() - tailSize);
    return looksLikeZip(head, file.read(tailSize));
}
