// SPDX-License-Identifier: MIT
// Start-up of the dashboard (20 tabs x 50 entries, 1 tab x 1,000 entries) against a bare Qt window with
// and without one line of text, all in the same run and interleaved. Two columns:
//  - screen: from starting the process to the first frame with content that reached an X server
//    (a private Xvfb), seen from outside the process through the DAMAGE extension;
//  - offscreen: from starting the process to its first paint event (the program prints that time).
// Then peak memory (offscreen runs) and the idle cost of a running dashboard (CPU and wake-ups),
// 60 s after its start, once the first requests and their threads have ended, and for comparison
// 3 s after it.
// Two checks of the screen probe run beside them: a frame held back 200 ms inside its paint, and a
// window that shows its text 200 ms after an empty first frame, must both come out about 200 ms after
// the window with text (the paint-event column sees neither). The program fails when they do not.
// Beside them the replica of each dashboard case: its first frame rebuilt without logic from the widgets
// the dashboard wrote (bench_replica_window), so that the dashboard's own cost shows as dashboard/replica
// and the frame's cost as replica/bare window with text. The replica must draw the dashboard's frame
// pixel for pixel, or the program fails.
// BENCH_STARTUP_RUNS (15 unless set, at least 7: single starts vary by a third on a shared machine),
// BENCH_STARTUP_SCREEN ("1920x1080x24"), BENCH_STARTUP_SNAPSHOTS (a path stem: each frame found is
// saved as PNG, to look at while developing), BENCH_STARTUP_BASELINE (the path of another build of the
// dashboard, run interleaved with 20x50 as "baseline_20x50", for comparing two builds on a noisy
// machine), BENCH_STARTUP_IDLE=0 (leaves out the idle measurements of about two and a half minutes).
#include "bench_entries.h"
#include "bench_screen.h"
#include "core/json.h"
#include "screen_probe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>; // an empty value unsets the variable

struct Program {
    std::string name;
    const char* binary;
    QByteArray home;
    Env env;
    bool needDetail;       // its first frame shows more than one colour
    Env screenEnv = {};    // added under the X server only
    Env offscreenEnv = {}; // added offscreen only
};

// Starts `binary` with the benchmark's environment plus `env`; its standard output goes to `stdoutFd`
// (or /dev/null). Every other descriptor of ours (the X connection, pipes) stays with us.
pid_t spawn(const Program& program, const Env& env, int stdoutFd, const Env& extra = {}) {
    std::fflush(nullptr); // or the child would print our buffered lines once more
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM); // nothing outlives an interrupted benchmark
    setenv("HOME", program.home.constData(), 1);
    unsetenv("LOCALAPPDATA");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("DASHBOARD_EXIT_AFTER_FIRST_FRAME");
    unsetenv("WAYLAND_DISPLAY");
    for (const Env* list : {&env, &program.env, &extra})
        for (const auto& [name, value] : *list) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    const int out = stdoutFd >= 0 ? stdoutFd : open("/dev/null", O_WRONLY);
    dup2(out, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close_range(3, ~0u, 0);
    execl(program.binary, program.binary, static_cast<char*>(nullptr));
    _exit(127);
}

double msSinceEpoch(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

struct OffscreenRun {
    double ms;
    double peakMb;
};

// The program prints the monotonic time (ms) of its first paint event and ends.
OffscreenRun runOffscreen(const Program& program) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("no pipe");
    const auto started = Clock::now();
    const pid_t pid = spawn(
        program, {{"QT_QPA_PLATFORM", benchOffscreenPlatform}, {"DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1"}},
        pipeFds[1], program.offscreenEnv);
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const size_t at = output.find("first-frame ");
    if (at == std::string::npos)
        throw std::runtime_error(program.name + " (offscreen) printed no first frame, exit status " +
                                 std::to_string(status));
    const double frameMs = std::atof(output.c_str() + at + 12);
    return {frameMs - msSinceEpoch(started), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The same program under the X server, until the watcher has seen its first frame; then it is ended.
ScreenFrame runOnScreen(const Program& program, const std::string& display, ScreenWatcher& watcher) {
    const auto started = Clock::now();
    const pid_t pid =
        spawn(program, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}}, -1, program.screenEnv);
    const ScreenFrame frame =
        watcher.waitForFirstFrame(pid, started, program.needDetail, std::chrono::seconds(20));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!frame.seen)
        throw std::runtime_error(program.name + " (screen): " + frame.failure);
    if (!watcher.waitForEmptyScreen(std::chrono::seconds(5)))
        throw std::runtime_error(program.name + " (screen): its windows stayed after it ended");
    return frame;
}

struct Idle {
    double cpuPercent;
    double wakeupsPerSecond;
};

struct ThreadSwitches {
    QString name;
    long long count;
    long long cpuNs; // time on a CPU (scheduler statistics: far finer than clock ticks)
};

// Voluntary and involuntary context switches of each thread: every one is a wake-up or a preemption.
std::map<int, ThreadSwitches> switchesByThread(pid_t pid) {
    std::map<int, ThreadSwitches> result;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        long long sum = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        const long long cpuNs =
            schedstat.open(QIODevice::ReadOnly) ? schedstat.readAll().split(' ').value(0).toLongLong() : 0;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : tid;
        result[tid.toInt()] = {name, sum, cpuNs};
    }
    return result;
}

// CPU (percent of one core) and wake-ups a second of a running process over `seconds` from now.
Idle sampleIdle(const Program& program, pid_t pid, int seconds, const char* when) {
    const std::map<int, ThreadSwitches> before = switchesByThread(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::map<int, ThreadSwitches> after = switchesByThread(pid);
    if (before.empty() || after.empty())
        throw std::runtime_error(program.name + " (idle) was not running");
    long long switches = 0;
    long long cpuNs = 0;
    int gone = 0;
    std::fprintf(stderr, "%s (idle %s) switches a thread over %d s:", program.name.c_str(), when, seconds);
    for (const auto& [tid, thread] : after) {
        const auto old = before.find(tid);
        const long long delta = thread.count - (old == before.end() ? 0 : old->second.count);
        switches += delta;
        cpuNs += thread.cpuNs - (old == before.end() ? 0 : old->second.cpuNs);
        std::fprintf(stderr, " %s=%lld", qPrintable(thread.name), delta);
    }
    std::fprintf(stderr, "\n");
    for (const auto& entry : before)
        gone += after.count(entry.first) ? 0 : 1;
    if (gone > 0)
        std::fprintf(stderr,
                     "%s (idle %s): %d thread(s) ended during the measurement, their switches and CPU time "
                     "are missing\n",
                     program.name.c_str(), when, gone);
    return {100.0 * static_cast<double>(cpuNs) / 1e9 / seconds, static_cast<double>(switches) / seconds};
}

struct IdleRun {
    Idle soonAfterStart; // 3 to 13 s after the start: the first requests may still be under way
    Idle settled;        // 60 to 70 s after the start: what a dashboard left alone costs
};

// A running dashboard left alone, measured twice in the same run.
IdleRun measureIdle(const Program& program, const Env& env, ScreenWatcher* watcher) {
    const pid_t pid = spawn(program, env, -1);
    const int seconds = 10;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    IdleRun run{};
    try {
        run.soonAfterStart = sampleIdle(program, pid, seconds, "3 s after start");
        // Past the first requests and the 30 s after which idle pooled threads end.
        std::this_thread::sleep_for(std::chrono::seconds(47));
        run.settled = sampleIdle(program, pid, seconds, "60 s after start");
    } catch (...) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        throw;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (watcher)
        watcher->waitForEmptyScreen(std::chrono::seconds(5));
    return run;
}

void writeConfig(const QString& home, int tabs, int entriesPerTab) {
    Json config = {{"tabs", Json::object()}, {"webcams", Json::array()}, {"vpn_profiles", Json::array()}};
    for (int t = 0; t < tabs; ++t)
        config["tabs"]["Reiter " + std::to_string(t)] = benchEntries(entriesPerTab);
    config["settings"] = {{"dashboard_name_v21_migrated", true}};
    QDir().mkpath(home + "/Orvantis/Dashboard");
    QFile file(home + "/Orvantis/Dashboard/dashboard_config.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(config.dump(4))) < 0)
        throw std::runtime_error("cannot write the configuration under " + home.toStdString());
}

// The dashboard writes the widgets of its first frame (and the frame as PNG beside them); the
// replica must draw the same frame from that file, or its times are not the floor of this frame.
void dumpFirstFrame(const Program& dashboard, const Env& platform, const std::string& tree,
                    const Program& replica, ScreenWatcher* watcher) {
    int status = 0;
    waitpid(spawn(dashboard, platform, -1, {{"DASHBOARD_FIRST_FRAME_DUMP", tree}}), &status, 0);
    if (watcher && !watcher->waitForEmptyScreen(std::chrono::seconds(5)))
        throw std::runtime_error(dashboard.name + " (first-frame dump): its windows stayed after it ended");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(dashboard.name + " wrote no first-frame dump, exit status " +
                                 std::to_string(status));
    // On the same platform: fonts follow its resolution.
    const std::string grab = tree + ".replica.png";
    waitpid(spawn(replica, platform, -1, {{"REPLICA_TREE", tree}, {"REPLICA_GRAB", grab}}), &status, 0);
    if (watcher && !watcher->waitForEmptyScreen(std::chrono::seconds(5)))
        throw std::runtime_error(replica.name + " (grab): its windows stayed after it ended");
    const QImage expected(QString::fromStdString(tree + ".png"));
    const QImage drawn(QString::fromStdString(grab));
    if (expected.isNull() || expected.size() != drawn.size())
        throw std::runtime_error(replica.name + " drew no frame of the dashboard's size from " + tree);
    long differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += expected.pixel(x, y) != drawn.pixel(x, y) ? 1 : 0;
    std::printf("replica_differing_pixels_%s_%s %ld pixels\n", replica.name.c_str() + 8,
                watcher ? "screen" : "offscreen", differing);
    if (differing > 0)
        throw std::runtime_error(replica.name + " differs from the dashboard's first frame in " +
                                 std::to_string(differing) + " pixels (" + tree + ")");
}

struct Stats {
    double median = 0;
    double min = 0;
    double max = 0;
};

Stats stats(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void printDetail(const char* column, const std::string& name, const std::vector<double>& values) {
    std::fprintf(stderr, "%s %s:", column, name.c_str());
    for (const double v : values)
        std::fprintf(stderr, " %.1f", v);
    std::fprintf(stderr, "\n");
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int run() {
    bool runsSet = false;
    const int asked = qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS", &runsSet);
    const int runs = runsSet ? std::max(7, asked) : 15;
    QTemporaryDir homeTabs;
    QTemporaryDir homeLong;
    QTemporaryDir homeBare;
    writeConfig(homeTabs.path(), 20, 50);
    writeConfig(homeLong.path(), 1, 1000);
    const auto home = [](const QTemporaryDir& dir) { return dir.path().toLocal8Bit(); };
    const Env text = {{"BARE_WINDOW_TEXT", "1"}};
    const QByteArray baseline = qgetenv("BENCH_STARTUP_BASELINE");
    std::vector<Program> programs = {
        {"bare_window", BARE_WINDOW_BINARY, home(homeBare), {}, false},
        {"bare_window_with_text", BARE_WINDOW_BINARY, home(homeBare), text, true},
        {"dashboard_20x50", DASHBOARD_BINARY, home(homeTabs), {}, true},
        {"dashboard_1x1000", DASHBOARD_BINARY, home(homeLong), {}, true},
        // Checks of the probe: the frame held back in its paint, and a window that is empty at first.
        {"check_paint_delay_200",
         BARE_WINDOW_BINARY,
         home(homeBare),
         {{"BARE_WINDOW_TEXT", "1"}, {"BARE_WINDOW_PAINT_DELAY_MS", "200"}},
         true},
        {"check_text_after_200",
         BARE_WINDOW_BINARY,
         home(homeBare),
         {{"BARE_WINDOW_TEXT_AFTER_MS", "200"}},
         true},
    };
    if (!baseline.isEmpty())
        programs.push_back({"baseline_20x50", baseline.constData(), home(homeTabs), {}, true});
    QTemporaryDir dumps;
    const auto dumpPath = [&dumps](const char* name) {
        return dumps.filePath(QString::fromLatin1(name)).toStdString();
    };
    for (const char* layout : {"20x50", "1x1000"}) {
        const std::string name = std::string("replica_") + layout;
        programs.push_back({name,
                            REPLICA_WINDOW_BINARY,
                            home(homeBare),
                            {},
                            true,
                            {{"REPLICA_TREE", dumpPath((name + "_screen.json").c_str())}},
                            {{"REPLICA_TREE", dumpPath((name + "_offscreen.json").c_str())}}});
    }

    const double loadBefore = loadAverage();
    const QByteArray screenSize = qgetenv("BENCH_STARTUP_SCREEN");
    XvfbServer server(screenSize.isEmpty() ? std::string("1920x1080x24") : screenSize.toStdString());
    ScreenWatcher watcher(server.display());
    if (const QByteArray stem = qgetenv("BENCH_STARTUP_SNAPSHOTS"); !stem.isEmpty())
        watcher.setSnapshotStem(stem.toStdString());
    std::fprintf(stderr, "X server %s, %d runs a case\n", server.display().c_str(), runs);
    for (const Program& replica : programs) {
        if (replica.binary != std::string(REPLICA_WINDOW_BINARY))
            continue;
        const Program& dashboard = replica.name == "replica_20x50" ? programs[2] : programs[3];
        dumpFirstFrame(dashboard, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.display()}},
                       replica.screenEnv.front().second, replica, &watcher);
        dumpFirstFrame(dashboard, {{"QT_QPA_PLATFORM", benchOffscreenPlatform}},
                       replica.offscreenEnv.front().second, replica, nullptr);
    }

    std::map<std::string, std::vector<double>> screen, paint, peak, blank, mapToFrame;
    double checkMsMax = 0;
    int fullReads = 0;
    // One warm-up round for the caches, then the cases in turn, round after round.
    for (int round = -1; round < runs; ++round) {
        for (const Program& program : programs) {
            const ScreenFrame frame = runOnScreen(program, server.display(), watcher);
            const OffscreenRun offscreen = runOffscreen(program);
            if (round < 0)
                continue;
            screen[program.name].push_back(frame.ms);
            paint[program.name].push_back(offscreen.ms);
            peak[program.name].push_back(offscreen.peakMb);
            blank[program.name].push_back(frame.blankReports);
            mapToFrame[program.name].push_back(frame.ms - frame.mapMs);
            checkMsMax = std::max(checkMsMax, frame.checkMs);
            fullReads += frame.fullRead ? 1 : 0;
        }
    }

    for (const Program& program : programs) {
        printDetail("screen", program.name, screen[program.name]);
        printDetail("offscreen", program.name, paint[program.name]);
        printDetail("blank damage reports", program.name, blank[program.name]);
        printDetail("map to frame", program.name, mapToFrame[program.name]);
    }
    std::fprintf(stderr, "longest check at a damage report: %.1f ms; frames found only by a full read: %d\n",
                 checkMsMax, fullReads);

    std::printf("startup_load_average %.2f load\n", loadBefore);
    const auto printColumn = [&](const char* column, const char* expected,
                                 std::map<std::string, std::vector<double>>& values) {
        std::map<std::string, Stats> s;
        for (const Program& program : programs)
            s[program.name] = stats(values[program.name]);
        for (const char* name :
             {"bare_window", "bare_window_with_text", "dashboard_20x50", "dashboard_1x1000"}) {
            std::printf("startup_%s_%s %.1f ms\n", column, name, s[name].median);
            std::printf("startup_%s_%s_spread %.1f ms\n", column, name, s[name].max - s[name].min);
        }
        const double floor = s["bare_window_with_text"].median;
        for (const char* layout : {"20x50", "1x1000"}) {
            const std::string replica = std::string("replica_") + layout;
            const Stats& dashboard = s[std::string("dashboard_") + layout];
            std::printf("startup_%s_%s %.1f ms\n", column, replica.c_str(), s[replica].median);
            std::printf("startup_%s_%s_spread %.1f ms\n", column, replica.c_str(),
                        s[replica].max - s[replica].min);
            std::printf("startup_%s_ratio_%s_to_replica %.2f x\n", column, layout,
                        dashboard.median / s[replica].median);
            std::printf("startup_%s_ratio_%s_to_bare_window_with_text %.2f x\n", column, replica.c_str(),
                        s[replica].median / floor);
        }
        std::printf("startup_%s_ratio_20x50 %.2f x (goal <= 1.3)\n", column,
                    s["dashboard_20x50"].median / floor);
        std::printf("startup_%s_ratio_1x1000 %.2f x (goal <= 1.3)\n", column,
                    s["dashboard_1x1000"].median / floor);
        std::printf("startup_%s_ratio_20x50_to_bare_window %.2f x\n", column,
                    s["dashboard_20x50"].median / s["bare_window"].median);
        std::printf("probe_check_%s_paint_delay_200 %.1f ms (%s)\n", column,
                    s["check_paint_delay_200"].median - floor, expected);
        std::printf("probe_check_%s_text_after_200 %.1f ms (%s)\n", column,
                    s["check_text_after_200"].median - floor, expected);
        if (!baseline.isEmpty()) {
            std::printf("startup_%s_baseline_20x50 %.1f ms\n", column, s["baseline_20x50"].median);
            std::printf("startup_%s_ratio_20x50_to_baseline %.3f x\n", column,
                        s["dashboard_20x50"].median / s["baseline_20x50"].median);
        }
    };
    printColumn("screen", "expected about 200", screen);
    printColumn("offscreen", "a paint event sees neither: about 0", paint);

    const double bareRss = stats(peak["bare_window"]).median;
    const double tabsRss = stats(peak["dashboard_20x50"]).median;
    std::printf("peak_rss_bare_window %.1f MB\n", bareRss);
    std::printf("peak_rss_bare_window_with_text %.1f MB\n", stats(peak["bare_window_with_text"]).median);
    std::printf("peak_rss_dashboard_20x50 %.1f MB\n", tabsRss);
    std::printf("peak_rss_dashboard_1x1000 %.1f MB\n", stats(peak["dashboard_1x1000"]).median);
    std::printf("peak_rss_ratio %.2f x (goal <= 2)\n", tabsRss / bareRss);
    std::fflush(stdout);

    const Program& tabs = programs[2];
    bool idleSet = false;
    const bool idle = qEnvironmentVariableIntValue("BENCH_STARTUP_IDLE", &idleSet) != 0 || !idleSet;
    const auto printIdle = [](const char* column, const IdleRun& run) {
        std::printf("idle_cpu%s_20x50 %.2f percent (goal < 0.2)\n", column, run.settled.cpuPercent);
        std::printf("idle_wakeups%s_20x50 %.1f per_second (goal <= 4)\n", column,
                    run.settled.wakeupsPerSecond);
        std::printf("idle_cpu%s_20x50_soon_after_start %.2f percent\n", column,
                    run.soonAfterStart.cpuPercent);
        std::printf("idle_wakeups%s_20x50_soon_after_start %.1f per_second\n", column,
                    run.soonAfterStart.wakeupsPerSecond);
        std::fflush(stdout);
    };
    if (idle) {
        printIdle("", measureIdle(tabs, {{"QT_QPA_PLATFORM", benchOffscreenPlatform}}, nullptr));
        printIdle("_screen",
                  measureIdle(tabs, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.display()}}, &watcher));
    }
    std::printf("startup_load_average_after %.2f load\n", loadAverage());

    // The probe must see a frame held back by 200 ms about 200 ms later; otherwise its numbers mean nothing.
    bool probeOk = true;
    for (const char* check : {"check_paint_delay_200", "check_text_after_200"}) {
        const double shift = stats(screen[check]).median - stats(screen["bare_window_with_text"]).median;
        if (shift < 170 || shift > 300) {
            std::fprintf(stderr, "probe check %s: the frame moved by %.1f ms instead of about 200 ms\n",
                         check, shift);
            probeOk = false;
        }
    }
    return probeOk ? 0 : 2;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
}
