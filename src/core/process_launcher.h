// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>

// Creates the processes the program starts (OpenVPN, sudo, PowerShell). Tests hand out processes
// that run stand-in programs and record what was asked.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // A process owned by parent, not started yet; the caller sets program and arguments.
    virtual QProcess* newProcess(QObject* parent) = 0;
};

// Real processes: output merged into one channel, no console window on Windows.
class SystemProcessLauncher final : public ProcessLauncher {
public:
    QProcess* newProcess(QObject* parent) override;
};
