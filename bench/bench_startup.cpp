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
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double ms;
    long peakKb;
};

Run runOnce(const char* binary, const QByteArray& home, bool withText = false) {
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.constData(), 1);
        unsetenv("LOCALAPPDATA");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("DASHBOARD_EXIT_AFTER_FIRST_FRAME", "1", 1);
        if (withText)
            setenv("BARE_WINDOW_TEXT", "1", 1);
        freopen("/dev/null", "w", stdout);
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {timer.nsecsElapsed() / 1e6, usage.ru_maxrss};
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
                entries.push_back({{"type", "website"}, {"name", "Seite " + std::to_string(e)},
                                   {"path", "https://example" + std::to_string(e) + ".invalid/"}});
            else
                entries.push_back({{"type", "file"}, {"name", "Bericht " + std::to_string(e)},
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
    return 0;
}
