// SPDX-License-Identifier: MIT
// A tab of 200 websites whose favicons come from a local server with a little latency: time from
// drawing the tab until every entry shows its favicon, and the most downloads the server saw at once.
#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "app/favicon_loader.h"
#include "app/link_page.h"
#include "bench_app.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kSites = 200;
constexpr auto kLatency = std::chrono::milliseconds(20);
constexpr int kGiveUpMs = 120000;
const QColor kIconColour(35, 125, 185);

std::string smallPng() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(kIconColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Counts the requests being answered at the same moment.
class Concurrency {
public:
    void enter() {
        const int now = ++m_running;
        int peak = m_peak;
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
    }
    void leave() { --m_running; }
    int peak() const { return m_peak; }

private:
    std::atomic<int> m_running{0};
    std::atomic<int> m_peak{0};
};

} // namespace

// How many entries of the tab show the served icon.
int entriesShowingFavicon(DashboardApp& app) {
    int shown = 0;
    if (LinkTabPage* page = app.linkPage(QStringLiteral("Start"))) {
        const LinkEntryModel& model = *page->entries_model;
        for (int row = 0; row < model.count(); ++row) {
            const QImage icon = model.row(row).icon.toImage();
            shown += !icon.isNull() && icon.pixelColor(icon.width() / 2, icon.height() / 2) == kIconColour;
        }
    }
    return shown;
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    Concurrency concurrency;
    const std::string icon = smallPng();
    httplib::Server server;
    server.set_keep_alive_timeout(1);
    // Otherwise Nagle and delayed acknowledgements add 40 ms to every answer on a kept-alive connection.
    server.set_tcp_nodelay(true);
    server.Get(R"(/site/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
        concurrency.enter();
        std::this_thread::sleep_for(kLatency);
        response.set_content("<html><head><title>Seite</title><link rel=\"icon\" href=\"/icons/" +
                                 request.matches[1].str() + ".png\"></head><body></body></html>",
                             "text/html");
        concurrency.leave();
    });
    server.Get(R"(/icons/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& response) {
        concurrency.enter();
        std::this_thread::sleep_for(kLatency);
        response.set_content(icon, "image/png");
        concurrency.leave();
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "bench_favicons: kein freier Port\n");
        return 1;
    }
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    qint64 elapsedMs = -1;
    int shown = 0;
    {
        BenchApp bench;
        DashboardApp& app = *bench.app;
        // Past the start-up pause of the downloads.
        QTest::qWait(400);
        Json entries = Json::array();
        for (int i = 0; i < kSites; ++i)
            entries.push_back(
                {{"type", "website"},
                 {"name", "Seite " + std::to_string(i)},
                 {"path", QStringLiteral("http://127.0.0.1:%1/site/%2").arg(port).arg(i).toStdString()}});
        app.config_data["tabs"]["Start"] = entries;
        QElapsedTimer timer;
        timer.start();
        app.rebuild_all_tabs(QStringLiteral("Start"));
        while (timer.elapsed() < kGiveUpMs && (shown = entriesShowingFavicon(app)) < kSites)
            QTest::qWait(10);
        elapsedMs = timer.elapsed();
    }
    server.stop();
    serving.join();

    if (shown != kSites) {
        std::fprintf(stderr, "bench_favicons: %d von %d Symbolen angezeigt\n", shown, kSites);
        return 1;
    }
    std::printf("favicons_200_all_shown %lld ms\n", static_cast<long long>(elapsedMs));
    std::printf("favicons_peak_downloads %d count\n", concurrency.peak());
    return 0;
}
