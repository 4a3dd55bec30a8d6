// SPDX-License-Identifier: MIT
// A tab of 200 websites on 20 local hosts whose favicons come with a little latency: time from
// drawing the (already shown) tab until every entry shows its favicon, beside a plain Qt fetcher (page, then
// icon, all at once under Qt's per-host limit) on the same servers. The two take turns for several rounds,
// each with a connection pool of its own that starts cold; medians are compared.
#include "app/favicon_loader.h"
#include "app/link_entry_model.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "bench_app.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSites = 200;
constexpr int kHosts = 20;
constexpr int kRounds = 7;
constexpr auto kLatency = std::chrono::milliseconds(20);
constexpr int kGiveUpMs = 60000;
// The program's own start-up requests (live data, status lights, VPN search) are over by then.
constexpr int kSettleMs = 1500;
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
    int takePeak() { return m_peak.exchange(0); }

private:
    std::atomic<int> m_running{0};
    std::atomic<int> m_peak{0};
};

// One server per port: Qt counts its connections per host and port.
class Hosts {
public:
    bool start() {
        for (int h = 0; h < kHosts; ++h) {
            auto server = std::make_unique<httplib::Server>();
            server->set_keep_alive_timeout(1);
            // Otherwise Nagle and delayed acknowledgements add 40 ms to every answer on a kept-alive
            // connection.
            server->set_tcp_nodelay(true);
            server->Get(
                R"(/site/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
                    concurrency.enter();
                    std::this_thread::sleep_for(kLatency);
                    response.set_content("<html><head><title>Seite</title><link rel=\"icon\" href=\"/icons/" +
                                             request.matches[1].str() + ".png\"></head><body></body></html>",
                                         "text/html");
                    concurrency.leave();
                });
            server->Get(R"(/icons/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& response) {
                concurrency.enter();
                std::this_thread::sleep_for(kLatency);
                response.set_content(m_icon, "image/png");
                concurrency.leave();
            });
            const int port = server->bind_to_any_port("127.0.0.1");
            if (port <= 0)
                return false;
            m_ports.push_back(port);
            httplib::Server* raw = server.get();
            m_serving.emplace_back([raw] { raw->listen_after_bind(); });
            while (!raw->is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_servers.push_back(std::move(server));
        }
        return true;
    }

    ~Hosts() {
        for (auto& server : m_servers)
            server->stop();
        for (std::thread& thread : m_serving)
            thread.join();
    }

    QString siteUrl(int i) const {
        return QStringLiteral("http://127.0.0.1:%1/site/%2")
            .arg(m_ports[static_cast<size_t>(i % kHosts)])
            .arg(i);
    }

    Concurrency concurrency;

private:
    const std::string m_icon = smallPng();
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<int> m_ports;
    std::vector<std::thread> m_serving;
};

bool showsServedIcon(const LinkEntryModel& model, int row) {
    const QImage icon = model.row(row).icon.toImage();
    return !icon.isNull() && icon.pixelColor(icon.width() / 2, icon.height() / 2) == kIconColour;
}

// A port nothing listens on: the program's own outside requests fail at once instead of waiting
// for name look-ups while the favicons are timed.
QUrl closedPort() {
    // Bound and let go again, never listened on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

ServiceAddresses localDeadEnds(const QUrl& address) {
    ServiceAddresses addresses;
    for (const Service service : ServiceAddresses::allServices())
        addresses.setBase(service, address);
    return addresses;
}

// Runs the event loop until done holds, as the program's own loop runs: QTest::qWaitFor sleeps
// 10 ms between its passes, which every hop between threads (page, icon, decoding) waited out.
template <typename Done> bool runUntil(Done done, int timeoutMs) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

struct ProgramRun {
    qint64 allShownMs = -1;
    qint64 lastArrivedMs = -1;
    int shown = 0;
};

// The real window draws a tab of kSites websites; done when every row shows the served icon.
ProgramRun runProgram(const Hosts& hosts, const QUrl& deadEnd) {
    ProgramRun run;
    BenchApp bench(localDeadEnds(deadEnd));
    DashboardApp& app = *bench.app;
    // The tab exists and shows, still empty; timed is the drawing of its sites.
    app.config().replaceEntries(QStringLiteral("Start"), Json::array());
    app.tabs().rebuild_all_tabs(QStringLiteral("Start"));
    LinkTabPage* page = app.linkPages().linkPage(QStringLiteral("Start"));
    if (!page)
        return run;
    QTest::qWait(kSettleMs);
    Json entries = Json::array();
    for (int i = 0; i < kSites; ++i)
        entries.push_back({{"type", "website"},
                           {"name", "Seite " + std::to_string(i)},
                           {"path", hosts.siteUrl(i).toStdString()}});
    app.config().replaceEntries(QStringLiteral("Start"), entries);

    QElapsedTimer timer;
    QObject::connect(&app.favicons(), &FaviconLoader::iconReady, &app,
                     [&] { run.lastArrivedMs = timer.elapsed(); });
    timer.start();
    app.linkPages().refresh_link_tab(QStringLiteral("Start"));
    const LinkEntryModel& model = *page->entries_model;
    // Each change of the rows is looked at as it happens: only the rows it touched, or all of
    // them after a re-draw.
    std::vector<char> showing;
    const auto recount = [&] {
        showing.assign(static_cast<size_t>(model.count()), 0);
        for (int row = 0; row < model.count(); ++row)
            showing[static_cast<size_t>(row)] = showsServedIcon(model, row);
        run.shown = static_cast<int>(std::count(showing.begin(), showing.end(), 1));
    };
    recount();
    QObject::connect(&model, &QAbstractItemModel::modelReset, &app, recount);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &app,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int row = from.row(); row <= to.row() && row < model.count(); ++row) {
                             char& seen = showing[static_cast<size_t>(row)];
                             run.shown -= seen;
                             seen = showsServedIcon(model, row);
                             run.shown += seen;
                         }
                     });
    if (runUntil([&] { return run.shown == kSites; }, kGiveUpMs))
        run.allShownMs = timer.elapsed();
    return run;
}

// Every page at once, then its icon, through one access manager of its own.
qint64 runReference(const Hosts& hosts, const QUrl& deadEnd) {
    QNetworkAccessManager manager;
    // Like the program's, this manager has served a request before, but none to the sites.
    QNetworkReply* warmUp = manager.get(QNetworkRequest(deadEnd));
    if (!runUntil([warmUp] { return warmUp->isFinished(); }, kGiveUpMs))
        return -1;
    delete warmUp;

    int done = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSites; ++i) {
        QNetworkReply* page = manager.get(QNetworkRequest(QUrl(hosts.siteUrl(i))));
        QObject::connect(page, &QNetworkReply::finished, &manager, [&, page, i] {
            page->deleteLater();
            const QUrl iconUrl =
                QUrl(hosts.siteUrl(i)).resolved(QUrl(QStringLiteral("/icons/%1.png").arg(i)));
            QNetworkReply* reply = manager.get(QNetworkRequest(iconUrl));
            QObject::connect(reply, &QNetworkReply::finished, &manager, [&, reply] {
                reply->deleteLater();
                done += !QImage::fromData(reply->readAll()).isNull();
            });
        });
    }
    if (!runUntil([&] { return done == kSites; }, kGiveUpMs))
        return -1;
    return timer.elapsed();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printCase(const char* name, const std::vector<double>& values, const char* unit) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%s %.0f %s (median of %zu, %.0f-%.0f)\n", name, median(values), unit, values.size(), *low,
                *high);
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    Hosts hosts;
    if (!hosts.start()) {
        std::fprintf(stderr, "bench_favicons: kein freier Port\n");
        return 1;
    }
    const QUrl deadEnd = closedPort();

    std::vector<double> allShown, lastArrived, reference, ratios;
    int peak = 0;
    for (int round = 0; round < kRounds; ++round) {
        ProgramRun program;
        qint64 plain = -1;
        // Taking turns at going first, so neither side always meets a machine the other warmed up.
        if (round % 2 == 0) {
            program = runProgram(hosts, deadEnd);
            peak = std::max(peak, hosts.concurrency.takePeak());
            plain = runReference(hosts, deadEnd);
            hosts.concurrency.takePeak();
        } else {
            plain = runReference(hosts, deadEnd);
            hosts.concurrency.takePeak();
            program = runProgram(hosts, deadEnd);
            peak = std::max(peak, hosts.concurrency.takePeak());
        }
        if (program.shown != kSites || plain < 0) {
            std::fprintf(stderr, "bench_favicons: Runde %d: %d von %d Symbolen angezeigt, Vergleich %s\n",
                         round, program.shown, kSites, plain < 0 ? "unvollständig" : "vollständig");
            return 1;
        }
        std::fprintf(stderr,
                     "bench_favicons: Runde %d: angezeigt %lld ms, angekommen %lld ms, Vergleich %lld ms\n",
                     round, static_cast<long long>(program.allShownMs),
                     static_cast<long long>(program.lastArrivedMs), static_cast<long long>(plain));
        allShown.push_back(double(program.allShownMs));
        lastArrived.push_back(double(program.lastArrivedMs));
        reference.push_back(double(plain));
        ratios.push_back(double(program.allShownMs) / double(plain));
    }

    printCase("favicons_200_all_shown", allShown, "ms");
    // When the loader had the last icon; the rest is showing it.
    printCase("favicons_200_last_arrived", lastArrived, "ms");
    printCase("favicons_200_reference_plain_qt_fetcher", reference, "ms");
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("favicons_200_ratio %.2f x (median of medians; per round %.2f-%.2f; goal <= 1.5)\n",
                median(allShown) / median(reference), *low, *high);
    std::printf("favicons_peak_downloads %d count\n", peak);
    return 0;
}
