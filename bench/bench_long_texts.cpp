// SPDX-License-Identifier: MIT
// A text of 100 MB in one place of the configuration at a time (as a backup import may bring it):
// the largest gap between ticks of a 5 ms timer while the window is drawn again and again, and
// the time from the start to the first frame. Every outside service points at a closed port.
// BENCH_LONG_TEXTS_PLACES, a comma-separated list of place names, runs only those.
#include "bench_app.h"
#include "core/service_addresses.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int BIG_LENGTH = 100 * 1000 * 1000;

struct Place {
    const char* name;
    const char* config; // %1 stands for the long text
    bool hoverEntry;    // asks for the entry's tooltip on every tick
};

const Place PLACES[] = {
    {"entry_name", R"({"tabs": {"Start": [{"type": "website", "name": "%1", "path": "https://a.invalid"}]},
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})",
     false},
    {"entry_path", R"({"tabs": {"Start": [{"type": "website", "name": "A", "path": "https://a.invalid/%1"}]},
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})",
     false},
    {"entry_path_tooltip",
     R"({"tabs": {"Start": [{"type": "website", "name": "A", "path": "https://a.invalid/%1"}]},
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})",
     true},
    {"entry_name_tiles",
     R"({"tabs": {"Start": [{"type": "website", "name": "%1", "path": "https://a.invalid"}]},
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start",
       "tab_view_modes": {"Start": "Große Symbole"}}})",
     false},
    {"tab_name", R"({"tabs": {"Start": [], "%1": []},
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "Start"}})",
     false},
    {"dashboard_name", R"({"tabs": {"Start": []},
       "settings": {"dashboard_name_v21_migrated": true, "dashboard_name": "%1"}})",
     false},
    {"webcam_name", R"({"tabs": {"Start": []}, "webcams": [{"name": "%1", "url": "https://cam.invalid"}],
       "settings": {"dashboard_name_v21_migrated": true, "last_active_tab": "📷 Webcams"}})",
     false},
    {"place_name", R"({"tabs": {"Start": []},
       "settings": {"dashboard_name_v21_migrated": true, "manual_location":
       {"city": "%1", "region": "R", "country": "L", "lat": 50.0, "lon": 8.0}}})",
     false},
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", benchOffscreenPlatform);
    QApplication application(argc, argv);
    const QByteArray big(BIG_LENGTH, 'x');
    ServiceAddresses addresses;
    for (const Service service : ServiceAddresses::allServices())
        addresses.setBase(service, QUrl(QStringLiteral("http://127.0.0.1:9")));

    const QStringList only = qEnvironmentVariable("BENCH_LONG_TEXTS_PLACES").split(u',', Qt::SkipEmptyParts);
    for (const Place& place : PLACES) {
        if (!only.isEmpty() && !only.contains(QLatin1String(place.name)))
            continue;
        QByteArray config(place.config);
        config.replace("%1", big);
        QElapsedTimer started;
        started.start();
        BenchApp bench(addresses, config);
        const double startMs = started.nsecsElapsed() / 1e6;
        QWidget* root = bench.app->rootWidget();

        QElapsedTimer sinceTick;
        qint64 largestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            largestGap = std::max(largestGap, sinceTick.nsecsElapsed());
            root->repaint();
            if (place.hoverEntry) {
                if (QWidget* viewport = root->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"))) {
                    const QPoint at(40, 12);
                    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
                    QApplication::sendEvent(viewport, &help);
                }
            }
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start(5);
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 1500)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ticker.stop();
        std::printf("%s_largest_tick_gap %.1f ms\n", place.name, largestGap / 1e6);
        std::printf("%s_start %.0f ms\n", place.name, startMs);
        std::fflush(stdout);
    }
    return 0;
}
