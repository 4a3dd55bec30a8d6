// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Standard output is the program's log: one line each, "<prefix>: <value>" by convention.
void consoleLine(const QString& line);
void consoleLine(const QString& prefix, const QString& value);
