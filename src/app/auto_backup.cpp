// SPDX-License-Identifier: MIT
#include "app/auto_backup.h"

#include "app/config_document.h"
#include "app/operation_gate.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/fs_path.h"
#include "core/off_ui_thread.h"

#include <QPointer>

// Drives the backup through check(), begin() and finish(), with runAutoBackup() handed to a
// worker. check() decides cheaply whether to go on and waits at the operation gate, begin() copies
// what the worker needs, and finish() records the outcome that steers the next check.
// m_waitingForGate and m_inFlight keep it to one backup at a time. Nothing starts before start(),
// and pause() calls must be matched by resume().
AutoBackup::AutoBackup(ConfigDocument& config, Clock& clock, OperationGate& operations, QString folder,
                       QString documentsDir, QObject* parent)
    : QObject(parent), m_config(config), m_clock(clock), m_operations(operations),
      m_folder(std::move(folder)), m_documentsDir(std::move(documentsDir)) {
    m_checks.setInterval(DEFAULT_CHECK_INTERVAL_MS);
    connect(&m_checks, &QTimer::timeout, this, &AutoBackup::check);
    connect(&m_config, &ConfigDocument::changed, this, [this](ConfigDocument::Section section) {
        if (section == ConfigDocument::Section::AutoBackup || section == ConfigDocument::Section::Document)
            followSetting();
    });
}

AutoBackup::~AutoBackup() {
    if (m_inFlight) {
        m_cancel->store(true);
        m_running.waitForFinished();
    }
}

bool AutoBackup::enabled() const {
    return autoBackupEnabled(m_config.config_data());
}

void AutoBackup::start() {
    m_started = true;
    m_wasEnabled = enabled();
    m_checks.start();
    check();
}

void AutoBackup::pause() {
    ++m_paused;
    if (m_inFlight) {
        // Stops at the archive's next progress step, within moments; the import that follows
        // must not move documents the backup still reads.
        m_cancel->store(true);
        // m_inFlight stays set until finish() has run, so even a quick resume() cannot start a
        // second backup in between.
        m_running.waitForFinished();
    }
}

void AutoBackup::resume() {
    // Calls nest: after two pause() calls the first resume() takes m_paused from 2 to 1 and the
    // second schedules the check. A surplus resume() is ignored.
    if (m_paused > 0 && --m_paused == 0)
        QTimer::singleShot(0, this, &AutoBackup::check); // once the operation that ends is off the stack
}

void AutoBackup::followSetting() {
    const bool on = enabled();
    if (on == m_wasEnabled)
        return;
    m_wasEnabled = on;
    if (!on) {
        if (m_inFlight)
            m_cancel->store(true);
        return;
    }
    // Switched on: like the start of a run, today's backup follows unless there is one.
    m_nextCheck = AutoBackupCheck::FirstOfRun;
    // A wait left by an earlier failure must not hold back a backup just switched on.
    m_notBefore = QDateTime();
    check();
}

void AutoBackup::check() {
    if (!m_started || m_paused > 0 || m_inFlight || m_waitingForGate || !enabled())
        return;
    const QDateTime now = m_clock.now();
    if (m_notBefore.isValid() && now < m_notBefore)
        return;
    // Known from the last look into the folder: no disk access on the window's thread.
    if (m_nextCheck == AutoBackupCheck::WhileRunning && m_newestKnown &&
        !autoBackupDue(m_newest, now, AutoBackupCheck::WhileRunning))
        return;
    m_waitingForGate = true;
    // The callback may run after this object is gone, hence the guarded pointer.
    m_operations.whenIdle([self = QPointer<AutoBackup>(this)] {
        if (!self)
            return;
        self->m_waitingForGate = false;
        self->begin();
    });
}

void AutoBackup::begin() {
    // Asked again because a pause or the setting may have come while the gate was waited for.
    if (m_paused > 0 || m_inFlight || !enabled())
        return;
    AutoBackupJob job{m_folder, m_config.config_data(), m_documentsDir, m_clock.now(), m_nextCheck};
    // Each run gets its own flag, shared with its worker, so cancelling one run does not stop a
    // later one.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    m_inFlight = true;
    m_running = runOffUiThread(
        this,
        [job = std::move(job), cancel] {
            return runAutoBackup(job, [cancel](double) { return !cancel->load(); });
        },
        [this](const AutoBackupOutcome& outcome) { finish(outcome); });
}

void AutoBackup::finish(const AutoBackupOutcome& outcome) {
    m_inFlight = false;
    m_running = QFuture<AutoBackupOutcome>();
    using Kind = AutoBackupOutcome::Kind;
    // A cancelled run tells nothing reliable about the folder, so the earlier m_newest stays.
    if (outcome.kind != Kind::Cancelled) {
        m_newest = outcome.newest;
        m_newestKnown = true;
    }
    switch (outcome.kind) {
    case Kind::NotDue:
        m_nextCheck = AutoBackupCheck::WhileRunning;
        break;
    case Kind::Written:
        m_nextCheck = AutoBackupCheck::WhileRunning;
        consoleLine(QStringLiteral("Automatisches Backup"), shownPath(outcome.path));
        for (const QString& left : outcome.notRemoved)
            consoleLine(QStringLiteral("Altes automatisches Backup nicht gelöscht"), left);
        emit autoBackupWritten(outcome.path);
        break;
    case Kind::Cancelled:
        // Stopped for the user's own backup work or the setting: tried again when that allows.
        QTimer::singleShot(0, this, &AutoBackup::check);
        break;
    case Kind::Failed:
        // m_nextCheck is left as it was, so a failed first backup of the run is retried under the
        // same rule.
        m_notBefore = m_clock.now().addSecs(AUTO_BACKUP_RETRY_SECS);
        consoleLine(QStringLiteral("Automatisches Backup fehlgeschlagen"), outcome.error);
        emit autoBackupFailed(outcome.error);
        break;
    }
}
