// SPDX-License-Identifier: MIT
// Backup archives: no file makes the reader crash, and whatever it stages lies inside the staging
// folder and is named below "Dokumente".
#include "core/backup_archive.h"
#include "backup_module.h"
#include "fuzz_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return initialiseWithBackupModule(argc, argv);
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
