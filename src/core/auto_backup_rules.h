// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The daily automatic backups: ".dash" files like an export's, in a folder of their own below the
// backup folder, the newest few kept. No widgets, no disk.

inline const QString AUTO_BACKUP_FOLDER_NAME = QStringLiteral("automatisch");
inline constexpr int AUTO_BACKUPS_KEPT = 7;
inline constexpr qint64 AUTO_BACKUP_PERIOD_SECS = 24 * 60 * 60;
// After a failure (a full disk) the next try waits this long, so that a lasting fault is not
// retried, and reported, at every check.
inline constexpr qint64 AUTO_BACKUP_RETRY_SECS = 60 * 60;

// backupFolder/automatisch.
QString autoBackupFolder(const QString& backupFolder);

// Whether the configuration asks for daily backups; a missing or non-boolean value is off.
bool autoBackupEnabled(const Json& config);

// The moment in the name of a file the program wrote there ("dashboard_YYYYMMDD_HHMMSS.dash");
// nullopt for every other name.
std::optional<QDateTime> autoBackupTime(const QString& fileName);

// The newest of names that is not later than now (a file from a clock that ran ahead would
// otherwise hold the backups off for days).
std::optional<QDateTime> newestAutoBackup(const QStringList& names, const QDateTime& now);

// When a backup is due. At the first check of a run: none yet, or none of today's date. Later:
// none, or the newest is 24 hours old.
enum class AutoBackupCheck { FirstOfRun, WhileRunning };
bool autoBackupDue(const std::optional<QDateTime>& newest, const QDateTime& now, AutoBackupCheck check);

// The program's backups among names that go once the newest `keep` stay, oldest first; other
// names never.
QStringList autoBackupsToDelete(const QStringList& names, int keep = AUTO_BACKUPS_KEPT);
