// SPDX-License-Identifier: MIT
#include "core/console_log.h"

#include <cstdio>

// Writes one line as UTF-8 and flushes it, so piped output shows up without waiting for a full
// buffer.
void consoleLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void consoleLine(const QString& prefix, const QString& value) {
    consoleLine(prefix + QStringLiteral(": ") + value);
}
