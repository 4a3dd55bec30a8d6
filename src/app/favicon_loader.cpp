// SPDX-License-Identifier: MIT
#include "app/favicon_loader.h"
#include "core/console_log.h"

#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/helpers.h"

#include <QBuffer>
#include <QImageReader>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// A page is searched in its first FAVICON_PAGE_SEARCH_CHARS characters; no encoding needs more
// than four bytes for one of them.
constexpr qint64 PAGE_BYTES = 4 * qint64(FAVICON_PAGE_SEARCH_CHARS);

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool isDataUrl(const QUrl& url) {
    return url.isValid() && url.scheme().toLower() == QLatin1String("data");
}

// The decoder for the page's charset: Qt's own encodings and, through ICU, the legacy ones
// (windows-1252, ISO-8859-15, Shift_JIS, ...). UTF-8 when none is named or it is unknown.
QStringDecoder pageDecoder(const QByteArray& contentType) {
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8);
        // Qt 6's left() of a negative count is empty, so only cut where a parameter follows.
        if (const qsizetype end = name.indexOf(';'); end >= 0)
            name.truncate(end);
        name = name.trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        if (QStringDecoder decoder(name.constData()); !name.isEmpty() && decoder.isValid())
            return decoder;
    }
    return QStringDecoder(QStringConverter::Utf8);
}

// Whether every picture in bytes declares a size of at most INLINE_DECODE_PIXELS (an ICO holds
// several). Reads only the headers; an undeclared size counts as large.
bool decodesQuickly(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_ICON_BYTES)
        return false;
    QByteArray data = bytes; // shared, not copied
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return true; // nothing to decode: fails at once
    const int count = reader.format() == "ico" ? std::clamp(reader.imageCount(), 1, 64) : 1;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index))
            break;
        const QSize declared = reader.size();
        if (!declared.isValid() ||
            qint64(declared.width()) * declared.height() > FaviconLoader::INLINE_DECODE_PIXELS)
            return false;
    }
    return true;
}

} // namespace

FaviconLoader::FaviconLoader(HttpClient& http, QObject* parent) : QObject(parent), m_http(http) {}

// Requests still running are bound to this object; the client drops them with it.
FaviconLoader::~FaviconLoader() = default;

FaviconLoader::FaviconKey FaviconLoader::keyFor(const QString& address, int size) {
    return {normalize_url(address.trimmed()), size};
}

bool FaviconLoader::request(const QString& address, int size, const QString& tabName) {
    if (address.size() > MAX_ADDRESS_LENGTH) {
        consoleLine(QStringLiteral("Favicon laden"),
                    QStringLiteral("Adresse zu lang (%1 Zeichen)").arg(address.size()));
        return false;
    }
    const FaviconKey key = keyFor(address, size);
    if (key.first.isEmpty() || size < 1 || favicon_cache.contains(key) || favicon_loading.contains(key))
        return false;

    if (!isWebAddress(QUrl(key.first))) {
        consoleLine(QStringLiteral("Favicon laden"),
                    QStringLiteral("keine gültige Webadresse (%1)").arg(key.first));
        return false;
    }

    favicon_loading.insert(key);
    m_queue.push_back({key, tabName});
    startQueued();
    return true;
}

std::optional<QImage> FaviconLoader::cached(const QString& address, int size) const {
    if (address.size() > MAX_ADDRESS_LENGTH)
        return std::nullopt;
    const auto found = favicon_cache.constFind(keyFor(address, size));
    if (found == favicon_cache.constEnd())
        return std::nullopt;
    return *found;
}

bool FaviconLoader::isLoading(const QString& address, int size) const {
    if (address.size() > MAX_ADDRESS_LENGTH)
        return false;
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
        Waiting next = std::move(m_queue.front());
        m_queue.pop_front();
        start(std::move(next));
    }
}

HttpRequest FaviconLoader::httpRequest(const QUrl& url) const {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = m_timeoutMs;
    request.maxRedirects = MAX_REDIRECTS;
    request.maxBodyBytes = MAX_ICON_BYTES;
    return request;
}

void FaviconLoader::start(Waiting waiting) {
    auto download = std::make_unique<Download>();
    Download* d = download.get();
    d->key = std::move(waiting.key);
    d->tabName = std::move(waiting.tabName);
    d->pageUrl = QUrl(d->key.first);
    m_active.push_back(std::move(download));
    m_peakInFlight = std::max(m_peakInFlight, inFlight());

    HttpRequest page = httpRequest(d->pageUrl);
    // Only the start of a page is searched; the rest of a large page is never downloaded.
    page.maxBodyBytes = PAGE_BYTES;
    page.truncateAtCap = true;
    m_http.get(page, this, [this, d](const HttpResult& result) { pageDone(d, result); });
}

void FaviconLoader::pageDone(Download* d, const HttpResult& page) {
    // Error pages are not searched. A relative link belongs to where the page was finally served
    // from; the fallback stays on the origin of the address itself.
    QList<QUrl> candidates;
    if (page.ok()) {
        QStringDecoder decoder = pageDecoder(page.contentType);
        const QString text = decoder.decode(page.body);
        const QUrl servedFrom = page.finalUrl.isValid() ? page.finalUrl : d->pageUrl;
        if (const std::optional<QUrl> link = findFaviconLink(text, servedFrom))
            candidates << *link;
    }
    if (const std::optional<QUrl> fallback = faviconFallbackUrl(d->pageUrl))
        if (!candidates.contains(*fallback))
            candidates << *fallback;
    d->candidates = candidates;
    tryNextCandidate(d);
}

void FaviconLoader::tryNextCandidate(Download* d) {
    while (d->nextCandidate < d->candidates.size()) {
        const QUrl url = d->candidates.at(d->nextCandidate++);
        // Icon links may also be inline data; anything else (file:, ftp:, ...) is never fetched.
        if (isDataUrl(url)) {
            if (std::optional<QByteArray> bytes = dataUrlBytes(url); bytes && !bytes->isEmpty()) {
                iconDone(d, *std::move(bytes));
                return;
            }
            continue;
        }
        if (!isWebAddress(url))
            continue;
        m_http.get(httpRequest(url), this, [this, d](const HttpResult& result) {
            if (!result.ok() || result.body.isEmpty())
                tryNextCandidate(d);
            else
                iconDone(d, result.body);
        });
        return;
    }
    finish(d, {});
}

void FaviconLoader::iconDone(Download* d, QByteArray bytes) {
    // A favicon of a few kilobytes decodes in well under a millisecond: sending it to a worker
    // and back would only add two trips through the event loop.
    if (decodesQuickly(bytes)) {
        const QImage image = decodeIcon(bytes, d->key.second);
        if (image.isNull())
            tryNextCandidate(d);
        else
            finish(d, image);
        return;
    }
    // A large picture takes tens of milliseconds to decode and shrink; the window keeps painting.
    // Should the loader go away meanwhile, the worker finishes into a future nobody watches.
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    d->decoding = std::make_unique<QFutureWatcher<QImage>>();
    connect(d->decoding.get(), &QFutureWatcherBase::finished, this, [this, d] { decoded(d); });
    d->decoding->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), size = d->key.second] {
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

void FaviconLoader::finish(Download* d, const QImage& image) {
    const FaviconKey key = d->key;
    const QString tabName = d->tabName;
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
