// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QIODevice;

// The program as sudo's password helper: asks in a dialog, writes the password and a line break
// to out (sudo reads it from there) and gives 0; a cancelled dialog writes nothing and gives 1,
// so that sudo fails. Nothing else is read, written or printed.
int runAskpass(const QString& prompt, QIODevice& out);
