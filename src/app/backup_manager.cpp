// SPDX-License-Identifier: MIT
#include "app/backup_manager.h"

#include "app/config_document.h"
#include "app/notam_key.h"
#include "core/auto_backup_rules.h"
#include "core/backup_rules.h"
#include "core/clock.h"
#include "core/config_store.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "core/document_install.h"
#include "core/fs_path.h"
#include "core/home_folders.h"
#include "core/platform/platform.h"
#include "core/temporary_hold.h"
#include "core/temporary_names.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>

namespace {

// Announces the user's own backup work until the returned guard goes.
[[nodiscard]] auto manualWork(BackupManager* manager) {
    emit manager->manualWorkStarted();
    return qScopeGuard([manager] { emit manager->manualWorkEnded(); });
}

} // namespace

BackupManager::BackupManager(ConfigDocument& config, NotamKey& notamKey, CredentialStore& credentials,
                             Prompts& prompts, Platform& platform, Clock& clock, UserFolders folders,
                             QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_config(config), m_notamKey(notamKey), m_credentials(credentials), m_prompts(prompts),
      m_platform(platform), m_clock(clock), m_folders(std::move(folders)), m_mainWindow(mainWindow) {}

QString BackupManager::backup_folder() const {
    const QString folder = backupFolder(m_platform.homeFolder());
    QDir().mkpath(folder); // the dialogs still open when it cannot be created; writing then fails
    return folder;
}

template <typename Outcome>
Outcome BackupManager::withProgress(const QString& label,
                                    const std::function<Outcome(const ArchiveProgress&)>& work,
                                    QWidget* parent) {
    QProgressDialog dialog(label, QStringLiteral("Abbrechen"), 0, 1000, parent ? parent : m_mainWindow);
    dialog.setWindowTitle(QStringLiteral("Backup"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(progressDelayMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    const ArchiveProgress progress = [&dialog](double fraction) {
        dialog.setValue(std::clamp(int(fraction * 1000.0), 0, 999));
        return !dialog.wasCanceled();
    };
    Outcome outcome = work(progress);
    dialog.close();
    return outcome;
}

void BackupManager::export_config(QWidget* parent) {
    const auto manual = manualWork(this);
    QWidget* owner = parent ? parent : m_mainWindow;
    const QString folder = backup_folder();
    const QString proposed = QDir(folder).filePath(exportBackupFileName(m_clock.now()));
    const QString chosen = m_prompts.saveFileName(
        owner, QStringLiteral("Dashboard-Konfiguration exportieren"), proposed, BACKUP_FILE_FILTER);
    if (chosen.isEmpty())
        return;
    const QString target = withBackupExtension(chosen);
    const Json config = m_config.config_data();
    const QString documents = m_folders.documentsDir;
    const QDateTime now = m_clock.now();
    const Result<ArchiveWrite> result = withProgress<Result<ArchiveWrite>>(
        QStringLiteral("Backup wird erstellt ..."),
        [&](const ArchiveProgress& progress) {
            return writeBackupArchive(target, config, documents, now, progress);
        },
        owner);
    if (!result.ok()) {
        m_prompts.error(owner, QStringLiteral("Backup-Fehler"), result.error());
        return;
    }
    if (*result == ArchiveWrite::Cancelled)
        return; // nothing was written
    m_prompts.information(owner, QStringLiteral("Backup"),
                          QStringLiteral("Dashboard-Backup wurde erstellt."));
}

void BackupManager::import_config() {
    // Before the dialog: no automatic backup reads the documents while the import replaces them.
    const auto manual = manualWork(this);
    const QString folder = backup_folder();
    const QString automatic = autoBackupFolder(folder);
    const QString path = m_prompts.openFileName(
        m_mainWindow, QStringLiteral("Dashboard-Konfiguration importieren"), folder, BACKUP_FILE_FILTER,
        QFileInfo(automatic).isDir() ? QStringList{automatic} : QStringList());
    if (path.isEmpty())
        return;
    const auto fail = [this](const QString& why) {
        m_prompts.error(m_mainWindow, QStringLiteral("Import-Fehler"), why);
    };
    const bool windows = m_platform.isWindows();
    const UserFolders& folders = m_folders;

    // Documents are unpacked beside the documents folder first and moved into place only when the
    // whole backup has been read and its configuration accepted: nothing is half-restored.
    QDir().mkpath(folders.userDataDir);
    QTemporaryDir staging(QDir(folders.userDataDir).filePath(temporary_names::IMPORT_STAGING_TEMPLATE));
    if (!staging.isValid()) {
        fail(QStringLiteral("Zwischenordner in %1 kann nicht angelegt werden: %2")
                 .arg(shownPath(folders.userDataDir), staging.errorString()));
        return;
    }
    // Qt cannot see names that are not UTF-8, so the folder goes by its bytes, whatever it holds.
    const auto removeStaging = qScopeGuard([&staging] {
        std::error_code ec;
        std::filesystem::remove_all(fsPath(staging.path()), ec);
    });
    const TemporaryHold stagingHeld(staging.path());
    Result<ImportSource> read = withProgress<Result<ImportSource>>(
        QStringLiteral("Backup wird importiert ..."), [&](const ArchiveProgress& progress) {
            return readImportFile(path, staging.filePath(QStringLiteral("neu")), windows, progress);
        });
    if (!read.ok()) {
        fail(read.error());
        return;
    }
    ImportSource& source = read.value();
    if (source.cancelled)
        return;
    Result<Json> normalized = normalize_imported_config(std::move(source.document), windows);
    if (!normalized.ok()) {
        fail(normalized.error());
        return;
    }
    // The running program relies on the shape the load gives every document; the imported one
    // gets it now rather than at the next start.
    Json document = normalize_config(std::move(normalized).value(), windows);
    // The save below writes the key into the store; it must know what the store holds first.
    m_notamKey.ensure();
    applyImportedNotamKey(document, m_credentials.read(NOTAM_KEY_CREDENTIAL));

    const QDir documents(folders.documentsDir);
    QSet<QString> incoming;
    for (const StagedDocument& staged : std::as_const(source.documents)) {
        // The folders a restored file lands in are there afterwards too. A name that is not UTF-8
        // is known by its text, as the configuration names it.
        QString relative = QDir::fromNativeSeparators(fromFsPath(staged.relativePath));
        for (;;) {
            incoming.insert(QDir::cleanPath(documents.filePath(relative)));
            const qsizetype cut = relative.lastIndexOf(QLatin1Char('/'));
            if (cut <= 0)
                break;
            relative.truncate(cut);
        }
    }
    remap_document_paths_after_import(document, folders.documentsDir, [&incoming](const QString& candidate) {
        return QFileInfo::exists(candidate) ||
               incoming.contains(QDir::cleanPath(QDir::fromNativeSeparators(candidate)));
    });

    // The documents move in first, with a way back; the configuration is saved after them. When
    // either fails, the configuration and every document are as they were before the import.
    QDir().mkpath(folders.documentsDir);
    DocumentInstall install(folders.documentsDir, staging.filePath(QStringLiteral("vorher")));
    if (const Result<> installed = install.install(source.documents); !installed.ok()) {
        fail(installed.error());
        return;
    }
    // In force once saved; the header and the tab bar show it when the change arrives.
    QString saveError;
    if (!m_config.replaceDocument(std::move(document), &saveError)) {
        install.undo();
        fail(saveError);
        return;
    }
    m_prompts.information(m_mainWindow, QStringLiteral("Import"),
                          QStringLiteral("Dashboard-Backup wurde importiert."));
}

Result<QString> BackupManager::create_factory_reset_backup() {
    const QString folder = backup_folder();
    const QDateTime now = m_clock.now();
    const QString target = QDir(folder).filePath(resetBackupFileName(now));
    const Result<ArchiveWrite> result =
        writeBackupArchive(target, m_config.config_data(), m_folders.documentsDir, now);
    if (!result.ok())
        return Result<QString>::failure(result.error());
    return target;
}

bool BackupManager::reset_to_factory_defaults(QWidget* parent) {
    const auto manual = manualWork(this);
    QWidget* owner = parent ? parent : m_mainWindow;
    const Prompts::Answer backupFirst = m_prompts.askYesNoCancel(
        owner, QStringLiteral("Werkseinstellungen"),
        QString::fromUtf8(
            "Das Dashboard wird vollständig auf Werkseinstellungen zurückgesetzt.\n\nDabei werden "
            "alle Karteireiter, Verknüpfungen, Notizen, Webcams und gespeicherten "
            "Dashboard-Einstellungen entfernt.\n\nSoll vorher ein vollständiges Backup erstellt "
            "werden?"));
    if (backupFirst == Prompts::Answer::Cancel)
        return false;
    if (backupFirst == Prompts::Answer::Yes) {
        const Result<QString> backup = create_factory_reset_backup();
        if (backup.ok()) {
            m_prompts.information(owner, QStringLiteral("Backup erstellt"),
                                  QStringLiteral("Das Backup wurde erfolgreich erstellt:\n\n") +
                                      shownPath(backup.value()));
        } else if (!m_prompts.askYesNo(
                       owner, QStringLiteral("Backup fehlgeschlagen"),
                       QStringLiteral("Das Backup konnte nicht erstellt werden:\n\n") + backup.error() +
                           QString::fromUtf8("\n\nTrotzdem auf Werkseinstellungen zurücksetzen?"))) {
            return false;
        }
    }
    if (!m_prompts.askYesNo(
            owner, QString::fromUtf8("Werkseinstellungen bestätigen"),
            QString::fromUtf8("Wirklich jetzt zurücksetzen?\n\nDieser Vorgang kann ohne Backup "
                              "nicht rückgängig gemacht werden.")))
        return false;

    // The reset removes the stored key with the save below; that needs the store's key known.
    m_notamKey.ensure();
    // The fresh configuration is written before any document is deleted: when it cannot be
    // written, nothing has been lost.
    QString saveError;
    if (!m_config.replaceDocument(freshConfigDocument(), &saveError)) {
        m_prompts.error(m_mainWindow, QStringLiteral("Werkseinstellungen"),
                        QStringLiteral("Zurücksetzen fehlgeschlagen:\n\n") + saveError);
        return false;
    }
    clearDocumentsFolder(m_folders.documentsDir);

    // The header and the tab bar have shown the fresh document already.
    emit windowResetRequested();
    emit liveRefreshRequested();
    emit vpnSyncRequested(200);

    m_prompts.information(m_mainWindow, QStringLiteral("Werkseinstellungen"),
                          QStringLiteral("Das Dashboard wurde auf Werkseinstellungen zurückgesetzt."));
    return true;
}
