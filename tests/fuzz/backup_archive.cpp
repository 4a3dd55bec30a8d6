// SPDX-License-Identifier: MIT
// Backup archives: no file makes the reader crash, and whatever it stages lies inside the staging
// folder and is named below "Dokumente".
#include "core/backup_archive.h"
#include "core/zip/backup_archive_calls.h"
#include "fuzz_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// The reader is a module found beside the program, which needs the application object. Without
// the module every input would only be refused, and the run would test nothing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    QString error;
    FUZZ_CHECK_WITH(backupArchiveCalls(&error) != nullptr, error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir staging;
    const QString root = QFileInfo(staging.path()).canonicalFilePath() + QLatin1Char('/');
    for (const bool windows : {false, true}) {
        const BackupContent content = readBackupArchive(fuzzBytes(data, size), staging.path(), windows);
        for (const StagedDocument& document : content.documents) {
            FUZZ_CHECK_WITH(!document.relativePath.isEmpty() &&
                                !document.relativePath.contains(QStringLiteral("..")),
                            document.relativePath);
            const QString staged = QFileInfo(document.stagedPath).absoluteFilePath();
            FUZZ_CHECK_WITH(
                QDir::cleanPath(staged).startsWith(QDir::cleanPath(staging.path()) + QLatin1Char('/')) ||
                    staged.startsWith(root),
                staged);
        }
    }
    return 0;
}
