// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstdio>

// Standard output is the program's log: one line each, "<prefix>: <value>" by convention.
// Inline, so that the benchmark tools that link nothing of the program print the same way.
inline void consoleLine(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

inline void consoleLine(const QString& prefix, const QString& value) {
    consoleLine(prefix + QStringLiteral(": ") + value);
}
