// SPDX-License-Identifier: MIT
#include "core/process_launcher.h"

#include <QList>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

QProcess* SystemProcessLauncher::newProcess(QObject* parent) {
    auto* process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    // Console programs started from a windowed program would otherwise flash a console window.
    process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    return process;
}

Result<> ProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                        const QString& workingFolder) {
    std::unique_ptr<QProcess> process(newProcess(program, arguments, nullptr));
    process->setWorkingDirectory(workingFolder);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (process->startDetached())
        return {};
    return Result<>::failure(process->errorString());
}

namespace process_group {

void startInOwnGroup(QProcess& process) {
#ifdef Q_OS_WIN
    Q_UNUSED(process);
#else
    // Runs in the child between fork and exec: only async-signal-safe calls. A session of its own
    // also leaves it without a controlling terminal, so sudo never waits for a password typed there.
    process.setChildProcessModifier([] {
        ::setsid();
        // Inherited across exec: sudo passes it on to the command it runs.
        ::signal(SIGPIPE, SIG_IGN);
    });
#endif
}

void leaveRunning(QProcess* process) {
    if (!process)
        return;
    // Kept reachable to the very end (never destroyed), so that a leak check does not count it:
    // the program ends soon after.
    static auto* leftRunning = new QList<QProcess*>;
    process->disconnect();
    process->setParent(nullptr);
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeReadChannel(QProcess::StandardError);
    *leftRunning << process;
}

namespace {
void signalGroup(QProcess& process, [[maybe_unused]] int signal) {
#ifdef Q_OS_WIN
    if (signal == 0)
        process.terminate();
    else
        process.kill();
#else
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    // The group of a process that already ended may be gone; the leader is signalled then anyway.
    if (::kill(static_cast<pid_t>(-pid), signal) != 0)
        ::kill(static_cast<pid_t>(pid), signal);
#endif
}
} // namespace

void terminate(QProcess& process) {
#ifdef Q_OS_WIN
    signalGroup(process, 0);
#else
    signalGroup(process, SIGTERM);
#endif
}

void kill(QProcess& process) {
#ifdef Q_OS_WIN
    signalGroup(process, 1);
#else
    signalGroup(process, SIGKILL);
#endif
}

bool terminatePid([[maybe_unused]] qint64 pid) {
#ifdef Q_OS_WIN
    return false;
#else
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
#endif
}

} // namespace process_group
