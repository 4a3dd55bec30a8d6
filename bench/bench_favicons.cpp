// SPDX-License-Identifier: MIT
// Favicons of 200 websites from a local server with a little latency: time until every icon has
// arrived, and the most downloads the server saw at once.
#include "app/favicon_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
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

std::string smallPng() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(35, 125, 185));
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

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

    int arrived = 0;
    int failed = 0;
    qint64 elapsedMs = -1;
    {
        FaviconLoader loader;
        QElapsedTimer timer;
        QObject::connect(&loader, &FaviconLoader::iconReady, [&] {
            if (++arrived + failed == kSites)
                app.quit();
        });
        QObject::connect(&loader, &FaviconLoader::iconFailed, [&] {
            if (arrived + ++failed == kSites)
                app.quit();
        });
        QTimer::singleShot(kGiveUpMs, &app, &QCoreApplication::quit);

        timer.start();
        for (int i = 0; i < kSites; ++i)
            loader.request(QStringLiteral("http://127.0.0.1:%1/site/%2").arg(port).arg(i), 24);
        app.exec();
        elapsedMs = timer.elapsed();
        if (loader.peakInFlight() > FaviconLoader::MAX_PARALLEL_DOWNLOADS)
            std::fprintf(stderr, "bench_favicons: %d Downloads gleichzeitig\n", loader.peakInFlight());
    }
    server.stop();
    serving.join();

    if (arrived != kSites) {
        std::fprintf(stderr, "bench_favicons: %d von %d Symbolen angekommen, %d fehlgeschlagen\n", arrived,
                     kSites, failed);
        return 1;
    }
    std::printf("favicons_200_all_shown %lld ms\n", static_cast<long long>(elapsedMs));
    std::printf("favicons_peak_downloads %d count\n", concurrency.peak());
    return 0;
}
