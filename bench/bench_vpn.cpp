// SPDX-License-Identifier: MIT
// VPN: the delay from OpenVPN's success line to the green footer on a real loopback tunnel, and the
// status detection over 200 profiles and 50 process command lines (fake Windows platform).
#include "app/dashboard_app.h"
#include "app/footer_bar.h"
#include "app/vpn_controller.h"
#include "bench_screen.h"
#include "core/clock.h"
#include "core/credential_store.h"
#include "core/http_client.h"
#include "support/fake_platform.h"
#include "support/openvpn_peer.h"
#include "support/stand_in_launcher.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Answers the credentials prompt and nothing else.
class BenchPrompts final : public Prompts {
public:
    // The message boxes do nothing and the questions below give a negative or empty answer, so no
    // dialog can block a run that has nobody to click.
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    // Goes to stderr, so that stdout carries only the measurement lines.
    void error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "VPN-Fehler: %s\n", text.toUtf8().constData());
    }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(QWidget*, const QString&, const QString&) override { return Answer::Cancel; }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QStringList&) override {
        return {};
    }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // The same name and password that benchSuccessLineToFooter hands to start_vpn.
    std::optional<Credentials> askCredentials(QWidget*, const QString&, const QString&) override {
        return Credentials{"anna", "Pass wort"};
    }
};

// Everything one DashboardApp needs, in an order that matters: members are destroyed in reverse,
// so app goes first, while the window and the service objects handed to it still exist, and the
// temporary folder goes last.
struct App {
    QTemporaryDir data;
    FakePlatform platform;
    BenchPrompts prompts;
    MemoryCredentialStore credentials;
    SystemClock clock;
    StandInLauncher processes;
    HttpClient http;
    QWidget window;
    std::unique_ptr<DashboardApp> app;

    // Writes the configuration before constructing the app. Callers fill in the platform (Windows
    // flag, environment, PowerShell answer) beforehand, since the app gets it here.
    void start(const QByteArray& config) {
        platform.home = data.filePath("home");
        const UserFolders folders = UserFolders::under(data.path());
        QDir().mkpath(folders.userDataDir);
        openvpn_peer::writeText(folders.configFile, config);
        AppServices services{platform,
                             prompts,
                             credentials,
                             clock,
                             processes,
                             http,
                             ServiceAddresses(),
                             folders,
                             data.filePath("legacy")};
        // Has to be set before the services are moved into the app; it keeps favicon fetching out
        // of the timings.
        services.fetchFavicons = false;
        app = std::make_unique<DashboardApp>(&window, std::move(services));
        window.show();
        // Works off the events that showing the window has queued, so that they don't fall into
        // the first timed run.
        QApplication::processEvents();
    }
};

// Takes a copy because it sorts. Seven runs give index 3, the true middle; an even count gives the
// upper of the two middle values, so four give index 2. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock time since the epoch, because it is compared with the shell's date +%s%N in another
// process; a monotonic clock would have a different zero. At today's values of about 1.7e18 a
// double steps by 256 ns, far below the 0.01 ms that is printed.
double nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Builds the logs, the configuration and the process list in one loop, so that entry i means the
// same profile in all three, then times seven refreshes of the same unchanged state.
void benchDetection() {
    App bench;
    bench.platform.windows = true;
    bench.platform.env.insert("USERPROFILE", bench.data.filePath("user"));
    QDir().mkpath(bench.data.filePath("user/OpenVPN/log"));
    QByteArray config = "{\"vpn_profiles\": [";
    QByteArray processes;
    for (int i = 0; i < 200; ++i) {
        // The separator precedes every entry but the first, as JSON allows no trailing comma.
        // Backslashes are escaped twice: four in this source are two in the JSON and one in the
        // parsed path, C:\VPN\Standort-0.ovpn.
        config += (i ? ", " : "") + QByteArray("{\"name\": \"Standort ") + QByteArray::number(i) +
                  "\", \"path\": \"C:\\\\VPN\\\\Standort-" + QByteArray::number(i) + ".ovpn\"}";
        QByteArray log;
        // Filler ahead of the lines that tell the state, so that each log has some length to read
        // through.
        for (int line = 0; line < 200; ++line)
            log += "Mon Jan 1 12:00:00 2026 TLS: soft reset sec=3600 bytes=12345/-1 pkts=678/0\n";
        // Profiles 0, 3, 6 up to 198 end with an exit after the success line: 67 logs of a closed
        // tunnel against 133 of an open one.
        log += i % 3 ? "Initialization Sequence Completed\n"
                     : "Initialization Sequence Completed\nprocess exiting\n";
        openvpn_peer::writeText(
            bench.data.filePath("user/OpenVPN/log/Standort-" + QString::number(i) + ".log"), log);
        // Every fourth profile also has a process, 50 in all. For multiples of 12 (17 profiles)
        // the process list says running while the log ends with an exit, so the two sources
        // disagree there.
        if (i % 4 == 0)
            processes += "\"C:\\Program Files\\OpenVPN\\bin\\openvpn.exe\" --config \"C:\\VPN\\Standort-" +
                         QByteArray::number(i) + ".ovpn\" --service openvpn_abc 0\r\n";
    }
    config += "], \"settings\": {\"dashboard_name_v21_migrated\": true}}";
    bench.platform.powerShell = PowerShellOutput{processes, {}};
    bench.start(config);
    VpnController& vpn = bench.app->vpn();
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        // The refresh reports through a callback, so a local event loop waits for it. The callback
        // has to come after exec() has begun, because a quit() before that has no effect.
        vpn.refresh_vpn_status_from_system([&] { loop.quit(); });
        loop.exec();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("vpn_detection_200_profiles_50_processes %.1f ms\n", median(runs));
    // A plausibility check beside the timing: a count of zero would show that the refresh had
    // found nothing.
    std::fprintf(stderr, "active after detection: %lld\n",
                 static_cast<long long>(vpn.activeProfiles().size()));
}

// Measures from the moment the wrapper script reads the success line to the moment the controller
// signals green. It needs the peer server that main starts.
void benchSuccessLineToFooter(const openvpn_peer::Material& material) {
    App bench;
    // Adds the system administration folders, which a normal user's PATH may lack, to the PATH the
    // app sees.
    bench.platform.env.insert("PATH", qEnvironmentVariable("PATH") + ":/usr/sbin:/sbin");
    const QString folder = bench.data.filePath("profile");
    const QString profile = material.writeAuthProfile(folder, "loop.ovpn");
    const QString stampFile = bench.data.filePath("stamp");
    // Stamps each line of OpenVPN's output as it passes; the success line's stamp goes to a file.
    const QString wrapper = bench.data.filePath("openvpn-stamped");
    // The time is taken before the line is passed on, so the app can't react earlier than the
    // stamp. IFS= and -r hand each line on with its blanks and backslashes intact.
    openvpn_peer::writeText(wrapper,
                            "#!/bin/sh\n" + openvpn_peer::openvpnProgram().toUtf8() +
                                " \"$@\" | while IFS= read -r l; do t=$(date +%s%N); printf '%s\\n' \"$l\"; "
                                "case \"$l\" in *\"Initialization Sequence Completed\"*) echo \"$t\" > " +
                                stampFile.toUtf8() + ";; esac; done\n",
                            true);
    // Points the app at the wrapper instead of the real program, which puts the stamping between
    // OpenVPN and the app.
    bench.start("{\"vpn_profiles\": [], \"settings\": {\"openvpn_path\": \"" + wrapper.toUtf8() +
                "\", \"dashboard_name_v21_migrated\": true}}");
    VpnController& vpn = bench.app->vpn();
    QLabel* footer = bench.app->footer().vpn_footer_label();
    std::vector<double> delays;
    for (int run = 0; run < 5; ++run) {
        // A stamp left from the run before would end the wait below at once and give a delay that
        // is too long by a whole run.
        QFile::remove(stampFile);
        double greenAt = 0;
        QMetaObject::Connection watch =
            QObject::connect(&vpn, &VpnController::vpnStatusColourChanged, footer, [&](const QColor& colour) {
                if (colour == QColor("#16A34A"))
                    greenAt = nowNs();
            });
        QEventLoop loop;
        // Ends a run that hangs after 20 seconds; greenAt then stays 0 unless green was seen, and
        // such a run adds no delay. With the loop as context, the timer can't fire once the loop
        // is gone.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        vpn.start_vpn(
            {"Loop", profile, {}}, [&](const VpnProfile&) { loop.quit(); },
            [&](const QString& text) {
                std::fprintf(stderr, "failed: %s\n", text.toUtf8().constData());
                loop.quit();
            },
            QString("anna"), QString("Pass wort"));
        loop.exec();
        // The lambda holds a reference to this run's greenAt, so it must be gone before the
        // variable is, and before stop_vpn changes the colour again.
        QObject::disconnect(watch);
        // The wrapper writes the stamp file right after passing the line on.
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(stampFile) && wait.elapsed() < 2000)
            QThread::msleep(5);
        QFile stamp(stampFile);
        // Both times are nanoseconds since the epoch: a stamp of 1000000000 and green at
        // 1003500000 give 3.5 ms. Runs that failed or left no stamp are dropped, not counted as
        // zero.
        if (greenAt > 0 && stamp.open(QIODevice::ReadOnly))
            delays.push_back((greenAt - stamp.readAll().trimmed().toDouble()) / 1e6);
        // Waits until the tunnel is reported down, so that the next run starts from a stopped
        // state.
        QEventLoop stopped;
        vpn.stop_vpn([&] { stopped.quit(); });
        stopped.exec();
    }
    // Also guards median, which can't take an empty list.
    if (delays.empty()) {
        std::fprintf(stderr, "no tunnel came up\n");
        return;
    }
    std::printf("vpn_success_line_to_green_footer %.2f ms\n", median(delays));
}

} // namespace

int main(int argc, char** argv) {
    // The private network is entered only if no reason speaks against it, since && stops at the
    // first false.
    const bool tunnel = openvpn_peer::unavailableReason().isEmpty() && openvpn_peer::enterPrivateNetwork();
    // Comes before QApplication, because Qt chooses its platform plugin while constructing it.
    useBenchScreen();
    QApplication application(argc, argv);
    benchDetection();
    if (!tunnel) {
        std::fprintf(stderr, "loopback tunnel skipped: %s\n", qPrintable(openvpn_peer::unavailableReason()));
        return 0;
    }
    openvpn_peer::Material material;
    const QString made = material.create();
    openvpn_peer::Server server;
    // A failure to create the material skips the server and passes its text on, so the one check
    // below reports both kinds of error.
    const QString started =
        made.isEmpty() ? server.start(material, "auth-server.conf", "Initialization Sequence Completed")
                       : made;
    if (!started.isEmpty()) {
        std::fprintf(stderr, "peer: %s\n", qPrintable(started));
        // Still a success: the detection figure has already been printed, and only the tunnel part
        // is left out.
        return 0;
    }
    benchSuccessLineToFooter(material);
    return 0;
}
