// SPDX-License-Identifier: MIT
// The live information: how responsive the window stays while a live run waits on a slow service,
// and what the status page and NOTAM rules cost on large answers.
#include "app/live_info.h"
#include "bench_app.h"
#include "core/notam_rules.h"
#include "core/service_addresses.h"
#include "core/service_status_rules.h"
#include "local_server.h"
#include "tick_gap.h"

#include <QElapsedTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

template <typename F> double medianMs(int runs, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The largest gap between ticks of a 5 ms timer while a live run waits 3 s for the IP location.
void liveRunResponsiveness() {
    httplib::Server server;
    server.Get("/json/", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        response.set_content(R"({"city": "Frankfurt am Main", "region": "Hesse", "country_name": "Germany",
                                 "latitude": 50.1155, "longitude": 8.6842})",
                             "application/json");
    });
    server.Get("/v1/forecast", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"current": {"temperature_2m": 11.4, "relative_humidity_2m": 62,
                                 "weather_code": 3, "wind_speed_10m": 14.8}})",
                             "application/json");
    });
    server.Get("/json/planetary_k_index_1m.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"([{"time_tag": "2026-03-10T21:05:00", "kp_index": 4}])", "application/json");
    });
    std::thread serving;
    const ServiceAddresses addresses = allServicesAt(listenOnLoopback(server, serving));
    BenchApp bench(addresses);
    LiveInfo& live = bench.app->liveInfo();

    TickGap gap;
    // The run of the start is under way; the ticks are counted until its Kp text arrives.
    QApplication::processEvents();
    gap.start();
    QElapsedTimer deadline;
    deadline.start();
    while (!live.kp_var().get().contains(QStringLiteral("KP-Index: ")) && deadline.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    gap.stop();
    std::printf("live_run_largest_tick_gap %.1f ms\n", gap.largestMs());
    std::printf("live_run_duration %.0f ms\n", double(deadline.elapsed()));
    server.stop();
    serving.join();
}

void statusPages() {
    const QByteArray filler =
        QByteArray("<div class=\"component\">Some other service text</div>\n").repeated(100000);
    const QByteArray page = filler.left(5 * 1024 * 1024);
    const QByteArray nearEnd = page + "<span>EU-Central2</span><span>Operational</span>";
    std::printf("aruba_status_5mib_name_near_end %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(nearEnd); }));
    std::printf("aruba_status_5mib_name_nowhere %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(page); }));
    std::printf("nfon_status_5mib %.2f ms\n", medianMs(7, [&] { nfonStatusFromPage(page); }));
    // Linear: a page twice as long takes about twice as long.
    const QByteArray twice = page + page;
    std::printf("aruba_status_10mib_name_nowhere %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(twice); }));
}

void notamItems() {
    Json features = Json::array();
    for (int i = 0; i < 100000; ++i) {
        const double lat = 52.0 + (i % 1000) * 0.001;
        const double lon = 13.0 + (i / 1000) * 0.01;
        features.push_back({{"type", "Feature"},
                            {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}},
                            {"properties", {{"radius_km", i % 7}}}});
    }
    const Json answer = {{"type", "FeatureCollection"}, {"features", features}};
    int hits = 0;
    const double ms = medianMs(5, [&] {
        hits = 0;
        for (const Json& item : extract_notam_items(answer))
            hits += notam_item_hits_radius(item, 52.52, 13.405) ? 1 : 0;
    });
    std::printf("notam_100k_items_extract_and_hit_tests %.1f ms\n", ms);
    std::fprintf(stderr, "hits: %d\n", hits);
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication app(argc, argv);
    statusPages();
    notamItems();
    liveRunResponsiveness();
    return 0;
}
