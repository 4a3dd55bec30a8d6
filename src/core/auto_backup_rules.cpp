// SPDX-License-Identifier: MIT
#include "core/auto_backup_rules.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

// Decides from file names and times alone when a backup is due and which old ones go.
// autoBackupTime is the common filter: newestAutoBackup and autoBackupsToDelete both pass over
// names it rejects. The result of newestAutoBackup is what autoBackupDue expects as newest.
QString autoBackupFolder(const QString& backupFolder) {
    return QDir(backupFolder).filePath(AUTO_BACKUP_FOLDER_NAME);
}

bool autoBackupEnabled(const Json& config) {
    if (!config.is_object())
        return false;
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return false;
    // Only a real boolean true switches backups on; the number 1 or the text "true" does not.
    const auto value = settings->find("auto_backup_daily");
    return value != settings->end() && value->is_boolean() && value->get<bool>();
}

std::optional<QDateTime> autoBackupTime(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^dashboard_(\\d{8})_(\\d{6})\\.dash$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // Date and time apart: a time the clock skipped (the change to summer time) is still a name we wrote.
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
    // Eight digits can still be no date: dashboard_20250231_120000.dash fits the pattern and is
    // rejected here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QDateTime> newestAutoBackup(const QStringList& names, const QDateTime& now) {
    std::optional<QDateTime> newest;
    for (const QString& name : names) {
        const std::optional<QDateTime> time = autoBackupTime(name);
        if (time && *time <= now && (!newest || *time > *newest))
            newest = time;
    }
    return newest;
}

bool autoBackupDue(const std::optional<QDateTime>& newest, const QDateTime& now, AutoBackupCheck check) {
    if (!newest)
        return true;
    // Compares calendar days: with the newest from 23:50 yesterday, a first check at 00:10 is due
    // after 20 minutes, while a later check waits the full 24 hours.
    if (check == AutoBackupCheck::FirstOfRun && newest->date() < now.date())
        return true;
    return newest->secsTo(now) >= AUTO_BACKUP_PERIOD_SECS;
}

QStringList autoBackupsToDelete(const QStringList& names, int keep) {
    QStringList ours;
    for (const QString& name : names) {
        if (autoBackupTime(name))
            ours << name;
    }
    // The names carry the time in fixed width: their order is the order in time.
    std::sort(ours.begin(), ours.end());
    // Nine backups with keep 7 give an excess of 2, the first two after sorting. A negative keep
    // counts as 0, so all of them would go.
    const qsizetype excess = ours.size() - std::max(keep, 0);
    return excess > 0 ? ours.mid(0, excess) : QStringList();
}
