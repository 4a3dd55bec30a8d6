// SPDX-License-Identifier: MIT
#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// What one outside request asks for. Every request also carries REQUEST_HEADERS.
struct HttpRequest {
    QUrl url;
    // Given up when nothing arrives for this long.
    int timeoutMs = 10000;
    // The whole request, however steadily it trickles: 0 means twice timeoutMs, below 0 no limit
    // (downloads of large files).
    int deadlineMs = 0;
    // More body than this fails the request, or with truncateAtCap ends it with what arrived.
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    bool truncateAtCap = false;
    // An error status (400 and above) fails the request at once; with this the body is read too.
    bool readErrorBodies = false;
    // Redirects are followed up to this many hops, never from https to http.
    int maxRedirects = 5;
    // For headers that carry a secret: a redirect to another host or port fails instead of taking
    // them there (http to https on the standard ports stays on the host).
    bool headersStayOnHost = false;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// A request for url with the common rules and its own time-out.
inline HttpRequest httpRequest(const QUrl& url, int timeoutMs) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return request;
}

// What kind of failure ended a request, for texts that explain it (core/failure_explanation.h).
enum class HttpFailure {
    None,
    Timeout,      // nothing arrived for the request's time-out
    TooSlow,      // the whole answer did not arrive within the request's deadline
    HostNotFound, // the name of the server does not resolve
    Refused,      // nobody listens at the address
    Closed,       // the server hung up
    HttpStatus,   // an error status (400 and above)
    TooLarge,     // more body than the request's cap
    Tls,          // the secure connection could not be set up
    Network,      // no network to send it through
    Redirect,     // a redirect that is not followed
    Cancelled,
    Other, // the address, a file, anything else; error says what
};

// The one answer to a request, delivered on the UI thread.
struct HttpResult {
    int status = 0;  // HTTP status of the last answer; 0 when none came
    QByteArray body; // empty for downloads, which go to their file
    QUrl finalUrl;   // where the answer came from after redirects
    QString error;   // empty on success
    QByteArray contentType;
    bool truncated = false; // the body stopped at maxBodyBytes (truncateAtCap)
    bool cancelled = false;
    HttpFailure failure = HttpFailure::None; // set together with error
    int waitedMs = 0;                        // Timeout and TooSlow: the limit that ran out

    bool ok() const { return error.isEmpty(); }
};

// The one way out to the network: one shared QNetworkAccessManager, the common headers, a time-out
// and a body cap per request, and the redirect rule. Each answer goes to a callback bound to a
// context object; when the context is destroyed first, the transfer is cut off and nothing is
// called. Callbacks never run inside get() or download(), always later from the event loop.
class HttpClient : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(const HttpResult&)>;
    using Progress = std::function<void(qint64 received, qint64 total)>; // total -1 when unknown
    // Looks at a downloaded body as it lies on disk, on a worker thread; its error fails the download.
    using FileCheck = std::function<Result<>(QByteArrayView content)>;
    using Id = quint64;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    Id get(const HttpRequest& request, QObject* context, Callback done);

    // Streams the body into targetPath through a QSaveFile: the file appears under its name only
    // when the whole body arrived and check, if given, passed; a failed or cancelled download leaves
    // the target as it was. A short write fails at once. Syncing and renaming the file, and throwing
    // a refused one away, happen on a worker thread (gigabytes take a second); done runs after that.
    Id download(const HttpRequest& request, const QString& targetPath, QObject* context, Progress progress,
                Callback done, FileCheck check = {});

    // Ends a running request; its callback gets a result with cancelled set. Unknown ids are ignored.
    void cancel(Id id);

    int running() const;

    // No request waits longer than ms for its answer, whatever it asks for; 0 lifts the cap. For
    // tests that let a server stay silent.
    void capTimeouts(int ms) { m_timeoutCap = ms; }

    // The request exactly as it goes out (headers, time-out, redirect policy).
    static QNetworkRequest networkRequest(const HttpRequest& request);

private:
    class Transfer;
    friend class Transfer;

    Id start(const HttpRequest& request, const QString& targetPath, QObject* context, Progress progress,
             Callback done, FileCheck check);

    QNetworkAccessManager* m_network;
    QHash<Id, Transfer*> m_transfers; // running ones only
    Id m_nextId = 1;
    int m_timeoutCap = 0;
};
