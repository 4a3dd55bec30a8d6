// SPDX-License-Identifier: MIT
#include "core/home_folders.h"

#include <QDir>

QString backupFolder(const QString& home) {
    return QDir(home).filePath(QStringLiteral("Documents/backup/dashboard"));
}

QString downloadsFolder(const QString& home) {
    return QDir(home).filePath(QStringLiteral("Downloads"));
}
