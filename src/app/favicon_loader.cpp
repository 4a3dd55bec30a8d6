// SPDX-License-Identifier: MIT
#include "app/favicon_loader.h"
#include "core/console_log.h"

#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/helpers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Reading happens in slices so that one large answer never sits in memory at once.
constexpr qint64 READ_SLICE = 64 * 1024;
constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Icon links may also be inline data; anything else (file:, ftp:, ...) is never fetched.
bool isFetchableIcon(const QUrl& url) {
    return isWebAddress(url) || (url.isValid() && url.scheme().toLower() == QLatin1String("data"));
}

int httpStatus(const QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QStringConverter::Encoding pageEncoding(const QNetworkReply* reply) {
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8);
        name = name.left(name.indexOf(';')).trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        if (const auto encoding = QStringConverter::encodingForName(name.constData()))
            return *encoding;
    }
    return QStringConverter::Utf8;
}

} // namespace

FaviconLoader::FaviconLoader(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

FaviconLoader::~FaviconLoader() {
    // Nothing waits at exit: running transfers are cut off without reporting back.
    for (const std::unique_ptr<Download>& download : m_active)
        dropReply(download.get());
}

FaviconLoader::FaviconKey FaviconLoader::keyFor(const QString& address, int size) {
    return {normalize_url(address.trimmed()), size};
}

bool FaviconLoader::request(const QString& address, int size, const QString& tabName) {
    const FaviconKey key = keyFor(address, size);
    if (key.first.isEmpty() || size < 1 || favicon_cache.contains(key) || favicon_loading.contains(key))
        return false;

    auto download = std::make_unique<Download>();
    download->key = key;
    download->tabName = tabName;
    download->pageUrl = QUrl(key.first);
    if (!isWebAddress(download->pageUrl)) {
        consoleLine(QStringLiteral("Favicon laden"),
                    QStringLiteral("keine gültige Webadresse (%1)").arg(key.first));
        return false;
    }

    favicon_loading.insert(key);
    m_queue.push_back(std::move(download));
    startQueued();
    return true;
}

std::optional<QImage> FaviconLoader::cached(const QString& address, int size) const {
    const auto found = favicon_cache.constFind(keyFor(address, size));
    if (found == favicon_cache.constEnd())
        return std::nullopt;
    return *found;
}

bool FaviconLoader::isLoading(const QString& address, int size) const {
    return favicon_loading.contains(keyFor(address, size));
}

void FaviconLoader::holdFor(int ms) {
    m_held = true;
    QTimer::singleShot(ms, this, [this] {
        m_held = false;
        startQueued();
    });
}

void FaviconLoader::startQueued() {
    if (m_held)
        return;
    while (m_active.size() < static_cast<size_t>(MAX_PARALLEL_DOWNLOADS) && !m_queue.empty()) {
        std::unique_ptr<Download> next = std::move(m_queue.front());
        m_queue.pop_front();
        start(std::move(next));
    }
}

QNetworkReply* FaviconLoader::get(const QUrl& url) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : REQUEST_HEADERS)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // Without a bound the network thread reads ahead of the caps below, into memory.
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    // The transfer timeout only catches silence; a server trickling bytes would hold a slot forever.
    QTimer::singleShot(2 * m_timeoutMs, reply, [reply] { reply->abort(); });
    return reply;
}

void FaviconLoader::start(std::unique_ptr<Download> download) {
    Download* d = download.get();
    m_active.push_back(std::move(download));
    m_peakInFlight = std::max(m_peakInFlight, inFlight());

    QNetworkReply* reply = get(d->pageUrl);
    d->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, d, reply] {
        if (d->reply == reply)
            readPage(d);
    });
    connect(reply, &QNetworkReply::finished, this, [this, d, reply] {
        if (d->reply != reply || readPage(d))
            return;
        pageDone(d, reply->error() == QNetworkReply::NoError && httpStatus(reply) < 400);
    });
}

bool FaviconLoader::readPage(Download* d) {
    QNetworkReply* reply = d->reply;
    if (httpStatus(reply) >= 400) {
        // Error pages are not searched, so there is no point in reading them.
        pageDone(d, false);
        return true;
    }
    if (!d->decoder)
        d->decoder.emplace(pageEncoding(reply));
    while (reply->bytesAvailable() > 0 && d->pageText.size() < FAVICON_PAGE_SEARCH_CHARS)
        d->pageText += QString(d->decoder->decode(reply->read(READ_SLICE)));
    if (d->pageText.size() < FAVICON_PAGE_SEARCH_CHARS)
        return false;
    // Everything that is searched is here; the rest of a large page is never downloaded.
    pageDone(d, true);
    return true;
}

void FaviconLoader::pageDone(Download* d, bool usable) {
    // A relative link belongs to where the page was finally served from; the fallback stays on the
    // origin of the address itself.
    const QUrl servedFrom = d->reply && d->reply->url().isValid() ? d->reply->url() : d->pageUrl;
    dropReply(d);

    QList<QUrl> candidates;
    if (usable)
        if (const std::optional<QUrl> link = findFaviconLink(d->pageText, servedFrom))
            candidates << *link;
    if (const std::optional<QUrl> fallback = faviconFallbackUrl(d->pageUrl))
        if (!candidates.contains(*fallback))
            candidates << *fallback;
    d->candidates = candidates;
    d->pageText.clear();
    d->decoder.reset();
    tryNextCandidate(d);
}

void FaviconLoader::tryNextCandidate(Download* d) {
    while (d->nextCandidate < d->candidates.size()) {
        const QUrl url = d->candidates.at(d->nextCandidate++);
        if (!isFetchableIcon(url))
            continue;
        d->body.clear();
        QNetworkReply* reply = get(url);
        d->reply = reply;
        connect(reply, &QNetworkReply::readyRead, this, [this, d, reply] {
            if (d->reply == reply)
                readIcon(d);
        });
        connect(reply, &QNetworkReply::finished, this, [this, d, reply] {
            if (d->reply != reply || readIcon(d))
                return;
            iconDone(d);
        });
        return;
    }
    finish(d, {});
}

bool FaviconLoader::readIcon(Download* d) {
    QNetworkReply* reply = d->reply;
    bool refused = httpStatus(reply) >= 400;
    bool declaredOk = false;
    const qlonglong declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declaredOk);
    refused = refused || (declaredOk && declared > MAX_ICON_BYTES);
    while (!refused && reply->bytesAvailable() > 0) {
        d->body += reply->read(std::min<qint64>(READ_SLICE, MAX_ICON_BYTES + 1 - d->body.size()));
        refused = d->body.size() > MAX_ICON_BYTES;
    }
    if (!refused)
        return false;
    dropReply(d);
    tryNextCandidate(d);
    return true;
}

void FaviconLoader::iconDone(Download* d) {
    QNetworkReply* reply = d->reply;
    const bool received = reply->error() == QNetworkReply::NoError && httpStatus(reply) < 400;
    dropReply(d);
    if (!received || d->body.isEmpty()) {
        d->body.clear();
        tryNextCandidate(d);
        return;
    }

    // A large picture takes tens of milliseconds to decode and shrink; the window keeps painting.
    // Should the loader go away meanwhile, the worker finishes into a future nobody watches.
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    d->decoding = std::make_unique<QFutureWatcher<QImage>>();
    connect(d->decoding.get(), &QFutureWatcherBase::finished, this, [this, d] { decoded(d); });
    d->decoding->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, bytes = std::exchange(d->body, {}), size = d->key.second] {
        promise->addResult(decodeIcon(bytes, size));
        promise->finish();
    });
}

void FaviconLoader::decoded(Download* d) {
    const QFuture<QImage> future = d->decoding->future();
    const QImage image = future.resultCount() > 0 ? future.result() : QImage();
    // The watcher is the sender of this call.
    d->decoding.release()->deleteLater();
    if (image.isNull())
        tryNextCandidate(d);
    else
        finish(d, image);
}

void FaviconLoader::dropReply(Download* d) {
    if (QNetworkReply* reply = std::exchange(d->reply, nullptr)) {
        reply->disconnect(this);
        // An error status already ends the reply; aborting it again only makes Qt complain.
        if (reply->error() == QNetworkReply::NoError && httpStatus(reply) < 400)
            reply->abort();
        reply->deleteLater();
    }
}

void FaviconLoader::finish(Download* d, const QImage& image) {
    const FaviconKey key = d->key;
    const QString tabName = d->tabName;
    dropReply(d);
    const auto found =
        std::find_if(m_active.begin(), m_active.end(), [d](const auto& active) { return active.get() == d; });
    if (found != m_active.end())
        m_active.erase(found);

    favicon_loading.remove(key);
    if (!image.isNull())
        favicon_cache.insert(key, image);
    startQueued();

    // Last, because a receiver may request again or redraw right away.
    if (image.isNull())
        emit iconFailed(key.first, key.second);
    else
        emit iconReady(key.first, key.second, tabName);
}
