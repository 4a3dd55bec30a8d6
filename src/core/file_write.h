// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// Writes all of data to a file opened with QIODevice::Unbuffered. On failure the error is the
// system's reason ("Kein freier Speicherplatz mehr auf dem Datenträger"): a short write leaves none in the
// file object, and a buffered file would report a full disk only later, as "Unknown error" or not
// at all.
Result<> writeAll(QFileDevice& file, QByteArrayView data);

// Replaces path with data through a temporary file beside it: a crash or a full disk leaves the old
// file as it was, and a short write fails instead of committing a truncated file.
Result<> writeFileAtomically(const QString& path, QByteArrayView data);
