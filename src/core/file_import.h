// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class Platform;

// Copying dropped or picked files into a tab's documents folder.

// Called before the first chunk and after every chunk; returning false cancels the copy.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Large enough for full disk speed, small enough for a responsive progress dialog.
inline constexpr qint64 COPY_CHUNK_SIZE = qint64(1) << 20;

inline const QString COPY_CANCELLED_TEXT = QStringLiteral("Kopieren abgebrochen.");

struct FileImport {
    std::optional<Json> entry; // the record of the file in the tab folder; unset when nothing came in
    QString path;              // that file's absolute path with links resolved
    bool copied = false;       // false when the source already lay in the tab folder
    bool cancelled = false;    // the progress callback stopped the copy
    QString error;             // why the copy failed (also set when cancelled); empty otherwise

    // Neither an entry nor an error: the source was no existing regular file.
    bool notAFile() const { return !entry && error.isEmpty(); }
};

// fileName when it is free in folder, otherwise "{stem} ({counter}){suffix}" with the first counter
// from 2 upward that is free; suffix is the last extension as written ("Daten.tar (2).gz").
QString nextFreeFileName(const QString& folder, const QString& fileName);

// Copies sourcePath (trimmed, "~" and environment variables expanded) into tabDocumentsDir, which
// is created when missing, under its own name or the next free one, keeping modification time and
// permission bits. The data goes to a hidden temporary file in the folder that is renamed when
// complete, so a failed or cancelled copy never leaves a partial file under a real name. The kernel
// copies the data where the platform lets it (Platform::copyFileChunk), in chunks as above. A source
// that already lies in the folder is taken as it is. The entry is a "program" or "file" record
// named after the file in the folder with its extension.
FileImport import_file_into_tab(const QString& sourcePath, const QString& tabDocumentsDir,
                                const Platform& platform, const CopyProgress& progress = {});
