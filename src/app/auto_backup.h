// SPDX-License-Identifier: MIT
#pragma once

#include "core/auto_backup_run.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class Clock;
class ConfigDocument;
class OperationGate;

// The daily automatic backup, while the setting is on: at the first check of a run when none of
// today's date is there, then whenever the newest is 24 hours old. It is written off the window's
// thread from a copy of the configuration, never while a copy or save is under way, and stops for
// the user's own export, import and reset (pause/resume).
class AutoBackup : public QObject {
    Q_OBJECT
public:
    AutoBackup(ConfigDocument& config, Clock& clock, OperationGate& operations, QString folder,
               QString documentsDir, QObject* parent = nullptr);
    // Stops a backup under way and waits for it: no half-written file outlives the program.
    ~AutoBackup() override;

    // How often the clock is asked whether a backup is due.
    void setCheckInterval(int ms) { m_checks.setInterval(ms); }
    static constexpr int DEFAULT_CHECK_INTERVAL_MS = 60 * 1000;
    // Checks have begun and none is under way or waiting for a copy or save to end.
    bool idle() const { return m_started && !m_inFlight && !m_waitingForGate; }

public slots:
    // The first check of the run, and the regular checks after it.
    void start();
    // A backup under way stops (it writes nothing) and none starts until as many resume() calls.
    void pause();
    void resume();

signals:
    void autoBackupWritten(const QString& path);
    // Nothing was written; the older backups are as they were.
    void autoBackupFailed(const QString& reason);

private:
    void check();
    void begin();
    void finish(const AutoBackupOutcome& outcome);
    void followSetting();
    bool enabled() const;

    ConfigDocument& m_config;
    Clock& m_clock;
    OperationGate& m_operations;
    const QString m_folder;
    const QString m_documentsDir;
    QTimer m_checks;
    bool m_started = false;
    bool m_wasEnabled = false;
    int m_paused = 0;
    bool m_waitingForGate = false;
    bool m_inFlight = false;
    AutoBackupCheck m_nextCheck = AutoBackupCheck::FirstOfRun;
    bool m_newestKnown = false;
    std::optional<QDateTime> m_newest;
    QDateTime m_notBefore; // after a failure
    QFuture<AutoBackupOutcome> m_running;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
