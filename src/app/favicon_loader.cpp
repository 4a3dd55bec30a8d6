// SPDX-License-Identifier: MIT
#include "app/favicon_loader.h"
#include "core/console_log.h"

#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/helpers.h"
#include "core/off_ui_thread.h"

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
    if (key.first.isEmpty() || size < 1 || favicon_cache.contains(key) || favicon_loading.contains(key) ||
        m_failedAddresses.contains(key.first))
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
        const QString text = decodeFaviconPage(page.body, page.contentType);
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
    // Even reading the header of a picture from outside may take long (a PNG declaring a huge text
    // chunk): all of it happens on a worker while the window keeps painting. d stays in m_active
    // until it finishes, and the answer is dropped should the loader go first.
    runOffUiThread(
        this, [bytes = std::move(bytes), size = d->key.second] { return decodeIcon(bytes, size); },
        [this, d](const QImage& image) {
            if (image.isNull())
                tryNextCandidate(d);
            else
                finish(d, image);
        });
}

void FaviconLoader::finish(Download* d, const QImage& image) {
    const FaviconKey key = d->key;
    const QString tabName = d->tabName;
    const auto found =
        std::find_if(m_active.begin(), m_active.end(), [d](const auto& active) { return active.get() == d; });
    if (found != m_active.end())
        m_active.erase(found);

    favicon_loading.remove(key);
    if (image.isNull())
        m_failedAddresses.insert(key.first);
    else
        favicon_cache.insert(key, image);
    startQueued();

    // Last, because a receiver may request again or redraw right away.
    if (image.isNull())
        emit iconFailed(key.first, key.second);
    else
        emit iconReady(key.first, key.second, tabName);
}
