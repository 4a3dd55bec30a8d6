// SPDX-License-Identifier: MIT
// The live information: how responsive the window stays while a live run waits on a slow service,
// and what the status page and NOTAM rules cost on the largest answers the HTTP client accepts
// (its 4 MiB cap), and how soon a larger answer is refused.
#include "app/live_info.h"
#include "bench_app.h"
#include "core/http_client.h"
#include "core/notam_rules.h"
#include "core/service_addresses.h"
#include "core/service_status_rules.h"
#include "local_server.h"
#include "tick_gap.h"

#include <QElapsedTimer>
#include <QEventLoop>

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

// The cap every status and NOTAM request has.
const qint64 kAnswerCap = HttpRequest().maxBodyBytes;

void statusPages() {
    const QByteArray tail = "<span>EU-Central2</span><span>Operational</span>";
    const QByteArray filler =
        QByteArray("<div class=\"component\">Some other service text</div>\n").repeated(int(kAnswerCap / 40));
    const QByteArray page = filler.left(kAnswerCap);
    const QByteArray nearEnd = filler.left(kAnswerCap - tail.size()) + tail;
    std::printf("aruba_status_4mib_name_near_end %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(nearEnd); }));
    std::printf("aruba_status_4mib_name_nowhere %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(page); }));
    std::printf("nfon_status_4mib %.2f ms\n", medianMs(7, [&] { nfonStatusFromPage(page); }));
    // Linear: a page half as long takes about half as long.
    const QByteArray half = page.left(page.size() / 2);
    std::printf("aruba_status_2mib_name_nowhere %.2f ms\n",
                medianMs(7, [&] { arubaEu2StatusFromPage(half); }));
}

Json notamFeature(int i) {
    const double lat = 52.0 + (i % 1000) * 0.001;
    const double lon = 13.0 + (i / 1000) * 0.01;
    return {{"type", "Feature"},
            {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}},
            {"properties", {{"radius_km", i % 7}}}};
}

// As many items as fit into the answer cap, the answer as the program gets it: parsed, then its
// items extracted and tested against the radius.
QByteArray largestNotamAnswer(int& items) {
    Json features = Json::array();
    qint64 size = 60;
    for (items = 0;; ++items) {
        Json feature = notamFeature(items);
        const qint64 more = qint64(feature.dump().size()) + 1;
        if (size + more > kAnswerCap)
            break;
        size += more;
        features.push_back(std::move(feature));
    }
    const Json answer = {{"type", "FeatureCollection"}, {"features", features}};
    return QByteArray::fromStdString(answer.dump());
}

void notamItems() {
    int count = 0;
    const QByteArray body = largestNotamAnswer(count);
    if (body.size() > kAnswerCap) {
        std::fprintf(stderr, "NOTAM answer of %lld bytes is over the cap\n", qlonglong(body.size()));
        std::exit(1);
    }
    int hits = 0;
    const double ms = medianMs(5, [&] {
        hits = 0;
        const Json answer = Json::parse(body.constData(), body.constData() + body.size());
        for (const Json& item : extract_notam_items(answer))
            hits += notam_item_hits_radius(item, 52.52, 13.405) ? 1 : 0;
    });
    std::printf("notam_4mib_answer_items %d items\n", count);
    std::printf("notam_4mib_parse_extract_and_hit_tests %.1f ms\n", ms);
    std::fprintf(stderr, "hits: %d\n", hits);
}

// An answer over the cap (a 5 MiB status page, a 14.5 MB NOTAM answer) is refused as it arrives:
// the time from the request to the failure, which the program shows as "Verbindungsfehler".
void refusedAnswers() {
    // Bytes that do not compress: the test server would otherwise send them gzipped, and the
    // client sees the unpacked size only as it reads.
    const auto noise = [](std::size_t size) {
        std::string bytes(size, ' ');
        quint32 state = 7;
        for (char& c : bytes) {
            state = state * 1664525u + 1013904223u;
            c = char('a' + (state >> 24) % 26);
        }
        return bytes;
    };
    const std::string page = noise(5 * 1024 * 1024);
    const std::string notam = noise(14500000);
    httplib::Server server;
    server.Get("/page",
               [&](const httplib::Request&, httplib::Response& r) { r.set_content(page, "text/html"); });
    server.Get("/notam", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(notam, "application/json");
    });
    std::thread serving;
    const QUrl base = listenOnLoopback(server, serving);
    HttpClient http;
    for (const auto& [path, name] :
         {std::pair{"/page", "status_page_5mib"}, std::pair{"/notam", "notam_14mb"}}) {
        QEventLoop loop;
        HttpResult answer;
        QElapsedTimer timer;
        timer.start();
        http.get(httpRequest(QUrl(base.toString() + QLatin1String(path)), 15000), &loop,
                 [&](const HttpResult& result) {
                     answer = result;
                     loop.quit();
                 });
        loop.exec();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!answer.ok())
            std::printf("%s_refused_after %.1f ms\n", name, ms);
        else // not refused: what came through, for the report
            std::printf("%s_not_refused_body %lld bytes\n", name, qlonglong(answer.body.size()));
        std::fprintf(stderr, "%s: status %d, %lld bytes, error \"%s\"\n", name, answer.status,
                     qlonglong(answer.body.size()), qPrintable(answer.error));
    }
    server.stop();
    serving.join();
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication app(argc, argv);
    statusPages();
    notamItems();
    refusedAnswers();
    liveRunResponsiveness();
    return 0;
}
