// SPDX-License-Identifier: MIT
#pragma once

#include "core/zip/backup_archive_calls.h"
#include "fuzz_check.h"

#include <QCoreApplication>

// The archive reader is a module found beside the program, which needs the application object.
// Without the module every input would only be refused, and the run would test nothing.
inline int initialiseWithBackupModule(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    const Result<const BackupArchiveCalls*> calls = backupArchiveCalls();
    FUZZ_CHECK_WITH(calls.ok() && calls.value() != nullptr, calls.error());
    return 0;
}
