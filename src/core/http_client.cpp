// SPDX-License-Identifier: MIT
#include "core/http_client.h"

#include "core/constants.h"
#include "core/early_writeback.h"
#include "core/file_write.h"

#include <QDir>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

namespace {

// Reading happens in slices so that one large answer never sits in memory at once; without a
// bound on the reply's buffer the network code reads ahead of the cap, into memory.
constexpr qint64 READ_SLICE = 64 * 1024;
constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;
// A download goes to its file: larger slices mean fewer writes and fewer hand-overs between the
// network thread and this one, which made a busy machine's rounds spread.
constexpr qint64 DOWNLOAD_SLICE = 1024 * 1024;
constexpr qint64 DOWNLOAD_BUFFER_BYTES = 4 * 1024 * 1024;

int httpStatus(const QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool isHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int effectivePort(const QUrl& url) {
    return url.port(isHttps(url) ? 443 : 80);
}

// The same host and port, or the step from http to https on the standard ports.
bool staysOnHost(const QUrl& from, const QUrl& to) {
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (isHttps(from) == isHttps(to))
        return effectivePort(from) == effectivePort(to);
    return isHttps(to) && effectivePort(from) == 80 && effectivePort(to) == 443;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The kind of a network error Qt reports; error statuses and time-outs are told apart before.
HttpFailure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return HttpFailure::None;
    case QNetworkReply::ConnectionRefusedError:
        return HttpFailure::Refused;
    case QNetworkReply::RemoteHostClosedError:
        return HttpFailure::Closed;
    case QNetworkReply::HostNotFoundError:
        return HttpFailure::HostNotFound;
    case QNetworkReply::TimeoutError:
        return HttpFailure::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::Tls;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpFailure::Network;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpFailure::Redirect;
    default:
        return HttpFailure::Other;
    }
}

using DownloadFile = std::shared_ptr<QSaveFile>;
using Writeback = std::shared_ptr<EarlyWriteback>;

QString writeFailedText(const QString& target, const QString& reason) {
    return QStringLiteral("Schreiben nach „%1“ fehlgeschlagen: %2")
        .arg(QDir::toNativeSeparators(target), reason);
}

// Removes the temporary file; the target stays as it was.
void discardFile(QSaveFile& file) {
    file.cancelWriting();
    file.commit();
}

// Runs on a worker: checks the body where it lies, then syncs it and puts it under its name.
QString commitFile(QSaveFile& file, const HttpClient::FileCheck& check) {
    if (check) {
        const qint64 size = file.size();
        uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
        if (size > 0 && !bytes) {
            const QString reason = file.errorString();
            discardFile(file);
            return QStringLiteral("„%1“ kann nicht geprüft werden: %2")
                .arg(QDir::toNativeSeparators(file.fileName()), reason);
        }
        const Result<> checked = check(QByteArrayView(bytes, size));
        if (bytes)
            file.unmap(bytes);
        if (!checked) {
            discardFile(file);
            return checked.error();
        }
    }
    if (!file.commit())
        return writeFailedText(file.fileName(), file.errorString());
    return {};
}

// The file is handed to a worker: freed from this thread, it may be used and deleted there.
DownloadFile handOver(DownloadFile file) {
    file->moveToThread(nullptr);
    return file;
}

} // namespace

// One running request: its reply, its file in download mode, and where its answer goes.
class HttpClient::Transfer : public QObject {
public:
    Transfer(HttpClient* client, Id id, const HttpRequest& request, QObject* context, Progress progress,
             Callback done)
        : QObject(client), m_client(client), m_id(id), m_request(request), m_context(context),
          m_progress(std::move(progress)), m_done(std::move(done)) {
        client->m_transfers.insert(id, this);
        // A context that goes first takes its answer with it.
        connect(context, &QObject::destroyed, this, [this] { drop(); });
    }

    ~Transfer() override {
        // Ended ones left the table already, and may outlive it while the client goes.
        if (!m_ended)
            m_client->m_transfers.remove(m_id);
        cutOff();
    }

    // The reason when the file cannot be opened; empty otherwise.
    QString openFile(const QString& path, FileCheck check) {
        auto file = std::make_shared<QSaveFile>(path);
        // Unbuffered: the final flush inside commit() would not report a short write.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return file->errorString();
        m_file = std::move(file);
        m_writeback = std::make_shared<EarlyWriteback>();
        m_check = std::move(check);
        return {};
    }

    void begin(QNetworkReply* reply) {
        follow(reply);
        if (m_request.deadlineMs >= 0) {
            const int deadline = m_request.deadlineMs > 0 ? m_request.deadlineMs : 2 * m_request.timeoutMs;
            QTimer::singleShot(deadline, this, [this, deadline] {
                fail(HttpFailure::TooSlow, timeoutText(deadline), deadline);
            });
        }
    }

    void follow(QNetworkReply* reply) {
        m_reply = reply;
        reply->setReadBufferSize(m_file ? DOWNLOAD_BUFFER_BYTES : READ_BUFFER_BYTES);
        connect(reply, &QNetworkReply::readyRead, this, [this] { read(); });
        connect(reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

    // Reports an error from the event loop, never from inside get() or download().
    void failLater(const QString& error) {
        QTimer::singleShot(0, this, [this, error] { fail(HttpFailure::Other, error); });
    }

    void cancel() {
        HttpResult result = resultSoFar();
        result.cancelled = true;
        result.failure = HttpFailure::Cancelled;
        result.error = QStringLiteral("Abgebrochen");
        complete(std::move(result));
    }

private:
    static QString timeoutText(int ms) { return QStringLiteral("Zeitüberschreitung nach %1 ms").arg(ms); }

    QString tooLargeText() const {
        return QStringLiteral("Antwort größer als %1 Bytes").arg(m_request.maxBodyBytes);
    }

    HttpResult resultSoFar() const {
        HttpResult result;
        if (m_reply) {
            result.status = httpStatus(m_reply);
            result.finalUrl = m_reply->url();
            result.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        } else {
            result.finalUrl = m_request.url;
        }
        return result;
    }

    void fail(HttpFailure failure, const QString& error, int waitedMs = 0) {
        HttpResult result = resultSoFar();
        result.error = error;
        result.failure = failure;
        result.waitedMs = waitedMs;
        complete(std::move(result));
    }

    // Reads what has arrived; false once the transfer has ended.
    bool read() {
        if (m_ended || !m_reply)
            return false;
        const int status = httpStatus(m_reply);
        if (status >= 400 && !m_request.readErrorBodies) {
            // Error pages are of no use to anyone here, so they are not read.
            fail(HttpFailure::HttpStatus, QStringLiteral("HTTP-Status %1").arg(status));
            return false;
        }
        bool declaredOk = false;
        const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declaredOk);
        const bool capFails = !m_request.truncateAtCap || m_file;
        if (declaredOk && declared > m_request.maxBodyBytes && capFails && status < 400) {
            fail(HttpFailure::TooLarge, tooLargeText());
            return false;
        }
        while (m_reply->bytesAvailable() > 0) {
            const qint64 room = m_request.maxBodyBytes - m_received;
            QByteArray chunk = m_reply->read(std::min(m_file ? DOWNLOAD_SLICE : READ_SLICE, room + 1));
            if (chunk.size() > room) {
                if (capFails) {
                    fail(HttpFailure::TooLarge, tooLargeText());
                    return false;
                }
                chunk.truncate(room);
                m_body += chunk;
                m_received += chunk.size();
                HttpResult result = resultSoFar();
                result.body = std::exchange(m_body, {});
                result.truncated = true;
                complete(std::move(result));
                return false;
            }
            m_received += chunk.size();
            if (!m_file) {
                m_body += chunk;
                continue;
            }
            if (const Result<> written = writeAll(*m_file, chunk); !written) {
                fail(HttpFailure::Other, writeFailedText(m_file->fileName(), written.error()));
                return false;
            }
            m_writeback->wrote(m_file->handle(), m_received);
            if (m_progress) {
                m_progress(m_received, declaredOk ? declared : -1);
                // The progress callback may have cancelled.
                if (m_ended)
                    return false;
            }
        }
        return true;
    }

    void finished() {
        if (m_ended || !read())
            return;
        if (m_request.headersStayOnHost && redirectedOnHost())
            return;
        HttpResult result = resultSoFar();
        result.failure = failureOf(m_reply->error());
        switch (m_reply->error()) {
        case QNetworkReply::NoError:
            break;
        case QNetworkReply::OperationCanceledError:
            // Nobody here aborted: Qt's own transfer time-out.
            result.error = timeoutText(m_request.timeoutMs);
            result.failure = HttpFailure::Timeout;
            result.waitedMs = m_request.timeoutMs;
            break;
        case QNetworkReply::TooManyRedirectsError:
            result.error =
                QStringLiteral("Zu viele Weiterleitungen (höchstens %1)").arg(m_request.maxRedirects);
            break;
        case QNetworkReply::InsecureRedirectError:
            result.error = QStringLiteral("Weiterleitung von https auf http abgelehnt");
            break;
        default:
            result.error = result.status >= 400 ? QStringLiteral("HTTP-Status %1").arg(result.status)
                                                : m_reply->errorString();
            if (result.status >= 400)
                result.failure = HttpFailure::HttpStatus;
            break;
        }
        if (result.ok() && result.status >= 400) {
            result.error = QStringLiteral("HTTP-Status %1").arg(result.status);
            result.failure = HttpFailure::HttpStatus;
        }
        result.body = std::exchange(m_body, {});
        complete(std::move(result));
    }

    // Requests whose headers stay on their host follow their redirects here, hop by hop, under
    // the same rules as Qt's own (hop limit, never from https to http). True when the answer was
    // a redirect: it has been followed, or the transfer has ended with the refusal.
    bool redirectedOnHost() {
        const int status = httpStatus(m_reply);
        const QUrl target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (m_reply->error() != QNetworkReply::NoError || !isRedirectStatus(status) || target.isEmpty())
            return false;
        const QUrl from = m_reply->url();
        const QUrl to = from.resolved(target);
        if (++m_hops > m_request.maxRedirects)
            fail(HttpFailure::Redirect,
                 QStringLiteral("Zu viele Weiterleitungen (höchstens %1)").arg(m_request.maxRedirects));
        else if (isHttps(from) && !isHttps(to))
            fail(HttpFailure::Redirect, QStringLiteral("Weiterleitung von https auf http abgelehnt"));
        else if (!isWebAddress(to) || !staysOnHost(from, to))
            fail(HttpFailure::Redirect,
                 QStringLiteral("Weiterleitung auf einen anderen Server abgelehnt: %1")
                     .arg(to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                             QUrl::RemoveFragment)));
        else {
            QNetworkReply* done = m_reply.data();
            done->disconnect(this);
            done->deleteLater();
            m_body.clear();
            m_received = 0;
            HttpRequest next = m_request;
            next.url = to;
            follow(m_client->m_network->get(networkRequest(next)));
        }
        return true;
    }

    void complete(HttpResult result) {
        if (m_ended)
            return;
        m_ended = true;
        m_client->m_transfers.remove(m_id);
        DownloadFile file = std::exchange(m_file, {});
        cutOff();
        if (!file) {
            report(result);
            return;
        }
        // The answer waits for the file: once it comes, the target is in place or untouched, and no
        // temporary file is left.
        auto* watcher = new QFutureWatcher<QString>(this);
        connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, result]() mutable {
            if (result.ok()) {
                result.error = watcher->result();
                if (!result.ok())
                    result.failure = HttpFailure::Other;
            }
            report(result);
        });
        const bool keep = result.ok();
        watcher->setFuture(QtConcurrent::run(
            [file = handOver(std::move(file)), check = m_check, keep, writeback = m_writeback] {
                writeback->finish();
                if (keep)
                    return commitFile(*file, check);
                discardFile(*file);
                return QString();
            }));
    }

    void report(const HttpResult& result) {
        deleteLater();
        if (m_context && m_done)
            m_done(result);
    }

    // The context is gone: nothing is reported.
    void drop() {
        if (m_ended)
            return;
        m_ended = true;
        m_client->m_transfers.remove(m_id);
        cutOff();
        deleteLater();
    }

    void cutOff() {
        if (QNetworkReply* reply = m_reply.data()) {
            m_reply = nullptr;
            reply->disconnect(this);
            // An error status has already ended the reply in Qt's eyes; aborting again only makes
            // it complain. Deleting it closes the connection all the same.
            if (reply->isRunning() && reply->error() == QNetworkReply::NoError && httpStatus(reply) < 400)
                reply->abort();
            reply->deleteLater();
        }
        // Uncommitted, the temporary file goes and the target stays as it was.
        if (m_file) {
            QThreadPool::globalInstance()->start(
                [file = handOver(std::exchange(m_file, {})), writeback = m_writeback] {
                    writeback->finish();
                    discardFile(*file);
                });
        }
    }

    HttpClient* m_client;
    const Id m_id;
    const HttpRequest m_request;
    QPointer<QObject> m_context;
    Progress m_progress;
    Callback m_done;
    QPointer<QNetworkReply> m_reply;
    DownloadFile m_file;
    Writeback m_writeback; // with the file, until it is closed on a worker
    FileCheck m_check;
    QByteArray m_body;
    qint64 m_received = 0;
    int m_hops = 0; // redirects followed by the transfer itself
    bool m_ended = false;
};

HttpClient::HttpClient(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    // Nothing waits at exit: running transfers are cut off without reporting back.
    const QList<Transfer*> transfers = m_transfers.values();
    m_transfers.clear();
    for (Transfer* transfer : transfers)
        delete transfer;
}

QNetworkRequest HttpClient::networkRequest(const HttpRequest& request) {
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : REQUEST_HEADERS)
        out.setRawHeader(name, value);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    // Followed, but never from https down to http.
    // Headers that stay on their host: redirects are followed by the transfer itself, which checks
    // each target first (Qt 6.4's user-verified redirects send some hops twice).
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.headersStayOnHost ? QNetworkRequest::ManualRedirectPolicy
                                               : QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setMaximumRedirectsAllowed(std::max(0, request.maxRedirects));
    out.setTransferTimeout(std::max(1, request.timeoutMs));
    return out;
}

HttpClient::Id HttpClient::get(const HttpRequest& request, QObject* context, Callback done) {
    return start(request, QString(), context, {}, std::move(done), {});
}

HttpClient::Id HttpClient::download(const HttpRequest& request, const QString& targetPath, QObject* context,
                                    Progress progress, Callback done, FileCheck check) {
    return start(request, targetPath, context, std::move(progress), std::move(done), std::move(check));
}

HttpClient::Id HttpClient::start(const HttpRequest& asked, const QString& targetPath, QObject* context,
                                 Progress progress, Callback done, FileCheck check) {
    HttpRequest request = asked;
    if (m_timeoutCap > 0) {
        request.timeoutMs = std::min(request.timeoutMs, m_timeoutCap);
        if (request.deadlineMs > 0)
            request.deadlineMs = std::min(request.deadlineMs, 2 * m_timeoutCap);
    }
    const Id id = m_nextId++;
    auto* transfer =
        new Transfer(this, id, request, context ? context : this, std::move(progress), std::move(done));
    if (!isWebAddress(request.url)) {
        transfer->failLater(
            QStringLiteral("Keine gültige http- oder https-Adresse: %1").arg(request.url.toDisplayString()));
        return id;
    }
    if (!targetPath.isEmpty()) {
        if (const QString error = transfer->openFile(targetPath, std::move(check)); !error.isEmpty()) {
            transfer->failLater(error);
            return id;
        }
    }
    transfer->begin(m_network->get(networkRequest(request)));
    return id;
}

void HttpClient::cancel(Id id) {
    if (Transfer* transfer = m_transfers.value(id))
        transfer->cancel();
}

int HttpClient::running() const {
    return static_cast<int>(m_transfers.size());
}
