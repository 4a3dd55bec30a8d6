// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Text from outside (pages, file names, drops) may hold UTF-16 surrogates without their partner.
// QRegularExpression refuses such a text as a whole and silently reports "no match", so every
// pattern step over outside text runs on this repaired copy: each unpaired surrogate becomes
// U+FFFD, everything else stays as it is. Returns the argument itself when nothing needs repair.
QString withoutLoneSurrogates(const QString& text);
