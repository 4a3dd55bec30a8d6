// SPDX-License-Identifier: MIT
// Pictures from outside that claim far more memory than they hold: 20 websites whose favicon is a
// 50-byte PNG declaring 1.8 GB of text, the same picture as the NFON logo and as the header logo
// file. Reported: the largest gap between ticks of a 5 ms timer while all of them load, the growth
// of the peak memory over the window before they arrived, and how many pages are fetched again
// when the tab is drawn ten more times.
#include "app/favicon_loader.h"
#include "app/header_bar.h"
#include "app/link_pages.h"
#include "bench_app.h"
#include "core/service_addresses.h"
#include "local_server.h"
#include "tick_gap.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <httplib.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kSites = 20;
constexpr int kGiveUpMs = 30000;

const std::string kClaim =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hbjAAJXRFWHRDb21tZW50AHg=")
        .toStdString();

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    httplib::Server server;
    std::atomic<int> pages{0};
    std::atomic<int> icons{0};
    server.Get(R"(/site/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
        ++pages;
        response.set_content("<html><head><link rel=\"icon\" href=\"/icon/" + request.matches[1].str() +
                                 ".png\"></head></html>",
                             "text/html");
    });
    const auto claim = [&](const httplib::Request&, httplib::Response& response) {
        ++icons;
        response.set_content(kClaim, "image/png");
    };
    server.Get(R"(/icon/(\d+)\.png)", claim);
    server.Get("/favicon.ico", claim);
    std::thread serving;
    const QUrl local = listenOnLoopback(server, serving);
    const ServiceAddresses addresses = allServicesAt(local);
    BenchApp bench(addresses);
    DashboardApp& app = *bench.app;
    const QString logoPath = bench.data.filePath(QStringLiteral("logo.png"));
    {
        QFile logo(logoPath);
        if (!logo.open(QIODevice::WriteOnly) ||
            logo.write(kClaim.data(), qint64(kClaim.size())) != qint64(kClaim.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(logoPath));
            return 1;
        }
    }
    const double before = peakMb();

    int failed = 0;
    QObject::connect(&app.favicons(), &FaviconLoader::iconFailed, &app, [&] { ++failed; });
    TickGap gap;
    gap.start();

    Json entries = Json::array();
    for (int i = 0; i < kSites; ++i)
        entries.push_back({{"type", "website"},
                           {"name", "Seite " + std::to_string(i)},
                           {"path", (local.toString() + QStringLiteral("/site/%1").arg(i)).toStdString()}});
    app.config().replaceEntries(QStringLiteral("Start"), entries);
    app.config().setLogoPath(logoPath); // the header loads it
    app.linkPages().refresh_link_tab(QStringLiteral("Start"));

    // Done when every favicon failed, the NFON logo was fetched and no picture is being decoded.
    QElapsedTimer deadline;
    deadline.start();
    while ((failed < kSites || icons < 2 * kSites + 1 ||
            QThreadPool::globalInstance()->activeThreadCount() > 0) &&
           deadline.elapsed() < kGiveUpMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    gap.stop();
    const double largestGapMs = gap.largestMs();
    const bool finished = failed >= kSites;
    const double grown = peakMb() - before;

    const int pagesBefore = pages;
    for (int i = 0; i < 10; ++i) {
        app.linkPages().refresh_link_tab(QStringLiteral("Start"));
        QApplication::processEvents();
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    std::printf("hostile_images_largest_tick_gap %.1f ms (goal < 30)\n", largestGapMs);
    std::printf("hostile_images_peak_memory_growth %.1f MB (goal < 64)\n", grown);
    std::printf("hostile_images_load_time %.0f ms\n", double(deadline.elapsed()));
    std::printf("hostile_favicon_pages_fetched_again %d count (10 redraws)\n", pages - pagesBefore);
    server.stop();
    serving.join();
    if (!finished) {
        std::fprintf(stderr, "only %d of %d favicons ended\n", failed, kSites);
        return 1;
    }
    return 0;
}
