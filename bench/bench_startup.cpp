// SPDX-License-Identifier: MIT
// Start-up to the first shown frame of the dashboard (20 tabs x 50 entries) against a bare Qt window,
// measured in the same run, with peak memory of each.
#include "core/json.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double ms;
    long peakKb;
};

// Time from starting the process to its first painted frame (the child prints the monotonic time
// of that paint), and the peak memory of the whole run.
Run runOnce(const char* binary, const QByteArray& home, bool withText = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {0, 0};
    const long long startedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    QElapsedTimer precise;
    precise.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.constData(), 1);
        unsetenv("LOCALAPPDATA");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1", 1);
        if (withText)
            setenv("BARE_WINDOW_TEXT", "1", 1);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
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
        return {precise.nsecsElapsed() / 1e6, usage.ru_maxrss};
    const long long frameMs = std::atoll(output.c_str() + at + 12);
    return {static_cast<double>(frameMs - startedMs), usage.ru_maxrss};
}

Run median(const char* binary, const QByteArray& home, int runs, bool withText = false) {
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i)
        results.push_back(runOnce(binary, home, withText));
    std::sort(results.begin(), results.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    return results[results.size() / 2];
}

void writeConfig(const QString& home) {
    Json config = {{"tabs", Json::object()}, {"webcams", Json::array()}, {"vpn_profiles", Json::array()}};
    for (int t = 0; t < 20; ++t) {
        Json entries = Json::array();
        for (int e = 0; e < 50; ++e) {
            if (e % 2 == 0)
                entries.push_back({{"type", "website"},
                                   {"name", "Seite " + std::to_string(e)},
                                   {"path", "https://example" + std::to_string(e) + ".invalid/"}});
            else
                entries.push_back({{"type", "file"},
                                   {"name", "Bericht " + std::to_string(e)},
                                   {"path", "/srv/akten/Bericht " + std::to_string(e) + ".pdf"}});
        }
        config["tabs"]["Reiter " + std::to_string(t)] = entries;
    }
    config["settings"] = {{"dashboard_name_v21_migrated", true}};
    QDir().mkpath(home + "/Orvantis/Dashboard");
    QFile file(home + "/Orvantis/Dashboard/dashboard_config.json");
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(config.dump(4)));
}

} // namespace

// CPU used by a running dashboard that sits idle (clock and drop poll only), in percent of one core.
double idleCpuPercent(const QByteArray& home) {
    std::fflush(stdout); // or the child would print our buffered lines once more
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.constData(), 1);
        unsetenv("LOCALAPPDATA");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        unsetenv("DASHBOARD_EXIT_AFTER_FIRST_FRAME");
        freopen("/dev/null", "w", stdout);
        execl(DASHBOARD_BINARY, DASHBOARD_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto cpuTicks = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0LL;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.size() > 15 ? fields[13].toLongLong() + fields[14].toLongLong() : 0LL;
    };
    sleep(3); // start-up and the first timers
    const long long before = cpuTicks();
    const int seconds = 10;
    sleep(seconds);
    const long long after = cpuTicks();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

int main() {
    QTemporaryDir home;
    writeConfig(home.path());
    const QByteArray homePath = home.path().toLocal8Bit();
    runOnce(BARE_WINDOW_BINARY, homePath); // warm the caches
    runOnce(DASHBOARD_BINARY, homePath);
    const Run bare = median(BARE_WINDOW_BINARY, homePath, 7);
    const Run bareText = median(BARE_WINDOW_BINARY, homePath, 7, true);
    const Run dashboard = median(DASHBOARD_BINARY, homePath, 7);
    std::printf("startup_bare_window %.1f ms\n", bare.ms);
    std::printf("startup_bare_window_with_text %.1f ms\n", bareText.ms);
    std::printf("startup_dashboard_20x50 %.1f ms\n", dashboard.ms);
    std::printf("startup_ratio %.2f x\n", dashboard.ms / bare.ms);
    std::printf("startup_ratio_to_window_with_text %.2f x\n", dashboard.ms / bareText.ms);
    std::printf("peak_rss_bare_window %.1f MB\n", bare.peakKb / 1024.0);
    std::printf("peak_rss_dashboard_20x50 %.1f MB\n", dashboard.peakKb / 1024.0);
    std::printf("peak_rss_ratio %.2f x\n", static_cast<double>(dashboard.peakKb) / bare.peakKb);
    std::printf("idle_cpu_20x50 %.2f percent\n", idleCpuPercent(homePath));
    return 0;
}
