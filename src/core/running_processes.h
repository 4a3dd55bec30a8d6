// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A process of the machine as the process table shows it (/proc on Linux).
struct RunningProcess {
    qint64 pid = 0;
    qint64 parentPid = 0;
    qint64 realUid = -1;
    // Clock ticks after boot when it started: with the pid, it names one process even after the pid
    // has been given to another.
    quint64 startTicks = 0;
    QString name; // the short name the kernel keeps ("comm")
    QStringList arguments;

    bool sameProcess(const RunningProcess& other) const {
        return pid == other.pid && startTicks == other.startTicks;
    }
};

// The processes under procRoot whose table entries can be read; empty where there is no such table
// (Windows, macOS). Reads a few small files per process: call it off the user-interface thread.
QList<RunningProcess> readRunningProcesses(const QString& procRoot = QStringLiteral("/proc"));
std::optional<RunningProcess> readRunningProcess(qint64 pid,
                                                 const QString& procRoot = QStringLiteral("/proc"));
// The process still runs: the same pid and start time, and not yet ended (a zombie has ended).
bool stillRunning(const RunningProcess& process, const QString& procRoot = QStringLiteral("/proc"));
// The real user id of this program, -1 where there is none.
qint64 currentRealUid();
