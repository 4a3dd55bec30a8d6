// SPDX-License-Identifier: MIT
#pragma once

#include "core/http_client.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Downloads website favicons on the event loop and keeps them for the run of the program.
// A download is keyed by (normalised address, size): the page is read for its icon link, then the
// link and "/favicon.ico" on the origin are tried in that order; the picture is decoded on a worker.
// A key is downloaded at most once at a time, successes are cached for good, and an address that
// failed is not tried again in this run (at any size): tabs are drawn often.
// Up to MAX_PARALLEL_DOWNLOADS run at once; the rest wait in order of request. Every request goes through
// the program's one HttpClient, which also cuts off what is still running when the loader goes.
class FaviconLoader : public QObject {
    Q_OBJECT

public:
    // Qt opens at most 6 connections to one host, which is what protects each site; this cap only
    // keeps a tab of thousands of sites from opening thousands of connections at once. A tab of a
    // few hundred sites all starts at once, as a browser would.
    static constexpr int MAX_PARALLEL_DOWNLOADS = 256;
    static constexpr int DEFAULT_TIMEOUT_MS = 8000;
    static constexpr int MAX_REDIRECTS = 5;

    using FaviconKey = std::pair<QString, int>;

    explicit FaviconLoader(HttpClient& http, QObject* parent = nullptr);
    ~FaviconLoader() override;

    // Starts (or queues) the download of the favicon of address at size × size px. Returns false
    // without doing anything when the key is cached or already loading, the address failed
    // before, or it is empty or longer than any real one (MAX_ADDRESS_LENGTH).
    // tabName is handed back with iconReady so the caller knows which tab to redraw.
    bool request(const QString& address, int size, const QString& tabName = {});

    // The finished icon, already shrunk to fit size × size; nullopt until it has arrived.
    std::optional<QImage> cached(const QString& address, int size) const;
    bool isLoading(const QString& address, int size) const;

    int inFlight() const { return static_cast<int>(m_active.size()); }
    // Queues requests without starting them for the given time (the program's first frame
    // should not wait for the network stack to start up).
    void holdFor(int ms);

    int peakInFlight() const { return m_peakInFlight; }
    int queued() const { return static_cast<int>(m_queue.size()); }

    // Per request, as the time without a byte; an endless trickle is cut off at twice this.
    void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }

signals:
    // address is the normalised form under which cached() finds the icon.
    void iconReady(const QString& address, int size, const QString& tabName);
    void iconFailed(const QString& address, int size);

private:
    // A waiting download is only its key: a queue of thousands stays small.
    struct Waiting {
        FaviconKey key;
        QString tabName;
    };
    struct Download {
        FaviconKey key;
        QString tabName;
        QUrl pageUrl;
        QList<QUrl> candidates;
        qsizetype nextCandidate = 0;
    };

    static FaviconKey keyFor(const QString& address, int size);
    void startQueued();
    bool m_held = false;
    void start(Waiting waiting);
    HttpRequest httpRequest(const QUrl& url) const;
    void pageDone(Download* download, const HttpResult& page);
    void tryNextCandidate(Download* download);
    void iconDone(Download* download, QByteArray bytes);
    void finish(Download* download, const QImage& image);

    HttpClient& m_http;
    QHash<FaviconKey, QImage> favicon_cache;
    QSet<FaviconKey> favicon_loading;
    QSet<QString> m_failedAddresses;
    std::deque<Waiting> m_queue;
    std::vector<std::unique_ptr<Download>> m_active;
    int m_peakInFlight = 0;
    int m_timeoutMs = DEFAULT_TIMEOUT_MS;
};
