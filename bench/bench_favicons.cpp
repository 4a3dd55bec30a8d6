// SPDX-License-Identifier: MIT
// A tab of 200 websites on 20 local hosts whose favicons come with a little latency: time from
// drawing the tab until every entry shows its favicon, and the most downloads the servers saw at
// once; beside it a plain Qt fetcher (page, then icon, all at once under Qt's per-host limit).
#include "app/favicon_loader.h"
#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "bench_app.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <memory>
#include <vector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kSites = 200;
constexpr int kHosts = 20;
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
    // One server per port: Qt counts its connections per host and port.
    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<int> ports;
    std::vector<std::thread> serving;
    for (int h = 0; h < kHosts; ++h) {
        auto server = std::make_unique<httplib::Server>();
        server->set_keep_alive_timeout(1);
        // Otherwise Nagle and delayed acknowledgements add 40 ms to every answer on a kept-alive connection.
        server->set_tcp_nodelay(true);
        server->Get(R"(/site/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
            concurrency.enter();
            std::this_thread::sleep_for(kLatency);
            response.set_content("<html><head><title>Seite</title><link rel=\"icon\" href=\"/icons/" +
                                     request.matches[1].str() + ".png\"></head><body></body></html>",
                                 "text/html");
            concurrency.leave();
        });
        server->Get(R"(/icons/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& response) {
            concurrency.enter();
            std::this_thread::sleep_for(kLatency);
            response.set_content(icon, "image/png");
            concurrency.leave();
        });
        const int port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            std::fprintf(stderr, "bench_favicons: kein freier Port\n");
            return 1;
        }
        ports.push_back(port);
        httplib::Server* raw = server.get();
        serving.emplace_back([raw] { raw->listen_after_bind(); });
        while (!raw->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        servers.push_back(std::move(server));
    }
    const auto siteUrl = [&](int i) {
        return QStringLiteral("http://127.0.0.1:%1/site/%2")
            .arg(ports[static_cast<size_t>(i % kHosts)])
            .arg(i);
    };

    qint64 elapsedMs = -1;
    qint64 lastArrivalMs = -1;
    int shown = 0;
    {
        BenchApp bench;
        DashboardApp& app = *bench.app;
        // Past the start-up pause of the downloads.
        QTest::qWait(400);
        Json entries = Json::array();
        for (int i = 0; i < kSites; ++i)
            entries.push_back({{"type", "website"},
                               {"name", "Seite " + std::to_string(i)},
                               {"path", siteUrl(i).toStdString()}});
        app.config_data["tabs"]["Start"] = entries;
        QElapsedTimer timer;
        QObject::connect(&app.favicons(), &FaviconLoader::iconReady, &app,
                         [&] { lastArrivalMs = timer.elapsed(); });
        timer.start();
        app.rebuild_all_tabs(QStringLiteral("Start"));
        while (timer.elapsed() < kGiveUpMs && (shown = entriesShowingFavicon(app)) < kSites)
            QTest::qWait(10);
        elapsedMs = timer.elapsed();
    }
    const int peak = concurrency.peak();

    // The plain fetcher: every page at once, then its icon, through one access manager.
    qint64 referenceMs = -1;
    {
        QNetworkAccessManager manager;
        int done = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSites; ++i) {
            QNetworkReply* page = manager.get(QNetworkRequest(QUrl(siteUrl(i))));
            QObject::connect(page, &QNetworkReply::finished, &manager, [&, page, i] {
                page->deleteLater();
                const QUrl iconUrl = QUrl(siteUrl(i)).resolved(QUrl(QStringLiteral("/icons/%1.png").arg(i)));
                QNetworkReply* reply = manager.get(QNetworkRequest(iconUrl));
                QObject::connect(reply, &QNetworkReply::finished, &manager, [&, reply] {
                    reply->deleteLater();
                    done += !QImage::fromData(reply->readAll()).isNull();
                });
            });
        }
        while (timer.elapsed() < kGiveUpMs && done < kSites)
            QTest::qWait(5);
        referenceMs = done == kSites ? timer.elapsed() : -1;
    }
    for (auto& server : servers)
        server->stop();
    for (std::thread& thread : serving)
        thread.join();

    if (shown != kSites) {
        std::fprintf(stderr, "bench_favicons: %d von %d Symbolen angezeigt\n", shown, kSites);
        return 1;
    }
    std::printf("favicons_200_all_shown %lld ms\n", static_cast<long long>(elapsedMs));
    // When the loader had the last icon; the rest is the tab's re-draw.
    std::printf("favicons_200_last_arrived %lld ms\n", static_cast<long long>(lastArrivalMs));
    std::printf("favicons_200_reference_plain_qt_fetcher %lld ms\n", static_cast<long long>(referenceMs));
    if (referenceMs > 0)
        std::printf("favicons_200_ratio %.2f x (goal <= 1.5)\n", double(elapsedMs) / double(referenceMs));
    std::printf("favicons_peak_downloads %d count\n", peak);
    return 0;
}
