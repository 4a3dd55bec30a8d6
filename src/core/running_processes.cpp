// SPDX-License-Identifier: MIT
#include "core/running_processes.h"

#include "core/bounded_read.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// A command line is at most a few hundred KiB on Linux; anything past this says nothing more.
constexpr qint64 MaxCommandLineBytes = 256 * 1024;
// Cap for stat and status alike, both of which readEntry reads before it turns to the command
// line.
constexpr qint64 MaxStatusBytes = 16 * 1024;

// A file that cannot be opened gives the same empty bytes as an empty file. For stat that drops
// the whole entry, because parseStat finds no parenthesis; for status the uid becomes -1, and for
// cmdline the arguments stay empty.
QByteArray readSmallFile(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readAtMost(file, maxBytes);
}

// "pid (name) state ppid ... starttime ...": the name may hold spaces and parentheses, so the
// fields are counted from its last closing parenthesis.
bool parseStat(const QByteArray& stat, RunningProcess& process, bool* ended) {
    // For "7 (a b) c) S 1 ...", open is 2 and close is 9, so the name is the six characters "a b)
    // c".
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    process.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    // simplified() removes the space after the parenthesis; without that, split would put an empty
    // field at 0 and shift every index below.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // After the name: state (0), ppid (1), ..., starttime (19).
    if (fields.size() < 20)
        return false;
    bool parentOk = false;
    bool startOk = false;
    process.parentPid = fields.at(1).toLongLong(&parentOk);
    process.startTicks = fields.at(19).toULongLong(&startOk);
    // Z is a zombie and X a dead process. The flag is not written when parsing stops earlier, so
    // callers set it to false first.
    if (ended)
        *ended = fields.at(0) == "Z" || fields.at(0) == "X";
    return parentOk && startOk;
}

// The line lists the real, effective, saved and filesystem ids in that order, so the first is the
// real one. A missing line or a value that is no number gives -1.
qint64 realUidFromStatus(const QByteArray& status) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qint64 uid = ids.value(0).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

// Only stat decides whether there is an entry; status and cmdline may fail and merely leave their
// fields at -1 and empty.
std::optional<RunningProcess> readEntry(qint64 pid, const QString& procRoot, bool* ended) {
    const QString folder = procRoot + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/');
    RunningProcess process;
    process.pid = pid;
    if (!parseStat(readSmallFile(folder + QStringLiteral("stat"), MaxStatusBytes), process, ended))
        return std::nullopt;
    process.realUid = realUidFromStatus(readSmallFile(folder + QStringLiteral("status"), MaxStatusBytes));
    QByteArray commandLine = readSmallFile(folder + QStringLiteral("cmdline"), MaxCommandLineBytes);
    // Each argument ends with a NUL. Only the last one is cut, so a real empty last argument
    // survives: "ls\0\0" becomes "ls\0" and splits into "ls" and "".
    if (commandLine.endsWith('\0'))
        commandLine.chop(1);
    // Splitting empty bytes would give one empty argument, so a process without a command line,
    // such as a kernel thread, is kept out of the split.
    if (!commandLine.isEmpty()) {
        for (const QByteArray& argument : commandLine.split('\0'))
            process.arguments << QString::fromLocal8Bit(argument);
    }
    return process;
}

} // namespace

QList<RunningProcess> readRunningProcesses(const QString& procRoot) {
    QList<RunningProcess> result;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // The table also holds folders such as "sys" that are no process.
        if (!isPid || pid <= 0)
            continue;
        // A process may end between the listing and the reads: it is then left out.
        bool ended = false;
        if (std::optional<RunningProcess> process = readEntry(pid, procRoot, &ended); process && !ended)
            result << *process;
    }
    return result;
}

std::optional<RunningProcess> readRunningProcess(qint64 pid, const QString& procRoot) {
    if (pid <= 0)
        return std::nullopt;
    // With no flag to fill, a zombie is returned here, whereas readRunningProcesses leaves it out.
    return readEntry(pid, procRoot, nullptr);
}

bool stillRunning(const RunningProcess& process, const QString& procRoot) {
    bool ended = false;
    const std::optional<RunningProcess> now = readEntry(process.pid, procRoot, &ended);
    return now && !ended && now->sameProcess(process);
}

// -1 is also the realUid of a process whose status could not be read, so two equal values of -1 do
// not show the same owner.
qint64 currentRealUid() {
#ifdef Q_OS_WIN
    return -1;
#else
    return static_cast<qint64>(::getuid());
#endif
}
