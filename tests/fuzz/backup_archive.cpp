// SPDX-License-Identifier: MIT
// Backup archives: no file makes the reader crash, and whatever it stages lies inside the staging
// folder and is named below "Dokumente".
#include "core/backup_archive.h"
#include "backup_module.h"
#include "core/fs_path.h"
#include "fuzz_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return initialiseWithBackupModule(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir staging;
    const fs::path root = fsPath(staging.path()).lexically_normal();
    for (const bool windows : {false, true}) {
        const Result<BackupContent> content =
            readBackupArchive(fuzzBytes(data, size), staging.path(), windows);
        const QList<StagedDocument> documents = content.ok() ? content->documents : QList<StagedDocument>();
        for (const StagedDocument& document : documents) {
            // Judged by the bytes: a name that is not UTF-8 must not hide a ".." or a root.
            const fs::path& relative = document.relativePath;
            const QString shown = fromFsPath(relative);
            FUZZ_CHECK_WITH(!relative.empty() && relative.is_relative() && !relative.has_root_name(), shown);
            for (const fs::path& component : relative)
                FUZZ_CHECK_WITH(component != ".." && !component.empty(), shown);
            const fs::path staged = document.stagedPath.lexically_normal();
            FUZZ_CHECK_WITH(staged == (root / relative).lexically_normal() &&
                                staged.lexically_relative(root).begin() !=
                                    staged.lexically_relative(root).end() &&
                                *staged.lexically_relative(root).begin() != "..",
                            fromFsPath(staged));
            std::error_code ec;
            FUZZ_CHECK_WITH(fs::is_regular_file(fs::symlink_status(staged, ec)), fromFsPath(staged));
        }
        // Names QTemporaryDir cannot see (not UTF-8) go too.
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            fs::remove_all(it->path(), ec);
    }
    return 0;
}
