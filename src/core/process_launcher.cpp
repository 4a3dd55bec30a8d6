// SPDX-License-Identifier: MIT
#include "core/process_launcher.h"

#ifdef Q_OS_WIN
#include <windows.h>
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
