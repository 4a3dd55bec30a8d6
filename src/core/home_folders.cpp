// SPDX-License-Identifier: MIT
#include "core/home_folders.h"

#include <QDir>

// Builds paths below the given home as plain text, without creating folders or checking that they
// exist, which lets the hint pass "~" as a home for display.
QString backupFolder(const QString& home) {
    return QDir(home).filePath(QStringLiteral("Documents/backup/dashboard"));
}

QString backupFolderHint(bool windowsRules) {
    const QString folder =
        windowsRules ? QStringLiteral("Dokumente\\backup\\dashboard") : backupFolder(QStringLiteral("~"));
    return QStringLiteral("Backups werden standardmäßig unter %1 gespeichert.").arg(folder);
}

QString downloadsFolder(const QString& home) {
    return QDir(home).filePath(QStringLiteral("Downloads"));
}
