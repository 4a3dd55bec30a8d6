// SPDX-License-Identifier: MIT
// Direct OpenVPN tunnels found again in the process table: which process is the tunnel, which sudo
// owns it, and what the table of a real process reads as.
#include "core/direct_tunnels.h"
#include "core/running_processes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// The user id passed to findDirectTunnels() as our own. The tables are made up, so it need not
// match the user running the tests.
constexpr qint64 Us = 1000;
constexpr qint64 Root = 0;

// Builds one row of a made-up process table. The start time is derived from the pid, 111 for pid
// 11, so entries with different pids also differ in start time.
RunningProcess process(qint64 pid, qint64 parent, qint64 uid, const QString& name,
                       const QStringList& arguments) {
    RunningProcess result;
    result.pid = pid;
    result.parentPid = parent;
    result.realUid = uid;
    result.startTicks = 100 + static_cast<quint64>(pid);
    result.name = name;
    result.arguments = arguments;
    return result;
}

// The order is part of the tests: expected strings name a profile by its index, 0 for "Büro" and 1
// for "Lager".
const QList<VpnProfile> Profiles{{"Büro", "/home/u/vpn/buero.ovpn", {}},
                                 {"Lager", "/home/u/vpn/lager.ovpn", {}}};

// sudo (ours) -> openvpn (root), the way a connection of this program runs.
QList<RunningProcess> sudoChain(const QString& profile) {
    // Both command lines contain the openvpn path and the profile, so a search for these words
    // alone would find two tunnels instead of one.
    return {process(10, 1, Us, "sudo", {"sudo", "-A", "/usr/sbin/openvpn", "--config", profile}),
            process(11, 10, Root, "openvpn", {"/usr/sbin/openvpn", "--config", profile})};
}

} // namespace

// The first test feeds invented tables to the search and needs no running tunnel. The second
// starts a real child process to check that reading the system's table yields the fields on which
// the search relies.
class DirectTunnelsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row: the process table, the tunnels expected as "profile index:openvpn pid:owner pid".
    void whichProcessIsTheTunnel_data() {
        QTest::addColumn<QList<RunningProcess>>("table");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sudo and openvpn: the tunnel is openvpn, sudo owns it")
            << sudoChain("/home/u/vpn/lager.ovpn") << QStringList{"1:11:10"};
        QList<RunningProcess> monitor = sudoChain("/home/u/vpn/buero.ovpn");
        // Hangs openvpn under pid 12, giving the chain 10 (ours), 12 (root), 11. The owner must be
        // 10, so the search has to climb past the nearer sudo. Pid 12 is also listed after its
        // child, so table order cannot be relied on.
        monitor[1].parentPid = 12;
        monitor << process(12, 10, Root, "sudo",
                           {"sudo", "-A", "/usr/sbin/openvpn", "--config", "/home/u/vpn/buero.ovpn"});
        QTest::newRow("sudo's monitor in between: the outermost sudo of ours owns it")
            << monitor << QStringList{"0:11:10"};
        QList<RunningProcess> othersSudo = sudoChain("/home/u/vpn/buero.ovpn");
        // The tunnel is still reported, but a sudo with a foreign user id does not count as its
        // owner.
        othersSudo[0].realUid = 2000;
        // The 0 at the end is how the test writes "no owner"; it is not a pid.
        QTest::newRow("another user's sudo: no owner") << othersSudo << QStringList{"0:11:0"};
        // The path contains "/./" and still matches profile 0, so paths are not compared as raw
        // text. "--config" is also not the first option here.
        QTest::newRow("openvpn alone, started by hand")
            << QList<RunningProcess>{process(20, 1, Root, "openvpn",
                                             {"openvpn", "--daemon", "--config", "/home/u/vpn/./buero.ovpn"})}
            << QStringList{"0:20:0"};
        // The interpreter and its option come first, and the configured program is only the third
        // argument. It runs under our user id, yet has no owner, because no sudo is above it.
        QTest::newRow("the configured program run by an interpreter")
            << QList<RunningProcess>{process(
                   30, 1, Us, "run-it",
                   {"/bin/sh", "-e", "/opt/ovpn/run-it", "--config", "/home/u/vpn/buero.ovpn"})}
            << QStringList{"0:30:0"};
        // Pid 43 ends with "--config" and no value, so the search must cope with a missing
        // argument. Pid 42 names openvpn and a listed profile, but the program being run is
        // `less`.
        QTest::newRow("an unlisted profile, no --config, another program naming openvpn")
            << QList<RunningProcess>{process(40, 1, Root, "openvpn",
                                             {"/usr/sbin/openvpn", "--config", "/home/u/vpn/other.ovpn"}),
                                     process(41, 1, Root, "openvpn",
                                             {"/usr/sbin/openvpn", "/home/u/vpn/buero.ovpn"}),
                                     process(
                                         42, 1, Us, "less",
                                         {"less", "/usr/sbin/openvpn", "--config", "/home/u/vpn/buero.ovpn"}),
                                     process(43, 1, Us, "openvpn", {"/usr/sbin/openvpn", "--config"})}
            << QStringList{};
        // Looks like the interpreter row, but the script being run is sudo and openvpn is merely
        // one of its arguments, so it must not be taken for the tunnel.
        QTest::newRow("a stand-in sudo script names sudo before openvpn too")
            << QList<RunningProcess>{process(
                   50, 1, Us, "sudo",
                   {"/bin/sh", "/tmp/sudo", "-A", "/usr/sbin/openvpn", "--config", "/home/u/vpn/buero.ovpn"})}
            << QStringList{};
    }
    void whichProcessIsTheTunnel() {
        QFETCH(QList<RunningProcess>, table);
        QFETCH(QStringList, expected);
        QStringList seen;
        // Each tunnel becomes one string, and the lists are compared in order. A missing owner is
        // written as 0.
        for (const DirectTunnel& tunnel : findDirectTunnels(Profiles, table, "/opt/ovpn/run-it", Us))
            seen << QStringLiteral("%1:%2:%3")
                        .arg(tunnel.profileIndex)
                        .arg(tunnel.openvpn.pid)
                        .arg(tunnel.owner ? tunnel.owner->pid : 0);
        QCOMPARE(seen, expected);
    }

    // The table of a real child: its arguments, its parent, our user; it no longer runs once ended.
    void aRealProcessReadsAsItRuns() {
#ifndef Q_OS_LINUX
        QSKIP("the process table is read on Linux only");
#else
        QProcess child;
        // Long enough to outlast the checks. If one of them fails early, the destructor of
        // QProcess kills the child.
        child.start("sleep", {"30", "0.5"});
        QVERIFY(child.waitForStarted());
        // Until the child has run exec, the table shows it with this program's name and arguments.
        QTRY_COMPARE(readRunningProcess(child.processId()).value_or(RunningProcess()).arguments.size(), 3);
        const std::optional<RunningProcess> read = readRunningProcess(child.processId());
        QVERIFY(read);
        QCOMPARE(read->name, QStringLiteral("sleep"));
        QCOMPARE(read->arguments.mid(1), (QStringList{"30", "0.5"}));
        // The first argument is the path under which the program was found, so only its end is
        // fixed. value(0) gives an empty string for an empty list instead of an assertion.
        QVERIFY(read->arguments.value(0).endsWith("/sleep"));
        QCOMPARE(read->parentPid, QCoreApplication::applicationPid());
        QCOMPARE(read->realUid, currentRealUid());
        QVERIFY(stillRunning(*read));
        // The full table must contain the same process as the single read, compared as a process
        // and not by pid alone.
        bool listed = false;
        for (const RunningProcess& entry : readRunningProcesses())
            listed = listed || entry.sameProcess(*read);
        QVERIFY(listed);
        RunningProcess reused = *read;
        reused.startTicks += 1; // the same pid given to a later process is another process
        QVERIFY(!stillRunning(reused));
        child.kill();
        // Besides waiting, this collects the child's exit status. Until then a killed child
        // remains in the process table as a zombie.
        QVERIFY(child.waitForFinished());
        QVERIFY(!stillRunning(*read));
        // A table folder that does not exist gives an empty list rather than an error.
        QVERIFY(readRunningProcesses("/kein/proc").isEmpty());
#endif
    }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(DirectTunnelsTest)
#include "test_direct_tunnels.moc"
