// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QByteArrayView>
#include <QFileDevice>

// Writes all of data to a file opened with QIODevice::Unbuffered. On failure the error is the
// system's reason ("No space left on device"): a short write leaves none in the file object, and
// a buffered file would report a full disk only later, as "Unknown error" or not at all.
Result<> writeAll(QFileDevice& file, QByteArrayView data);
