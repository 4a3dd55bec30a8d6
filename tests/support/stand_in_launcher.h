// SPDX-License-Identifier: MIT
#pragma once

#include "core/process_launcher.h"

#include <QHash>
#include <QList>

// Stands in for sudo where no password is needed: runs its command, without sudo's options.
inline QString sudoStandIn() {
    return QStringLiteral(TEST_FIXTURES_DIR "/sudo_stand_in.sh");
}

// Starts real processes, but a program named in standIns runs the stand-in instead (with the same
// arguments); records every start. Detached starts are only recorded unless a test lets them run.
class StandInLauncher final : public ProcessLauncher {
public:
    struct Started {
        QString program; // as asked for
        QStringList arguments;
        QString workingFolder;
        bool detached = false;
    };

    QHash<QString, QString> standIns; // program as asked for -> program run instead
    QList<Started> started;
    bool detachedSucceeds = true;
    QString detachedError = QStringLiteral("Das System kann die angegebene Datei nicht finden.");

    QProcess* newProcess(QObject* parent) override {
        auto* process = new QProcess(parent);
        process->setProcessChannelMode(QProcess::MergedChannels);
        return process;
    }
    QProcess* newProcess(const QString& program, const QStringList& arguments, QObject* parent) override {
        started.append({program, arguments, QString(), false});
        QProcess* process = newProcess(parent);
        process->setProgram(standIns.value(program, program));
        process->setArguments(arguments);
        return process;
    }
    Result<> startDetached(const QString& program, const QStringList& arguments,
                           const QString& workingFolder) override {
        started.append({program, arguments, workingFolder, true});
        if (!detachedSucceeds)
            return Result<>::failure(detachedError);
        return {};
    }
};
