// SPDX-License-Identifier: MIT
#include "core/http_client.h"

#include "support/test_server.h"
#include "support/test_tls.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>

namespace {

using namespace std::chrono_literals;

constexpr int WAIT_MS = 10000;

// count bytes of a fixed pattern, as they stand from offset on.
std::string bytes(size_t count, size_t offset = 0) {
    std::string text(count, 'x');
    for (size_t i = 0; i < count; ++i)
        text[i] = char('a' + (offset + i) % 26);
    return text;
}

// Sends count bytes in slices with a pause after each, with no declared length; stops when the
// client has gone, or after failAfter bytes by hanging up mid-body.
void trickle(TestServer& server, const std::string& path, size_t count, size_t slice,
             std::chrono::milliseconds pause, size_t failAfter = 0) {
    server.on(path, [count, slice, pause, failAfter](const httplib::Request&, httplib::Response& response) {
        auto sent = std::make_shared<size_t>(0);
        response.set_chunked_content_provider(
            "application/octet-stream",
            [count, slice, pause, failAfter, sent](size_t, httplib::DataSink& sink) {
                if (failAfter > 0 && *sent >= failAfter)
                    return false;
                if (*sent >= count) {
                    sink.done();
                    return true;
                }
                const std::string chunk = bytes(std::min(slice, count - *sent), *sent);
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
                *sent += chunk.size();
                std::this_thread::sleep_for(pause);
                return true;
            });
    });
}

struct Outcome {
    bool called = false;
    int calls = 0;
    HttpResult result;
};

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void failureKinds_data();
    void failureKinds();
    void sendsHeaders();
    void headersStayOnHost_data();
    void headersStayOnHost();
    void answerForGoneContextIsDropped();
    void cancelledRequestReportsOnce();
    void clientGoingFirstReportsNothing();
    void download_data();
    void download();
    void failedDownloadKeepsOldFile_data();
    void failedDownloadKeepsOldFile();

private:
    // Runs one request to its end (or WAIT_MS) and checks that the answer came later, once.
    Outcome run(HttpClient& client, const HttpRequest& request);

    TestTlsIdentity m_identity;
    TestServer m_plain;
    std::optional<TestServer> m_tls;
    QString m_closed;
};

Outcome TestHttpClient::run(HttpClient& client, const HttpRequest& request) {
    Outcome outcome;
    QObject context;
    client.get(request, &context, [&](const HttpResult& result) {
        outcome.called = true;
        ++outcome.calls;
        outcome.result = result;
    });
    // Never inside get() itself.
    const bool before = outcome.called;
    if (!QTest::qWaitFor([&] { return outcome.called; }, WAIT_MS))
        return outcome;
    if (before)
        outcome.calls = -1;
    // A second delivery would show up right after the first.
    QTest::qWait(20);
    return outcome;
}

void TestHttpClient::initTestCase() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QVERIFY(m_identity.isValid());
    m_tls.emplace(std::make_unique<httplib::SSLServer>(m_identity.certificate(), m_identity.key()), "https");
    // The client trusts the throw-away certificate like any authority.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> own = QSslCertificate::fromData(m_identity.pem());
    QCOMPARE(own.size(), 1);
    tls.addCaCertificate(own.first());
    QSslConfiguration::setDefaultConfiguration(tls);

    for (TestServer* server : {&m_plain, &*m_tls}) {
        server->serve("/hello", "Hallo", "text/plain; charset=utf-8");
        server->serve("/big", bytes(10000), "application/octet-stream");
        server->status("/missing", 404, "nicht da");
        server->on(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            const int left = std::stoi(request.matches[1].str());
            if (left == 0)
                response.set_content("angekommen", "text/plain");
            else
                response.set_redirect("/hop/" + std::to_string(left - 1));
        });
        server->on("/stall", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(1500ms);
            response.set_content("spät", "text/plain");
        });
        trickle(*server, "/big-chunked", 10000, 1000, 0ms);
        trickle(*server, "/trickle", 40, 1, 100ms);
    }
    m_plain.redirect("/to-https", m_tls->url("/hello").toStdString());
    m_tls->redirect("/to-https", m_tls->url("/hello").toStdString());
    m_tls->redirect("/to-http", m_plain.url("/only-via-https").toStdString());
    m_plain.serve("/only-via-https", "unsicher", "text/plain");
    trickle(m_plain, "/slow-file", 20000, 1000, 10ms);
    trickle(m_plain, "/broken-file", 20000, 1000, 5ms, 8000);
    m_plain.start();
    m_tls->start();

    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_closed = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
}

void TestHttpClient::rules_data() {
    QTest::addColumn<bool>("overTls");
    QTest::addColumn<QString>("path"); // on the chosen server; a whole address when it has a scheme
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<bool>("readErrorBodies");
    QTest::addColumn<int>("maxRedirects");
    QTest::addColumn<int>("status");    // of the last answer: a redirect not followed gives its own
    QTest::addColumn<QString>("error"); // "*": any failure (the system's own text)
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("finalUrl"); // path or whole address; empty: not checked

    const qint64 mb = 4 * 1024 * 1024;
    const QByteArray big = QByteArray::fromStdString(bytes(10000));
    const auto row = [](const char* name, bool tls, const QString& path, int timeout, qint64 cap,
                        bool truncate, bool errorBodies, int hops, int status, const QString& error,
                        const QByteArray& body, const QString& finalUrl) {
        QTest::newRow(name) << tls << path << timeout << cap << truncate << errorBodies << hops << status
                            << error << body << finalUrl;
    };
    for (const bool tls : {false, true}) {
        const auto name = [tls](const char* text) {
            static QList<QByteArray> names; // newRow keeps the pointer
            names << (QByteArray(tls ? "https: " : "http: ") + text);
            return names.last().constData();
        };
        row(name("plain answer"), tls, "/hello", 2000, mb, false, false, 5, 200, "", "Hallo", "/hello");
        row(name("nothing arrives in time"), tls, "/stall", 300, mb, false, false, 5, 0,
            QString::fromUtf8("Zeitüberschreitung nach 300 ms"), "", "");
        row(name("a trickle is cut off at twice the time-out"), tls, "/trickle", 300, mb, false, false, 5,
            200, QString::fromUtf8("Zeitüberschreitung nach 600 ms"), "", "");
        row(name("declared body over the cap"), tls, "/big", 2000, 9999, false, false, 5, 200,
            QString::fromUtf8("Antwort größer als 9999 Bytes"), "", "");
        row(name("undeclared body over the cap"), tls, "/big-chunked", 2000, 9999, false, false, 5, 200,
            QString::fromUtf8("Antwort größer als 9999 Bytes"), "", "");
        row(name("body exactly at the cap"), tls, "/big-chunked", 2000, 10000, false, false, 5, 200, "", big,
            "");
        row(name("cap cuts the body when asked to"), tls, "/big", 2000, 1000, true, false, 5, 200, "",
            big.left(1000), "");
        row(name("error status: failure, body not read"), tls, "/missing", 2000, mb, false, false, 5, 404,
            "HTTP-Status 404", "", "");
        row(name("error status: body read when asked to"), tls, "/missing", 2000, mb, false, true, 5, 404,
            "HTTP-Status 404", "nicht da", "");
        row(name("redirects followed to the end"), tls, "/hop/3", 2000, mb, false, false, 5, 200, "",
            "angekommen", "/hop/0");
        row(name("as many redirects as allowed"), tls, "/hop/5", 2000, mb, false, false, 5, 200, "",
            "angekommen", "/hop/0");
        row(name("one redirect more than allowed"), tls, "/hop/6", 2000, mb, false, false, 5, 302,
            QString::fromUtf8("Zu viele Weiterleitungen (höchstens 5)"), "", "");
        row(name("no redirects allowed"), tls, "/hop/1", 2000, mb, false, false, 0, 302,
            QString::fromUtf8("Zu viele Weiterleitungen (höchstens 0)"), "", "");
        row(name("redirect to https followed"), tls, "/to-https", 2000, mb, false, false, 5, 200, "", "Hallo",
            "https:/hello");
    }
    row("https to http refused", true, "/to-http", 2000, mb, false, false, 5, 302,
        "Weiterleitung von https auf http abgelehnt", "", "");
    row("not a web address", false, "ftp://127.0.0.1/datei", 2000, mb, false, false, 5, 0,
        QString::fromUtf8("Keine gültige http- oder https-Adresse: ftp://127.0.0.1/datei"), "", "");
    row("nobody listening", false, "closed", 2000, mb, false, false, 5, 0, "*", "", "");
}

void TestHttpClient::rules() {
    QFETCH(bool, overTls);
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(qint64, cap);
    QFETCH(bool, truncate);
    QFETCH(bool, readErrorBodies);
    QFETCH(int, maxRedirects);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QByteArray, body);
    QFETCH(QString, finalUrl);

    TestServer& server = overTls ? *m_tls : m_plain;
    HttpRequest request;
    request.url = QUrl(path == QLatin1String("closed")       ? m_closed
                       : path.contains(QLatin1String("://")) ? path
                                                             : server.url(path.toStdString()));
    request.timeoutMs = timeoutMs;
    request.maxBodyBytes = cap;
    request.truncateAtCap = truncate;
    request.readErrorBodies = readErrorBodies;
    request.maxRedirects = maxRedirects;

    HttpClient client;
    const int insecureBefore = m_plain.hits("/only-via-https");
    const Outcome outcome = run(client, request);
    QVERIFY2(outcome.called, "no answer");
    QCOMPARE(outcome.calls, 1);
    const HttpResult& result = outcome.result;
    if (error == QLatin1String("*"))
        QVERIFY(!result.ok());
    else
        QCOMPARE(result.error, error);
    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.status, status);
    QCOMPARE(result.body, body);
    QCOMPARE(result.truncated, truncate && body.size() == cap);
    QVERIFY(!result.cancelled);
    if (finalUrl.startsWith(QLatin1String("https:")))
        QCOMPARE(result.finalUrl.toString(), m_tls->url(finalUrl.mid(6).toStdString()));
    else if (!finalUrl.isEmpty())
        QCOMPARE(result.finalUrl.toString(), server.url(finalUrl.toStdString()));
    // The plain page behind the refused redirect is never asked for.
    QCOMPARE(m_plain.hits("/only-via-https"), insecureBefore);
    QCOMPARE(client.running(), 0);
}

// Each failure says what kind it is, for the texts that explain it; its error text stays as above.
void TestHttpClient::failureKinds_data() {
    QTest::addColumn<QString>("address"); // a path on the plain server, or a whole address
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("cap"); // the client's cap on every time-out; 0: none
    QTest::addColumn<qint64>("maxBody");
    QTest::addColumn<int>("maxRedirects");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("waitedMs");
    const qint64 mb = 4 * 1024 * 1024;
    const auto row = [](const char* name, const QString& address, int timeout, int cap, qint64 body, int hops,
                        HttpFailure failure, int status, int waited) {
        QTest::newRow(name) << address << timeout << cap << body << hops << int(failure) << status << waited;
    };
    row("success", "/hello", 2000, 0, mb, 5, HttpFailure::None, 200, 0);
    row("nobody listening", "closed", 2000, 0, mb, 5, HttpFailure::Refused, 0, 0);
    row("name not found", "http://name.invalid/", 5000, 0, mb, 5, HttpFailure::HostNotFound, 0, 0);
    row("nothing arrives in time", "/stall", 300, 0, mb, 5, HttpFailure::Timeout, 0, 300);
    row("the client's cap shortens a long time-out", "/stall", 10000, 250, mb, 5, HttpFailure::Timeout, 0,
        250);
    row("a trickle past its deadline", "/trickle", 300, 0, mb, 5, HttpFailure::TooSlow, 200, 600);
    row("error status", "/missing", 2000, 0, mb, 5, HttpFailure::HttpStatus, 404, 0);
    row("declared body over the cap", "/big", 2000, 0, 9999, 5, HttpFailure::TooLarge, 200, 0);
    row("undeclared body over the cap", "/big-chunked", 2000, 0, 9999, 5, HttpFailure::TooLarge, 200, 0);
    row("too many redirects", "/hop/2", 2000, 0, mb, 1, HttpFailure::Redirect, 302, 0);
    row("https to http", "tls:/to-http", 2000, 0, mb, 5, HttpFailure::Redirect, 302, 0);
    row("https spoken to a plain server", "plain-as-https:/hello", 2000, 0, mb, 5, HttpFailure::Tls, 0, 0);
    row("not a web address", "ftp://127.0.0.1/datei", 2000, 0, mb, 5, HttpFailure::Other, 0, 0);
}

void TestHttpClient::failureKinds() {
    QFETCH(QString, address);
    QFETCH(int, timeoutMs);
    QFETCH(int, cap);
    QFETCH(qint64, maxBody);
    QFETCH(int, maxRedirects);
    QFETCH(int, failure);
    QFETCH(int, status);
    QFETCH(int, waitedMs);
    HttpRequest request;
    if (address == QLatin1String("closed"))
        request.url = QUrl(m_closed);
    else if (address.startsWith(QLatin1String("tls:")))
        request.url = QUrl(m_tls->url(address.mid(4).toStdString()));
    else if (address.startsWith(QLatin1String("plain-as-https:")))
        request.url = QUrl(m_plain.url(address.mid(15).toStdString())
                               .replace(QStringLiteral("http:"), QStringLiteral("https:")));
    else
        request.url =
            QUrl(address.contains(QLatin1String("://")) ? address : m_plain.url(address.toStdString()));
    request.timeoutMs = timeoutMs;
    request.maxBodyBytes = maxBody;
    request.maxRedirects = maxRedirects;
    HttpClient client;
    client.capTimeouts(cap);
    const Outcome outcome = run(client, request);
    QVERIFY2(outcome.called, "no answer");
    QCOMPARE(int(outcome.result.failure), failure);
    QCOMPARE(outcome.result.ok(), failure == int(HttpFailure::None));
    QCOMPARE(outcome.result.status, status);
    QCOMPARE(outcome.result.waitedMs, waitedMs);
}

void TestHttpClient::sendsHeaders() {
    HttpClient client;
    HttpRequest request;
    request.url = QUrl(m_plain.url("/hello"));
    request.headers = {{"X-API-Key", "geheim-123"}};
    const Outcome outcome = run(client, request);
    QVERIFY(outcome.result.ok());
    const httplib::Headers headers = m_plain.headers("/hello");
    const auto value = [&](const char* name) {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string("(fehlt)") : found->second;
    };
    QCOMPARE(value("User-Agent"), std::string("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                              "(KHTML, like Gecko) Chrome/122.0 Safari/537.36"));
    QCOMPARE(value("X-API-Key"), std::string("geheim-123"));
}

void TestHttpClient::headersStayOnHost_data() {
    QTest::addColumn<bool>("overTls");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // "other server": refused, naming the https server
    QTest::addColumn<QString>("arrivedAt");
    QTest::newRow("hops on the same server followed") << false << "/hop/2"
                                                      << ""
                                                      << "/hop/0";
    QTest::newRow("hops on the same https server followed") << true << "/hop/1"
                                                            << ""
                                                            << "/hop/0";
    QTest::newRow("hop limit kept") << false << "/hop/6"
                                    << QString::fromUtf8("Zu viele Weiterleitungen (höchstens 5)") << "";
    QTest::newRow("another port refused") << false << "/to-https"
                                          << "other server"
                                          << "";
    QTest::newRow("https to http still refused") << true << "/to-http"
                                                 << "Weiterleitung von https auf http abgelehnt"
                                                 << "";
}

void TestHttpClient::headersStayOnHost() {
    QFETCH(bool, overTls);
    QFETCH(QString, path);
    QFETCH(QString, error);
    QFETCH(QString, arrivedAt);
    if (error == QLatin1String("other server"))
        error = QStringLiteral("Weiterleitung auf einen anderen Server abgelehnt: ") + m_tls->url("");
    TestServer& server = overTls ? *m_tls : m_plain;
    HttpClient client;
    HttpRequest request;
    request.url = QUrl(server.url(path.toStdString()));
    request.headers = {{"X-API-Key", "geheim-123"}};
    request.headersStayOnHost = true;
    const int helloBefore = m_tls->hits("/hello");
    const int insecureBefore = m_plain.hits("/only-via-https");
    const Outcome outcome = run(client, request);
    QVERIFY2(outcome.called, "no answer");
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.result.error, error);
    if (error.isEmpty()) {
        QCOMPARE(outcome.result.body, QByteArray("angekommen"));
        QCOMPARE(outcome.result.finalUrl.toString(), server.url(arrivedAt.toStdString()));
        const httplib::Headers headers = server.headers(arrivedAt.toStdString());
        const auto key = headers.find("X-API-Key");
        QVERIFY(key != headers.end());
        QCOMPARE(key->second, std::string("geheim-123"));
    }
    // Nothing went to the other server.
    QCOMPARE(m_tls->hits("/hello"), helloBefore);
    QCOMPARE(m_plain.hits("/only-via-https"), insecureBefore);
    QCOMPARE(client.running(), 0);
}

void TestHttpClient::answerForGoneContextIsDropped() {
    HttpClient client;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    HttpRequest request;
    request.url = QUrl(m_plain.url("/stall"));
    const int before = m_plain.hits("/stall");
    client.get(request, context.get(), [&](const HttpResult&) { ++calls; });
    // A second request with a context that stays, to see that the client still works after.
    QObject stays;
    bool otherDone = false;
    HttpRequest other;
    other.url = QUrl(m_plain.url("/hello"));
    QTRY_VERIFY_WITH_TIMEOUT(m_plain.hits("/stall") > before, WAIT_MS);
    context.reset(); // the dialog or tab that asked is gone
    QCOMPARE(client.running(), 0);
    client.get(other, &stays, [&](const HttpResult& result) { otherDone = result.ok(); });
    QTRY_VERIFY_WITH_TIMEOUT(otherDone, WAIT_MS);
    // Past the moment the server answered the dropped request.
    QTest::qWait(1700);
    QCOMPARE(calls, 0);
}

void TestHttpClient::cancelledRequestReportsOnce() {
    HttpClient client;
    QObject context;
    QList<HttpResult> results;
    HttpRequest request;
    request.url = QUrl(m_plain.url("/stall"));
    const HttpClient::Id id =
        client.get(request, &context, [&](const HttpResult& result) { results << result; });
    QCOMPARE(client.running(), 1);
    client.cancel(id);
    client.cancel(id); // a second time is ignored
    QCOMPARE(results.size(), 1);
    QVERIFY(results.first().cancelled);
    QCOMPARE(results.first().error, QStringLiteral("Abgebrochen"));
    QCOMPARE(results.first().failure, HttpFailure::Cancelled);
    QCOMPARE(client.running(), 0);
    QTest::qWait(50);
    QCOMPARE(results.size(), 1);
}

void TestHttpClient::clientGoingFirstReportsNothing() {
    auto client = std::make_unique<HttpClient>();
    QObject context;
    int calls = 0;
    HttpRequest request;
    request.url = QUrl(m_plain.url("/stall"));
    const int before = m_plain.hits("/stall");
    client->get(request, &context, [&](const HttpResult&) { ++calls; });
    QTRY_VERIFY_WITH_TIMEOUT(m_plain.hits("/stall") > before, WAIT_MS);
    QElapsedTimer clock;
    clock.start();
    client.reset();
    QVERIFY2(clock.elapsed() < 200, QByteArray::number(clock.elapsed()));
    QTest::qWait(50);
    QCOMPARE(calls, 0);
}

void TestHttpClient::download_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("cancelAfterBytes"); // 0: never
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QString>("error");     // "*": any failure (the system's own text)
    QTest::addColumn<qint64>("savedBytes"); // -1: no file under the target name

    const qint64 mb = 4 * 1024 * 1024;
    QTest::newRow("complete, declared length") << "/big" << qint64(0) << mb << "" << qint64(10000);
    QTest::newRow("complete, streamed") << "/slow-file" << qint64(0) << mb << "" << qint64(20000);
    QTest::newRow("cancelled halfway") << "/slow-file" << qint64(6000) << mb << "Abgebrochen" << qint64(-1);
    QTest::newRow("server hangs up mid-body") << "/broken-file" << qint64(0) << mb << "*" << qint64(-1);
    QTest::newRow("error status") << "/missing" << qint64(0) << mb << "HTTP-Status 404" << qint64(-1);
    QTest::newRow("larger than allowed") << "/slow-file" << qint64(0) << qint64(15000)
                                         << QString::fromUtf8("Antwort größer als 15000 Bytes") << qint64(-1);
}

void TestHttpClient::download() {
    QFETCH(QString, path);
    QFETCH(qint64, cancelAfterBytes);
    QFETCH(qint64, cap);
    QFETCH(QString, error);
    QFETCH(qint64, savedBytes);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("paket.bin"));
    HttpClient client;
    QObject context;
    HttpRequest request;
    request.url = QUrl(m_plain.url(path.toStdString()));
    request.timeoutMs = 3000;
    request.deadlineMs = -1;
    request.maxBodyBytes = cap;
    QList<qint64> progress;
    std::optional<HttpResult> done;
    HttpClient::Id id = 0;
    id = client.download(
        request, target, &context,
        [&](qint64 received, qint64) {
            progress << received;
            if (cancelAfterBytes > 0 && received >= cancelAfterBytes)
                client.cancel(id);
        },
        [&](const HttpResult& result) { done = result; });
    QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), WAIT_MS);
    if (error == QLatin1String("*"))
        QVERIFY(!done->ok());
    else
        QCOMPARE(done->error, error);
    QCOMPARE(done->cancelled, cancelAfterBytes > 0);
    QVERIFY(done->body.isEmpty());

    // Progress only grows.
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i) > progress.at(i - 1));
    if (savedBytes < 0) {
        QVERIFY(!QFile::exists(target));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::fromStdString(bytes(size_t(savedBytes))));
        QCOMPARE(progress.last(), savedBytes);
    }
    // No temporary file is left behind either.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, savedBytes < 0 ? QStringList() : QStringList{QStringLiteral("paket.bin")});
}

void TestHttpClient::failedDownloadKeepsOldFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal"); // the check's error; empty: no check
    QTest::newRow("server hangs up mid-body") << "/broken-file" << QString();
    QTest::newRow("whole body refused by the check") << "/big" << QStringLiteral("kein Paket");
}

void TestHttpClient::failedDownloadKeepsOldFile() {
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("paket.bin"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alte Version");
    }
    HttpClient client;
    QObject context;
    HttpRequest request;
    request.url = QUrl(m_plain.url(path.toStdString()));
    std::optional<HttpResult> done;
    qint64 checkedBytes = -1;
    HttpClient::FileCheck check;
    if (!refusal.isEmpty())
        check = [&](QByteArrayView content) {
            checkedBytes = content.size();
            return Result<>::failure(refusal);
        };
    client.download(
        request, target, &context, {}, [&](const HttpResult& result) { done = result; }, check);
    QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), WAIT_MS);
    QVERIFY(!done->ok());
    if (!refusal.isEmpty()) {
        QCOMPARE(done->error, refusal);
        QCOMPARE(checkedBytes, qint64(10000)); // the whole body, as it lies on disk
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"paket.bin"});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("alte Version"));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
