// SPDX-License-Identifier: MIT
#include "core/file_dialog_filter.h"

#include <QStringList>

// Rewrites the last parenthesised pattern list of each ";;" entry and keeps the rest, so "Alle
// (*.*);;Text (*.txt)" becomes "Alle (*);;Text (*.txt)".
QString fileDialogFilter(const QString& filter, bool windowsRules) {
    if (windowsRules)
        return filter;
    QStringList entries = filter.split(QStringLiteral(";;"));
    for (QString& entry : entries) {
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
        // Without a parenthesised list the entry stays as written.
        if (open < 0 || close < open)
            continue;
        QStringList patterns = entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '));
        for (QString& pattern : patterns) {
            // Only a whole pattern counts, so "*.tar.*" stays.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        entry = entry.left(open + 1) + patterns.join(QLatin1Char(' ')) + entry.mid(close);
    }
    return entries.join(QStringLiteral(";;"));
}
