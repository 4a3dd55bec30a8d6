// SPDX-License-Identifier: MIT
// The end of a large update download as the window feels it: the longest gap of the event loop
// (a 1 ms timer) while a complete 2 GiB package is checked and put in place, and while a refused
// body of 2.2 GB that went past the cap is thrown away.
#include "core/http_client.h"
#include "core/zip_check.h"
#include "local_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Downloads two bodies from a local server on a second thread while a 1 ms timer runs in the event
// loop that the client reports to; whatever blocks that loop shows as a late tick. The first body
// is a ZIP which LargeZip produces piece by piece, so the server never holds 2 GiB in memory. The
// second is larger than the cap set in download and has to fail. main sets the exit status to 1
// when either ends the other way, but still prints the gaps and shuts the server down.
constexpr qint64 GIB = qint64(1) << 30;
const std::string MEMBER = "Dashboard/dashboard.bin";

// ZIP numbers are little-endian on every platform, hence the conversion here and in put32 instead
// of copying the value's own bytes.
void put16(std::string& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void put32(std::string& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A stored ZIP of one member, total bytes long: its headers around filler, made as it is sent.
struct LargeZip {
    std::string head, tail;
    qint64 total = 0;

    explicit LargeZip(qint64 size) : total(size) {
        const auto name = quint16(MEMBER.size());
        // What is left for the filler once the local header, the directory record and the end
        // record are taken off. The name has 23 bytes, so 2,147,483,648 - 53 - 69 - 22 leaves
        // 2,147,483,504, which still fits the 32-bit size fields.
        const qint64 data = size - (30 + name) - (46 + name) - 22;
        put32(head, 0x04034b50);
        put16(head, 20), put16(head, 0), put16(head, 0), put16(head, 0), put16(head, 0);
        // The size stands twice, compressed and uncompressed, because a stored member has the same
        // length in both.
        put32(head, 0), put32(head, quint32(data)), put32(head, quint32(data));
        put16(head, name), put16(head, 0);
        head += MEMBER;
        put32(tail, 0x02014b50);
        put16(tail, 20), put16(tail, 20), put16(tail, 0), put16(tail, 0), put16(tail, 0), put16(tail, 0);
        put32(tail, 0), put32(tail, quint32(data)), put32(tail, quint32(data));
        put16(tail, name), put16(tail, 0), put16(tail, 0), put16(tail, 0), put16(tail, 0);
        // The second zero is the offset of the local header: the only member starts at the
        // beginning of the file.
        put32(tail, 0), put32(tail, 0);
        tail += MEMBER;
        put32(tail, 0x06054b50);
        put16(tail, 0), put16(tail, 0), put16(tail, 1), put16(tail, 1);
        // Size and offset of the directory. The offset, 2,147,483,648 - 22 - 69 = 2,147,483,557,
        // must equal the 53 bytes of head plus the filler, or readers would look in the wrong
        // place.
        put32(tail, 46 + name), put32(tail, quint32(size - 22 - (46 + name))), put16(tail, 0);
    }

    // Up to length bytes from offset on.
    std::string at(qint64 offset, qint64 length) const {
        const qint64 tailStart = total - qint64(tail.size());
        std::string out;
        // A range may cross the borders between head, filler and tail, so each pass takes only
        // what its part still has: offset 50 with length 10 gives 3 bytes of head, then 7 of
        // filler. At the end of the file the result is shorter than asked for.
        while (length > 0 && offset < total) {
            qint64 take = 0;
            if (offset < qint64(head.size())) {
                take = std::min(length, qint64(head.size()) - offset);
                out.append(head, size_t(offset), size_t(take));
            } else if (offset < tailStart) {
                take = std::min(length, tailStart - offset);
                out.append(size_t(take), 'D');
            } else {
                take = std::min(length, total - offset);
                out.append(tail, size_t(offset - tailStart), size_t(take));
            }
            offset += take;
            length -= take;
        }
        return out;
    }
};

struct Run {
    bool ok = false;
    QString error;
    double wholeGapMs = 0;
    double endGapMs = 0; // from the last byte received to the answer
};

// Runs one download to its answer and returns the gaps seen meanwhile. lastByte is the received
// count from which gaps also count towards endGapMs: the full size for the package, the cap for
// the body that is refused.
Run download(const QString& url, const QString& target, qint64 lastByte) {
    HttpClient http;
    HttpRequest request = httpRequest(QUrl(url), 60000);
    request.deadlineMs = -1;
    // Exactly the size of the package, which must still be accepted; the other body exceeds it by
    // 52,516,352 bytes.
    request.maxBodyBytes = 2 * GIB;
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    bool ending = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Includes the timer's own interval, so an idle loop shows about 1 ms and a block of 40 ms
        // slightly more than 40.
        const double gap = (now - lastTick) / 1e6;
        lastTick = now;
        run.wholeGapMs = std::max(run.wholeGapMs, gap);
        if (ending)
            run.endGapMs = std::max(run.endGapMs, gap);
    });
    ticks.start();
    http.download(
        request, target, &loop,
        [&](qint64 received, qint64) {
            if (received >= lastByte)
                ending = true;
        },
        [&](const HttpResult& result) {
            // The gap up to the answer counts too.
            run.endGapMs = std::max(run.endGapMs, (clock.nsecsElapsed() - lastTick) / 1e6);
            run.ok = result.ok();
            run.error = result.error;
            loop.quit();
        },
        [](QByteArrayView content) { return checkCompleteZip(content); });
    loop.exec();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const LargeZip package(2 * GIB);
    const qint64 refused = qint64(2200) * 1000 * 1000;
    httplib::Server server;
    server.Get("/Dashboard-v9.9.zip", [&package](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(size_t(package.total), "application/zip",
                                      [&package](size_t offset, size_t length, httplib::DataSink& sink) {
                                          const std::string slice = package.at(
                                              qint64(offset), std::min<qint64>(qint64(length), 1 << 20));
                                          return sink.write(slice.data(), slice.size());
                                      });
    });
    // No length: refused only once the cap is passed, with 2 GiB already on disk.
    server.Get("/too-large.zip", [refused](const httplib::Request&, httplib::Response& response) {
        // Counts the bytes sent for this request. It is held by pointer because the provider
        // outlives this handler and its lambda could not change a plain copy.
        auto sent = std::make_shared<qint64>(0);
        response.set_chunked_content_provider(
            "application/zip", [refused, sent](size_t, httplib::DataSink& sink) {
                if (*sent >= refused) {
                    sink.done();
                    return true;
                }
                static const std::string slice(1 << 20, 'R');
                // The last slice is cut to the rest: 2,098 full ones of 1 MiB leave 87,552 bytes.
                const qint64 take = std::min<qint64>(qint64(slice.size()), refused - *sent);
                *sent += take;
                return sink.write(slice.data(), size_t(take));
            });
    });
    std::thread serving;
    const QString base = listenOnLoopback(server, serving).toString();

    QTemporaryDir work;
    // Failures are noted here instead of returning at once, since the server thread has to be
    // joined before serving is destroyed.
    int status = 0;
    const Run complete = download(base + QStringLiteral("/Dashboard-v9.9.zip"),
                                  work.filePath(QStringLiteral("Dashboard-v9.9.zip")), package.total);
    if (!complete.ok) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(complete.error));
        status = 1;
    }
    std::printf("update_download_2gib_end_longest_gap %.1f ms\n", complete.endGapMs);
    std::printf("update_download_2gib_whole_longest_gap %.1f ms\n", complete.wholeGapMs);
    // Brings the first results out before the second long download, even when stdout is a buffered
    // pipe.
    std::fflush(stdout);
    // Frees 2 GiB before the next download writes about as much again.
    QFile::remove(work.filePath(QStringLiteral("Dashboard-v9.9.zip")));

    const Run tooLarge = download(base + QStringLiteral("/too-large.zip"),
                                  work.filePath(QStringLiteral("too-large.zip")), 2 * GIB);
    if (tooLarge.ok) {
        std::fprintf(stderr, "a body past the cap was kept\n");
        status = 1;
    }
    std::printf("update_download_refused_2_2gb_end_longest_gap %.1f ms\n", tooLarge.endGapMs);
    // stop has to come before join, which would otherwise wait for a server that goes on
    // listening.
    server.stop();
    serving.join();
    return status;
}
