// SPDX-License-Identifier: MIT
#include "core/direct_tunnels.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

QString baseName(const QString& argument) {
    return QFileInfo(argument).fileName();
}

// The kernel keeps the first 15 bytes of the name a program was started by.
bool namedAs(const RunningProcess& process, const QString& name) {
    return !name.isEmpty() && process.name == QString::fromUtf8(name.toUtf8().left(15));
}

// The index of the argument that is OpenVPN itself, -1 when the process is not OpenVPN: a process
// named "openvpn" or like the OpenVPN program (a script keeps its own name under its interpreter).
qsizetype openVpnArgument(const RunningProcess& process, const QString& program) {
    const QString cleanProgram = program.isEmpty() ? QString() : QDir::cleanPath(program);
    if (!namedAs(process, QStringLiteral("openvpn")) && !namedAs(process, baseName(cleanProgram)))
        return -1;
    for (qsizetype i = 0; i < process.arguments.size(); ++i) {
        const QString& argument = process.arguments.at(i);
        if (baseName(argument) == QLatin1String("sudo"))
            return -1;
        if (baseName(argument) == QLatin1String("openvpn") ||
            (!cleanProgram.isEmpty() && QDir::cleanPath(argument) == cleanProgram))
            return i;
    }
    return -1;
}

// The profile file given with --config after OpenVPN, cleaned; empty when there is none.
QString configArgument(const QStringList& arguments, qsizetype from) {
    for (qsizetype i = from + 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--config"))
            return QDir::cleanPath(arguments.at(i + 1));
    }
    return {};
}

bool isSudo(const RunningProcess& process) {
    return process.name == QLatin1String("sudo");
}

} // namespace

QList<DirectTunnel> findDirectTunnels(const QList<VpnProfile>& profiles,
                                      const QList<RunningProcess>& processes, const QString& openvpnProgram,
                                      qint64 ourUid) {
    QHash<qint64, const RunningProcess*> byPid;
    for (const RunningProcess& process : processes)
        byPid.insert(process.pid, &process);
    QHash<QString, int> profileByPath;
    for (int index = 0; index < profiles.size(); ++index) {
        const QString path = profiles.at(index).path.trimmed();
        if (!path.isEmpty() && !profileByPath.contains(QDir::cleanPath(absolutePathFor(path, false))))
            profileByPath.insert(QDir::cleanPath(absolutePathFor(path, false)), index);
    }

    QList<DirectTunnel> found;
    for (const RunningProcess& process : processes) {
        const qsizetype program = openVpnArgument(process, openvpnProgram);
        if (program < 0)
            continue;
        const auto profile = profileByPath.constFind(configArgument(process.arguments, program));
        if (profile == profileByPath.constEnd())
            continue;
        DirectTunnel tunnel{profile.value(), process, std::nullopt};
        // sudo may run the command under a monitor process of its own: the whole chain is walked.
        QSet<qint64> seen;
        for (const RunningProcess* parent = byPid.value(process.parentPid);
             parent && isSudo(*parent) && !seen.contains(parent->pid);
             parent = byPid.value(parent->parentPid)) {
            seen.insert(parent->pid);
            if (parent->realUid == ourUid)
                tunnel.owner = *parent;
        }
        found << tunnel;
    }
    return found;
}
