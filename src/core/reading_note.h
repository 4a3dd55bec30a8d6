// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What the tooltip of a live text tells about its readings. No widgets.
struct ReadingRecord {
    std::optional<QDateTime> lastGood;
    // The attempt after the last good reading, when it failed, and why (German).
    std::optional<QDateTime> lastFailure;
    QString failureCause;
    std::optional<QDateTime> runningSince;
};

// The tooltip lines, one per line: "Stand: 11:40" (or "Stand: noch keine Daten"), then
// "Letzter Versuch 11:50 fehlgeschlagen: <cause>" after a failure, then "Wird aktualisiert seit
// 11:52" while a refresh runs. Times are HH:mm, with the day ("20.12. 11:40") when it is not
// the day of now.
QString readingNote(const ReadingRecord& record, const QDateTime& now);
