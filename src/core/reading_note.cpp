// SPDX-License-Identifier: MIT
#include "core/reading_note.h"

#include <QStringList>

namespace {

// Builds a tooltip text from a record of readings: the state line is there in both cases, the
// failure and refresh lines when their times are set.
QString timeText(const QDateTime& time, const QDateTime& now) {
    // A dashboard runs for days: a time of another day says which one.
    const bool today = time.date() == now.date();
    return time.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM. HH:mm"));
}

} // namespace

QString readingNote(const ReadingRecord& record, const QDateTime& now) {
    QStringList lines;
    lines << (record.lastGood ? QStringLiteral("Stand: ") + timeText(*record.lastGood, now)
                              : QStringLiteral("Stand: noch keine Daten"));
    // Both texts go into one `arg` call, so a "%1" inside the cause stays as it is.
    if (record.lastFailure)
        lines << QStringLiteral("Letzter Versuch %1 fehlgeschlagen: %2")
                     .arg(timeText(*record.lastFailure, now), record.failureCause);
    if (record.runningSince)
        lines << QStringLiteral("Wird aktualisiert seit ") + timeText(*record.runningSince, now);
    return lines.join(QLatin1Char('\n'));
}
