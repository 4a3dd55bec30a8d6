// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QByteArrayView>

// Whether bytes hold a whole ZIP archive: its end record at the very end, a central directory of
// the stated size and entry count inside the file, and each entry's local header before it. A
// download cut short, with or without a declared length, fails here. The members' data is not
// unpacked. The error says what is missing, for a sentence like "kein vollständiges ZIP-Archiv: …".
Result<> checkCompleteZip(QByteArrayView bytes);
