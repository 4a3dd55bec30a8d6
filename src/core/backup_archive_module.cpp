// SPDX-License-Identifier: MIT
#include "core/zip/backup_archive_calls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <memory>

namespace {

struct Loaded {
    // Its destruction leaves the module loaded: its functions are called for as long as the
    // program runs.
    std::unique_ptr<QLibrary> library;
    const BackupArchiveCalls* calls = nullptr;
    QString error;
};

// Beside the program (Windows, the build folder), where the Unix install puts it, in a macOS bundle.
QStringList moduleCandidates() {
    const QString name = QStringLiteral(DASHBOARD_ZIP_MODULE_FILE);
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(name),
            programDir.filePath(QStringLiteral("../lib/dashboard/modules/") + name),
            programDir.filePath(QStringLiteral("../PlugIns/") + name)};
}

Loaded load() {
    using Entry = const BackupArchiveCalls* (*)();
    QStringList failures;
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        auto library = std::make_unique<QLibrary>(path);
        const auto entry = reinterpret_cast<Entry>(library->resolve("dashboard_backup_archive_calls"));
        if (!entry) {
            failures << library->errorString();
            continue;
        }
        const BackupArchiveCalls* calls = entry();
        if (!calls || calls->version != BACKUP_ARCHIVE_CALLS_VERSION) {
            failures
                << QStringLiteral("%1 passt nicht zu diesem Programm").arg(QDir::toNativeSeparators(path));
            library->unload();
            continue;
        }
        return {std::move(library), calls, {}};
    }
    if (failures.isEmpty())
        failures << QStringLiteral("%1 nicht gefunden").arg(QStringLiteral(DASHBOARD_ZIP_MODULE_FILE));
    return {nullptr, nullptr,
            QStringLiteral("Das ZIP-Modul konnte nicht geladen werden: ") +
                failures.join(QStringLiteral("; "))};
}

} // namespace

Result<const BackupArchiveCalls*> backupArchiveCalls() {
    static const Loaded loaded = load(); // once, also when the first backups run on several threads
    if (!loaded.calls)
        return Result<const BackupArchiveCalls*>::failure(loaded.error);
    return loaded.calls;
}
