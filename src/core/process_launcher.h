// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Creates the processes the program starts (OpenVPN, sudo, PowerShell). Tests hand out processes
// that run stand-in programs and record what was asked.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // A process owned by parent, not started yet; the caller sets program and arguments.
    virtual QProcess* newProcess(QObject* parent) = 0;
    // A process owned by parent for this program and arguments, not started yet.
    virtual QProcess* newProcess(const QString& program, const QStringList& arguments, QObject* parent) {
        QProcess* process = newProcess(parent);
        process->setProgram(program);
        process->setArguments(arguments);
        return process;
    }
    // Starts a program that the system neither waits for nor keeps; a failure when it could not be
    // started.
    virtual Result<> startDetached(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder);
};

// Real processes: output merged into one channel, no console window on Windows.
class SystemProcessLauncher final : public ProcessLauncher {
public:
    using ProcessLauncher::newProcess;
    QProcess* newProcess(QObject* parent) override;
};

// Process groups (not on Windows): a started program and everything it starts, such as sudo and
// the OpenVPN it runs, are signalled together, so that no child is left behind.
namespace process_group {
// Makes the process the leader of a new process group (and session) when it starts, and lets it
// outlive this program: once nobody reads its output, writing it fails instead of ending it.
void startInOwnGroup(QProcess& process);
// Leaves a started process running when this program ends: its object is never deleted (that would
// end it), and its output is no longer read.
void leaveRunning(QProcess* process);
// Asks the whole group to end (SIGTERM); on Windows the process alone.
void terminate(QProcess& process);
// Kills the whole group (SIGKILL); on Windows the process alone.
void kill(QProcess& process);
// Asks one process that is not ours to manage through a QProcess to end (SIGTERM); false when it
// could not be signalled, and always on Windows.
bool terminatePid(qint64 pid);
} // namespace process_group
