// SPDX-License-Identifier: MIT
#pragma once

#include "core/backup_archive.h"
#include "core/result.h"
#include "core/user_folders.h"

#include <QObject>
#include <QString>
#include <functional>

class Clock;
class ConfigDocument;
class CredentialStore;
class NotamKey;
class Platform;
class Prompts;
class QWidget;

// Backup export and import and the factory reset, with their dialogs and messages. The archive
// and the rules behind it live in the core (backup_archive, backup_rules).
class BackupManager : public QObject {
    Q_OBJECT
public:
    // mainWindow owns the dialogs and messages unless a caller names another parent.
    BackupManager(ConfigDocument& config, NotamKey& notamKey, CredentialStore& credentials, Prompts& prompts,
                  Platform& platform, Clock& clock, UserFolders folders, QWidget* mainWindow,
                  QObject* parent = nullptr);

    // Asks for a target file and writes a backup of the configuration and all documents. parent owns
    // the file dialog, the progress and the messages (the main window when null).
    void export_config(QWidget* parent = nullptr);
    // Asks for a backup or configuration file and restores it.
    void import_config();
    // Writes "dashboard_<time>_vor_werkseinstellung.dash" to the backup folder without asking;
    // returns its path.
    Result<QString> create_factory_reset_backup();
    // Asks, optionally backs up, and resets everything to the delivery state. parent owns the
    // questions (the main window when null). True when the reset was carried out.
    bool reset_to_factory_defaults(QWidget* parent = nullptr);

    // home/Documents/backup/dashboard, created when missing.
    QString backup_folder() const;

    // How long an export or import runs before its progress dialog shows.
    int progressDelayMs = 500;

signals:
    // After a factory reset: the window in its delivery colour, the tab "Start" selected.
    void windowResetRequested();
    // After a factory reset: load place, weather, Kp and NOTAM again, the old texts replaced at once.
    void liveRefreshRequested();
    // After a factory reset: synchronise the VPN profiles after delayMs.
    void vpnSyncRequested(int delayMs);
    // Around an export, import or reset: the automatic backup keeps out of its way.
    void manualWorkStarted();
    void manualWorkEnded();

private:
    // Runs work with a cancellable progress dialog over parent (the main window when null).
    template <typename Outcome>
    Outcome withProgress(const QString& label, const std::function<Outcome(const ArchiveProgress&)>& work,
                         QWidget* parent = nullptr);

    ConfigDocument& m_config;
    NotamKey& m_notamKey;
    CredentialStore& m_credentials;
    Prompts& m_prompts;
    Platform& m_platform;
    Clock& m_clock;
    const UserFolders m_folders;
    QWidget* m_mainWindow;
};
