// SPDX-License-Identifier: MIT
#include "app/favicon_loader.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "support/app_fixture.h"
#include "support/capture_stdout.h"
#include "support/entry_ref.h"
#include "support/hostile_images.h"
#include "support/test_server.h"

#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/helpers.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLayout>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Upper limit in milliseconds for waiting on a download. The waits end as soon as their condition
// holds, so a passing run does not take this long.
constexpr int WAIT_MS = 10000;

// The picture is encoded in memory: the buffer writes straight into bytes, which is declared first
// and so outlives both buffer and writer.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A new QImage has undefined pixels; the fill gives each of them the same colour, so a test may
// probe any point even after scaling.
QImage solid(QColor colour, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::string png(QColor colour, int width = 16, int height = 16) {
    return encoded(solid(colour, width, height), "png").toStdString();
}

// Noise does not compress, so cutting the file short really loses pixel data.
std::string truncatedPng() {
    // The alpha byte is forced to 0xFF, so the random values vary the colours only and each pixel
    // stays opaque.
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000u);
    const QByteArray bytes = encoded(image, "png");
    // Keeps the first 60 percent, for example 6000 of 10000 bytes. The start of the PNG survives,
    // so it still looks like a picture until its pixel data runs out.
    return bytes.left(bytes.size() * 6 / 10).toStdString();
}

// The given text goes into the head, where icon links belong. An empty argument gives a page
// without any link.
std::string page(const std::string& head) {
    return "<!DOCTYPE html><html><head><title>Seite</title>" + head + "</head><body>Inhalt</body></html>";
}

// 64 MiB, far more than a loader should take in, so the byte counts show clearly whether a
// transfer was broken off.
constexpr size_t HUGE_STREAM = 64u * 1024 * 1024;

} // namespace

// Runs FaviconLoader against three local servers: one with working icons, one whose pages lead to
// no usable icon, and one that answers slowly. The first tests drive a loader directly and tell
// icons apart by colour; the later ones start the whole application through AppFixture and look at
// the rows of a tab. initTestCase() registers the pages once for all tests. The servers keep
// counting hits throughout, so tests compare with a count taken beforehand where others may have
// asked for the same path.
class TestFaviconLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findsIcon_data();
    void findsIcon();
    void shrinksButNeverEnlarges_data();
    void shrinksButNeverEnlarges();
    void sendsRequestHeaders();
    void failedAddressIsNotTriedAgain_data();
    void failedAddressIsNotTriedAgain();
    void largeBodiesAreCutOff();
    void oneDownloadPerKey();
    void boundedConcurrency();
    void slowPageTimesOut();
    void invalidAddressPrintsOneLine();
    void overlongAddressIsNeverFetched_data();
    void overlongAddressIsNeverFetched();
    void destructionDoesNotWait();
    void tabShowsIconWhenItArrives();
    void arrivedIconShowsInItsRowsAtOnce();
    void iconOfAnotherSizeStaysOut();
    void deletedTabIsNotTouched();
    void overlongEntryAddressShowsDrawnIcon();

private:
    // Requests one icon and waits until the loader reports back; true on success.
    bool load(FaviconLoader& loader, const QString& address, int size);

    // Shared by the loaders that the tests create themselves. Icons and failed addresses belong to
    // a loader and not to the client, so a new loader starts from nothing.
    HttpClient m_http;
    TestServer m_site;   // pages with working icons, and a working /favicon.ico
    TestServer m_broken; // its /favicon.ico is an HTML page, so a failed link leaves nothing
    TestServer m_slow;   // every answer takes a while
    QTemporaryFile m_localIcon;
};

// A false result has three possible reasons: the loader refused the request, it reported a
// failure, or nothing was reported within WAIT_MS. Tests that care which one it was check the hit
// counters or the loading state afterwards.
bool TestFaviconLoader::load(FaviconLoader& loader, const QString& address, int size) {
    // Both spies are in place before the request, so no report can slip past them.
    QSignalSpy ready(&loader, &FaviconLoader::iconReady);
    QSignalSpy failed(&loader, &FaviconLoader::iconFailed);
    if (!loader.request(address, size))
        return false;
    if (!QTest::qWaitFor([&] { return ready.count() + failed.count() > 0; }, WAIT_MS))
        return false;
    // One success and no failure: a loader that reported both for a single request would not pass.
    return ready.count() == 1 && failed.isEmpty();
}

void TestFaviconLoader::initTestCase() {
#ifndef _WIN32
    // A client that hangs up mid-body must not take the test process down with it.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const char* html = "text/html";
    m_site.serve("/rel-first", page(R"(<link rel="shortcut icon" href="/icons/red.png">)"), html);
    m_site.serve("/href-first", page(R"(<link href='/icons/green.png' type='image/png' rel='icon'>)"), html);
    // The green link comes first in the page but has href before rel. The blue one is expected, so
    // the order of the attributes counts for more than the position.
    m_site.serve("/both-orders",
                 page(R"(<link href="/icons/green.png" rel="icon"><link rel="icon" href="/icons/blue.png">)"),
                 html);
    m_site.serve("/touch", page(R"(<LINK REL="apple-touch-icon" HREF="/icons/blue.png">)"), html);
    // Relative to this page the icon is /docs/sub/img/yellow.png, which is served below.
    m_site.serve("/docs/sub/page.html", page(R"(<link rel="icon" href="img/yellow.png">)"), html);
    m_site.serve("/docs/parent.html", page(R"(<link rel="icon" href="../icons/red.png">)"), html);
    // The full address is built here, before start() is called, so url() must already give the
    // final address at this point.
    m_site.serve("/absolute",
                 page(R"(<link rel="icon" href=")" + m_site.url("/icons/green.png").toStdString() + "\">"),
                 html);
    m_site.serve("/no-link", page("<link rel=\"stylesheet\" href=\"/style.css\">"), html);
    // The padding is exactly as long as the searched part of a page, so the link begins right
    // behind it and must go unnoticed.
    m_site.serve("/link-late",
                 std::string(FAVICON_PAGE_SEARCH_CHARS, ' ') + R"(<link rel="icon" href="/icons/red.png">)",
                 html);
    {
        // UTF-16 with one unpaired surrogate before the link.
        const QString text =
            QChar(0xD800) + QString::fromStdString(page(R"(<link rel="icon" href="/icons/green.png">)"));
        // Each UTF-16 unit takes two bytes, hence the doubled size. The bytes keep the order of
        // the machine, which matches the declared utf-16le on little-endian systems.
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        m_site.serve("/utf16-lone-surrogate", utf16.toStdString(), "text/html; charset=utf-16le");
    }
    // A page in a legacy encoding naming an icon with an umlaut ("grün", ü = 0xFC).
    m_site.serve("/legacy-charset", page("<link rel=\"icon\" href=\"/icons/gr\xFCn.png\">"),
                 "text/html; charset=windows-1252");
    // The page holds ü as the single byte 0xFC. Only if it is decoded by its declared charset does
    // the request reach this path; the teal is used by no other icon.
    m_site.serve("/icons/grün.png", png(QColor(0, 128, 128)), "image/png");
    // The icon link of the target is relative. Resolved against /moved it would point to
    // /img/yellow.png, which is not served, so the address after the redirect has to be the base.
    m_site.redirect("/moved", "/docs/sub/page.html");
    m_site.serve("/icon-moved", page(R"(<link rel="icon" href="/icons/old.png">)"), html);
    m_site.redirect("/icons/old.png", "/icons/purple.png");
    m_site.serve("/small", page(R"(<link rel="icon" href="/icons/16.png">)"), html);
    m_site.serve("/large", page(R"(<link rel="icon" href="/icons/64.png">)"), html);
    m_site.serve("/wide", page(R"(<link rel="icon" href="/icons/64x32.png">)"), html);
    m_site.serve("/poster", page(R"(<link rel="icon" href="/icons/512.png">)"), html);
    // Not text/html: the server library's streamed compression is broken, and type does not matter here.
    m_site.stream("/huge-page", page(R"(<link rel="icon" href="/icons/red.png">)"), HUGE_STREAM,
                  "application/octet-stream");

    m_site.serve("/icons/red.png", png(Qt::red), "image/png");
    m_site.serve("/icons/green.png", png(Qt::green), "image/png");
    m_site.serve("/icons/blue.png", png(Qt::blue), "image/png");
    m_site.serve("/icons/purple.png", png(QColor(128, 0, 128)), "image/png");
    m_site.serve("/docs/sub/img/yellow.png", png(Qt::yellow), "image/png");
    m_site.serve("/icons/16.png", png(Qt::red, 16, 16), "image/png");
    m_site.serve("/icons/64.png", png(Qt::red, 64, 64), "image/png");
    m_site.serve("/icons/64x32.png", png(Qt::red, 64, 32), "image/png");
    m_site.serve("/icons/512.png", png(Qt::red, 512, 512), "image/png");
    // This orange appears in no other icon of the server, so finding it proves that the fallback
    // was used.
    m_site.serve("/favicon.ico", encoded(solid(QColor(255, 128, 0), 16, 16), "ico").toStdString(),
                 "image/x-icon");

    const std::string validPng = png(Qt::red);
    std::string oversized = validPng;
    // The valid picture stays at the front and blanks fill it up to one byte above the limit, so
    // the length is what has to rule it out.
    oversized.resize(static_cast<size_t>(MAX_ICON_BYTES) + 1, ' ');
    // The fallback answers with HTML, so a failed link cannot be covered up by a working
    // /favicon.ico.
    m_broken.serve("/favicon.ico", page(""), html);
    m_broken.serve("/icons/ok.png", validPng, "image/png");
    // The error page links to a good icon on purpose: following the link would succeed, and the
    // hit counter of that icon would show it.
    m_broken.status("/gone", 404, page(R"(<link rel="icon" href="/icons/ok.png">)"));
    m_broken.status("/server-error", 500, page(R"(<link rel="icon" href="/icons/ok.png">)"));
    m_broken.serve("/html-icon", page(R"(<link rel="icon" href="/icons/page.png">)"), html);
    // The type says PNG but the body is HTML, so the declared type alone must not make it an icon.
    m_broken.serve("/icons/page.png", page(""), "image/png");
    m_broken.serve("/icon-missing", page(R"(<link rel="icon" href="/icons/nothing.png">)"), html);
    m_broken.serve("/truncated", page(R"(<link rel="icon" href="/icons/truncated.png">)"), html);
    m_broken.serve("/icons/truncated.png", truncatedPng(), "image/png");
    m_broken.redirect("/loop", "/loop");
    m_broken.serve("/oversized", page(R"(<link rel="icon" href="/icons/oversized.png">)"), html);
    m_broken.serve("/icons/oversized.png", oversized, "image/png");
    // Small on the wire, but wider than any icon may be.
    m_broken.serve("/giant", page(R"(<link rel="icon" href="/icons/giant.png">)"), html);
    // One pixel wider than allowed. A single colour compresses well, so the limit on bytes does
    // not catch it and the one on the sides has to.
    m_broken.serve("/icons/giant.png", png(Qt::red, MAX_ICON_SIDE + 1, 16), "image/png");
    m_broken.serve("/text-claim", page(R"(<link rel="icon" href="/icons/text-claim.png">)"), html);
    m_broken.serve("/icons/text-claim.png", pngClaimingHugeText().toStdString(), "image/png");
    // The same picture inside the link itself, as a data address: no second request is made for
    // it, so the checks must also cover bytes that did not come from a download.
    m_broken.serve("/inline-text-claim",
                   page(R"(<link rel="icon" href="data:image/png;base64,)" +
                        pngClaimingHugeText().toBase64().toStdString() + "\">"),
                   html);
    m_broken.serve("/endless", page(R"(<link rel="icon" href="/icons/endless.png">)"), html);
    // Starts with a complete valid picture and then runs on, so the loader has to judge the whole
    // length and not just the beginning.
    m_broken.stream("/icons/endless.png", validPng, HUGE_STREAM, "image/png");
    // A perfectly good icon, but on the local disk: a web page must not make us read files.
    QVERIFY(m_localIcon.open());
    m_localIcon.write(validPng.data(), qint64(validPng.size()));
    // Without the flush the picture could still sit in the write buffer, and the row would fail
    // for want of data instead of because of the file address.
    m_localIcon.flush();
    const std::string localUrl = QUrl::fromLocalFile(m_localIcon.fileName()).toString().toStdString();
    m_broken.serve("/file-link", page(R"(<link rel="icon" href=")" + localUrl + "\">"), html);
    // The delay of 1500 ms is well above the 300 ms limit that slowPageTimesOut() sets, and long
    // enough to destroy a loader in the middle of the transfer.
    m_broken.on("/stall", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(1500ms);
        response.set_content(page(""), "text/html");
    });

    // The number from the path is carried over into the icon link, so /site/7 leads to /icon/7.png
    // and each site has an icon address of its own. With 60 ms per answer a site takes at least
    // 120 ms.
    m_slow.on(R"(/site/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(60ms);
        response.set_content(
            page(R"(<link rel="icon" href="/icon/)" + request.matches[1].str() + R"(.png">)"), "text/html");
    });
    const std::string slowIcon = png(Qt::blue);
    // The handler runs later on a server thread, when this function has long returned, so it holds
    // its own copy of the picture.
    m_slow.on(R"(/icon/(\d+)\.png)", [slowIcon](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(60ms);
        response.set_content(slowIcon, "image/png");
    });

    // These pages all share one icon of 64 pixels, large enough to be shrunk for both the list and
    // the large view.
    m_slow.on(R"(/large/(\d+))", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(60ms);
        response.set_content(page(R"(<link rel="icon" href="/large-icon.png">)"), "text/html");
    });
    const std::string largeIcon = png(Qt::red, 64, 64);
    m_slow.on("/large-icon.png", [largeIcon](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(60ms);
        response.set_content(largeIcon, "image/png");
    });

    // The servers start only after all routes are registered, so no handler is added while
    // requests may already be coming in.
    m_site.start();
    m_broken.start();
    m_slow.start();
}

// Each expected colour stands for one icon on the server, so it tells which link was followed and
// not merely that some icon arrived.
void TestFaviconLoader::findsIcon_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");

    const QColor fallback(255, 128, 0);
    QTest::newRow("rel before href") << "/rel-first" << QColor(Qt::red);
    QTest::newRow("href before rel, single quotes") << "/href-first" << QColor(Qt::green);
    QTest::newRow("both orders: rel before href wins") << "/both-orders" << QColor(Qt::blue);
    QTest::newRow("rel containing icon, upper case") << "/touch" << QColor(Qt::blue);
    QTest::newRow("relative href") << "/docs/sub/page.html" << QColor(Qt::yellow);
    QTest::newRow("relative href to the parent folder") << "/docs/parent.html" << QColor(Qt::red);
    QTest::newRow("absolute href") << "/absolute" << QColor(Qt::green);
    QTest::newRow("no icon link: /favicon.ico") << "/no-link" << fallback;
    QTest::newRow("link beyond the searched text") << "/link-late" << fallback;
    // A missing page does not end the attempt on this server, because its origin has a working
    // /favicon.ico.
    QTest::newRow("page missing: /favicon.ico") << "/does-not-exist" << fallback;
    QTest::newRow("UTF-16 page with a lone surrogate") << "/utf16-lone-surrogate" << QColor(Qt::green);
    QTest::newRow("windows-1252 page, umlaut in the href") << "/legacy-charset" << QColor(0, 128, 128);
    QTest::newRow("page redirected, href relative to it") << "/moved" << QColor(Qt::yellow);
    QTest::newRow("icon redirected") << "/icon-moved" << QColor(128, 0, 128);
}

void TestFaviconLoader::findsIcon() {
    QFETCH(QString, path);
    QFETCH(QColor, colour);

    // Each row gets a new loader, so nothing is cached before the request and the icon must really
    // have been fetched.
    FaviconLoader loader(m_http);
    const QString address = m_site.url(path.toStdString());
    QVERIFY(!loader.cached(address, 24));
    QVERIFY(load(loader, address, 24));

    const std::optional<QImage> icon = loader.cached(address, 24);
    QVERIFY(icon);
    // 24 was asked for, but the icons on the server measure 16 pixels and are not enlarged.
    QCOMPARE(icon->size(), QSize(16, 16));
    QCOMPARE(icon->pixelColor(8, 8), colour);
    QVERIFY(!loader.isLoading(address, 24));
}

void TestFaviconLoader::shrinksButNeverEnlarges_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("16 px in large icons stays 16") << "/small" << 52 << QSize(16, 16);
    QTest::newRow("64 px in large icons becomes 52") << "/large" << 52 << QSize(52, 52);
    QTest::newRow("64 px in the list becomes 24") << "/large" << 24 << QSize(24, 24);
    // The longer side sets the scale: 64 becomes 52, a factor of 0.8125, and 32 becomes 26.
    QTest::newRow("64 x 32 keeps its proportions") << "/wide" << 52 << QSize(52, 26);
    QTest::newRow("512 px becomes 52") << "/poster" << 52 << QSize(52, 52);
}

void TestFaviconLoader::shrinksButNeverEnlarges() {
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(QSize, shown);

    FaviconLoader loader(m_http);
    const QString address = m_site.url(path.toStdString());
    QVERIFY(load(loader, address, size));
    // If no icon is cached, the empty image has another size and the comparison fails with both
    // sizes printed.
    QCOMPARE(loader.cached(address, size).value_or(QImage()).size(), shown);
}

void TestFaviconLoader::sendsRequestHeaders() {
    FaviconLoader loader(m_http);
    QVERIFY(load(loader, m_site.url("/href-first"), 32));
    const std::string expected = REQUEST_HEADERS[0].second;
    // The expected text is read from the first entry of the header list, so this makes sure that
    // the first entry really is the user agent.
    QCOMPARE(std::string(REQUEST_HEADERS[0].first), std::string("User-Agent"));
    QCOMPARE(m_site.agent("/href-first"), expected);
    // The page and its icon are two separate requests; both have to carry the header.
    QCOMPARE(m_site.agent("/icons/green.png"), expected);
}

// The second column names an icon that must not be requested at all; it stays empty where there is
// none to watch.
void TestFaviconLoader::failedAddressIsNotTriedAgain_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("neverFetched");

    const auto row = [](const char* name, const char* path, const char* neverFetched = "") {
        QTest::newRow(name) << QString::fromLatin1(path) << QString::fromLatin1(neverFetched);
    };
    row("404 page: its link is not followed", "/gone", "/icons/ok.png");
    row("500 page: its link is not followed", "/server-error", "/icons/ok.png");
    row("icon is an HTML page", "/html-icon");
    row("icon missing", "/icon-missing");
    row("icon truncated", "/truncated");
    row("redirect loop", "/loop");
    row("icon over 1 MiB", "/oversized");
    row("icon without end", "/endless");
    row("icon wider than 2048 px", "/giant");
    row("icon link to a local file", "/file-link");
    row("icon declaring 1.8 GB of text", "/text-claim");
    row("inline icon declaring 1.8 GB of text", "/inline-text-claim");
}

void TestFaviconLoader::failedAddressIsNotTriedAgain() {
    QFETCH(QString, path);
    QFETCH(QString, neverFetched);

    FaviconLoader loader(m_http);
    const QString address = m_broken.url(path.toStdString());
    const int before = m_broken.hits(path.toStdString());
    // The fallback is shared by every row and by other tests, so only the difference from this
    // count says something about the attempt.
    const int fallbackBefore = m_broken.hits("/favicon.ico");
    QVERIFY(!load(loader, address, 24));
    QVERIFY(!loader.cached(address, 24));
    QVERIFY(!loader.isLoading(address, 24));
    // The attempt asked the page and ended with the fallback.
    QCOMPARE(m_broken.hits("/favicon.ico"), fallbackBefore + 1);
    const int pageHits = m_broken.hits(path.toStdString());
    // The exact number is left open because the redirect loop asks for the same path several times
    // in one attempt.
    QVERIFY(pageHits > before);
    // Compared with 0 and not with an earlier count: only the two error pages link to this icon,
    // and neither may be followed in any row.
    if (!neverFetched.isEmpty())
        QCOMPARE(m_broken.hits(neverFetched.toStdString()), 0);

    // Every drawing of the tab asks again, at any size: nothing more is fetched in this run.
    for (const int size : {24, 32, 52}) {
        QVERIFY(!loader.request(address, size));
        QVERIFY(!loader.isLoading(address, size));
    }
    QCOMPARE(loader.inFlight(), 0);
    QCOMPARE(m_broken.hits(path.toStdString()), pageHits);
    QCOMPARE(m_broken.hits("/favicon.ico"), fallbackBefore + 1);
    // Another loader is another run.
    FaviconLoader next(m_http);
    QVERIFY(!load(next, address, 24));
    QCOMPARE(m_broken.hits("/favicon.ico"), fallbackBefore + 2);
}

void TestFaviconLoader::largeBodiesAreCutOff() {
    // What arrives beyond the cut-off sat in socket buffers; the stream itself is 64 MiB.
    constexpr size_t bound = HUGE_STREAM / 4;

    // The icon link sits at the start of an endless page: found, and the rest is never fetched.
    FaviconLoader loader(m_http);
    QVERIFY(load(loader, m_site.url("/huge-page"), 16));
    QCOMPARE(loader.cached(m_site.url("/huge-page"), 16).value_or(QImage()).pixelColor(8, 8),
             QColor(Qt::red));
    // The count must stay under the bound of 16 MiB, a quarter of the stream. That leaves room for
    // data the server had already handed to the sockets when the loader stopped.
    const size_t pageSent = m_site.sent("/huge-page");
    QVERIFY2(pageSent < bound, QByteArray::number(qulonglong(pageSent)));

    // An endless icon is given up once it passes the limit, long before its end.
    QVERIFY(!load(loader, m_broken.url("/endless"), 16));
    // The server's count trails what the client has already read: it is waited for.
    QTRY_VERIFY(m_broken.sent("/icons/endless.png") > size_t(MAX_ICON_BYTES));
    const size_t iconSent = m_broken.sent("/icons/endless.png");
    QVERIFY2(iconSent < bound, QByteArray::number(qulonglong(iconSent)));
}

void TestFaviconLoader::oneDownloadPerKey() {
    FaviconLoader loader(m_http);
    // The query makes this address differ from the one used by other tests, while the server
    // counts hits by path alone. The cache is expected to tell the two addresses apart.
    const QString address = m_site.url("/rel-first?key");
    const std::string path = "/rel-first";
    const int before = m_site.hits(path);
    QSignalSpy ready(&loader, &FaviconLoader::iconReady);

    // The blanks around the address are removed before it becomes a key; the signal and the later
    // lookups use the address without them.
    QVERIFY(
        loader.request(QStringLiteral("  ") + address + QStringLiteral(" "), 24, QStringLiteral("Reiter")));
    QVERIFY(!loader.request(address, 24));
    // A request for a key already under way is refused, even for another tab. The signal later
    // carries the name given with the first request, "Reiter".
    QVERIFY(!loader.request(address, 24, QStringLiteral("Anderer Reiter")));
    QVERIFY(loader.isLoading(address, 24));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, WAIT_MS);
    QCOMPARE(ready.at(0).at(0).toString(), address);
    QCOMPARE(ready.at(0).at(1).toInt(), 24);
    QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("Reiter"));
    QCOMPARE(m_site.hits(path), before + 1);

    // Cached: nothing more is fetched. Another size is another key.
    QVERIFY(!loader.request(address, 24));
    QVERIFY(loader.request(address, 52));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, WAIT_MS);
    // The second size fetches the page again, since only the finished icon of the first size was
    // kept.
    QCOMPARE(m_site.hits(path), before + 2);
    QVERIFY(loader.cached(address, 24));
    QVERIFY(loader.cached(address, 52));
    QVERIFY(!loader.cached(m_site.url("/rel-first"), 24));
}

// Asks for 16 sites more than may run at once and checks the limit at both ends: exactly filled at
// the start, never exceeded by the end, with every queued site served.
void TestFaviconLoader::boundedConcurrency() {
    FaviconLoader loader(m_http);
    QSignalSpy ready(&loader, &FaviconLoader::iconReady);
    QSignalSpy failed(&loader, &FaviconLoader::iconFailed);
    constexpr int sites = FaviconLoader::MAX_PARALLEL_DOWNLOADS + 16;
    for (int i = 0; i < sites; ++i)
        QVERIFY(loader.request(m_slow.url("/site/" + std::to_string(i)), 24));
    // Counted before the event loop runs again, so no download has finished yet: the limit is full
    // and the other 16 sites wait.
    QCOMPARE(loader.inFlight(), FaviconLoader::MAX_PARALLEL_DOWNLOADS);
    QCOMPARE(loader.queued(), sites - FaviconLoader::MAX_PARALLEL_DOWNLOADS);

    // Each site is a page and an icon over six connections to one slow host.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), sites, 3 * WAIT_MS);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loader.inFlight(), 0);
    QCOMPARE(loader.queued(), 0);
    QCOMPARE(loader.peakInFlight(), FaviconLoader::MAX_PARALLEL_DOWNLOADS);
    QVERIFY2(m_slow.peak() <= FaviconLoader::MAX_PARALLEL_DOWNLOADS, QByteArray::number(m_slow.peak()));
    // One host never sees more than Qt's six connections, however many downloads run.
    QVERIFY2(m_slow.peak() <= 6, QByteArray::number(m_slow.peak()));
    // First come, first served: site k starts only after k - 3 others have finished, so it can
    // never be among the first k - 3 to arrive, whatever the timing.
    for (int arrived = 0; arrived < sites; ++arrived) {
        // With a limit of n, site k starts once k - n + 1 others are done, so the arrival at
        // position p has at most the number p + n - 1. The very first one must therefore be among
        // sites 0 to n - 1.
        const int site = ready.at(arrived).at(0).toString().section(QLatin1Char('/'), -1).toInt();
        QVERIFY2(site < arrived + FaviconLoader::MAX_PARALLEL_DOWNLOADS,
                 qPrintable(QStringLiteral("site %1 arrived as %2").arg(site).arg(arrived)));
    }
}

void TestFaviconLoader::slowPageTimesOut() {
    FaviconLoader loader(m_http);
    // The limit has to be set before the request. At 300 ms it leaves a wide gap to the 1500 ms of
    // the page, so a slow machine does not blur the result.
    loader.setTimeoutMs(300);
    const int fallbackBefore = m_broken.hits("/favicon.ico");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!load(loader, m_broken.url("/stall"), 24));
    // Given up well before the server would have answered; the fallback was still tried.
    QVERIFY2(clock.elapsed() < 1200, QByteArray::number(clock.elapsed()));
    QCOMPARE(m_broken.hits("/favicon.ico"), fallbackBefore + 1);
}

void TestFaviconLoader::invalidAddressPrintsOneLine() {
    FaviconLoader loader(m_http);
    QSignalSpy ready(&loader, &FaviconLoader::iconReady);
    // The console is captured only around the call, so the comparison covers exactly what this one
    // request prints.
    const QByteArray console =
        captureStdout([&] { QVERIFY(!loader.request(QStringLiteral("http://"), 24)); });
    QCOMPARE(console, QByteArray("Favicon laden: keine gültige Webadresse (http://)\n"));
    QVERIFY(!loader.isLoading(QStringLiteral("http://"), 24));
    QCOMPARE(loader.inFlight(), 0);

    // Empty addresses are no websites at all and stay silent.
    QCOMPARE(captureStdout([&] { QVERIFY(!loader.request(QStringLiteral("  "), 24)); }), QByteArray());
    QCOMPARE(ready.count(), 0);
}

namespace {

// An address on server of exactly length characters.
QString addressOfLength(const TestServer& server, qsizetype length) {
    // The length must not be below that of the address up to "q="; the rest is filled with x,
    // which needs no escaping and so leaves the length exact.
    QString address = server.url("/page?q=");
    address += QString(length - address.size(), QLatin1Char('x'));
    return address;
}

} // namespace

// The limit itself is still allowed and one character more is not, which pins down the comparison
// on both sides.
void TestFaviconLoader::overlongAddressIsNeverFetched_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("at the limit") << MAX_ADDRESS_LENGTH << true;
    QTest::newRow("one above") << MAX_ADDRESS_LENGTH + 1 << false;
    QTest::newRow("ten megabytes") << qsizetype(10'000'000) << false;
}

void TestFaviconLoader::overlongAddressIsNeverFetched() {
    QFETCH(qsizetype, length);
    QFETCH(bool, fetched);
    FaviconLoader loader(m_http);
    const QString address = addressOfLength(m_broken, length);
    QCOMPARE(address.size(), length);
    // Declared outside the lambda so that the answer of request() is still there once the output
    // has been captured.
    bool started = false;
    const QByteArray console = captureStdout([&] { started = loader.request(address, 24); });
    QCOMPARE(started, fetched);
    QCOMPARE(loader.isLoading(address, 24), fetched);
    // Running and queued downloads are added up, so the test does not depend on which of the two
    // the request has become.
    QCOMPARE(loader.inFlight() + loader.queued(), fetched ? 1 : 0);
    if (fetched) {
        // The server refuses the page; the fallback on the origin still answers.
        const int fallbackBefore = m_broken.hits("/favicon.ico");
        // The spy may be created after the request because the event loop has not run since, so no
        // failure can have been reported yet.
        QSignalSpy failed(&loader, &FaviconLoader::iconFailed);
        QVERIFY(failed.wait(WAIT_MS));
        QCOMPARE(m_broken.hits("/favicon.ico"), fallbackBefore + 1);
    } else {
        // One short line, never the address itself.
        QCOMPARE(console,
                 QStringLiteral("Favicon laden: Adresse zu lang (%1 Zeichen)\n").arg(length).toUtf8());
        QVERIFY(!loader.cached(address, 24));
    }
}

// A loader may be destroyed in the middle of a transfer. That must neither wait for the server nor
// report a failure afterwards.
void TestFaviconLoader::destructionDoesNotWait() {
    auto loader = std::make_unique<FaviconLoader>(m_http);
    QSignalSpy failed(loader.get(), &FaviconLoader::iconFailed);
    const int before = m_broken.hits("/stall");
    QVERIFY(loader->request(m_broken.url("/stall"), 24));
    // Waits until the server has the request; otherwise the loader could be destroyed before any
    // transfer had begun and the test would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_broken.hits("/stall") > before, WAIT_MS);
    QElapsedTimer clock;
    clock.start();
    loader.reset();
    QVERIFY2(clock.elapsed() < 200, QByteArray::number(clock.elapsed()));
    // Gives events that are still queued time to arrive, so a late failure signal would be counted
    // by the next line.
    QTest::qWait(50);
    QCOMPARE(failed.count(), 0);
}

// Icons are drawn and windows shown, so a full application object is needed. The slots defined
// further down are members declared in the class above and run all the same.
QTEST_MAIN(TestFaviconLoader)
namespace {

// The address is put into the JSON as it is, so it must contain no quotes or backslashes. The
// second, empty tab is what remains when a test deletes the first.
QByteArray tabsWithSite(const QString& address) {
    return QStringLiteral(
               "{\"tabs\": {\"Start\": [{\"type\": \"website\", \"name\": \"Seite\", \"path\": \"%1\"}],"
               " \"Zweit\": []}, \"settings\": {\"dashboard_name_v21_migrated\": true}}")
        .arg(address)
        .toUtf8();
}

} // namespace

void TestFaviconLoader::tabShowsIconWhenItArrives() {
    AppFixture fixture;
    fixture.fetchFavicons = true;
    // The switch for icons and the configuration have to be set before start(), which builds the
    // tabs from them.
    fixture.writeConfig(tabsWithSite(m_site.url("/rel-first")));
    DashboardApp& app = fixture.start();
    // The rows are fetched anew on each call because a re-draw may replace them. Any number of
    // rows other than one gives an empty image.
    const auto shownIcon = [&] {
        const QList<EntryRef> rows = entryRefs(app);
        return rows.size() == 1 ? rows.first()->icon().toImage() : QImage();
    };
    // First the drawn globe, then the site's own red icon after the re-draw.
    QVERIFY(!shownIcon().isNull());
    QVERIFY(shownIcon().pixelColor(8, 8) != QColor(Qt::red));
    QTRY_COMPARE_WITH_TIMEOUT(shownIcon().pixelColor(8, 8), QColor(Qt::red), WAIT_MS);
    // A 16 px icon is shown at 16 px in the 24 px list slot, never enlarged.
    QCOMPARE(shownIcon().size(), QSize(16, 16));
}

namespace {

// Builds one tab named Start with an entry for each address, shown in the given view mode. The
// last step inserts entries and mode in a single pass, so percent signs inside an address are not
// taken for placeholders.
QByteArray tabOf(const QStringList& addresses, const QString& mode) {
    QStringList entries;
    for (int i = 0; i < addresses.size(); ++i)
        entries << QStringLiteral(R"({"type": "website", "name": "Seite %1", "path": "%2"})")
                       .arg(i)
                       .arg(addresses[i]);
    return QStringLiteral(R"({"tabs": {"Start": [%1]}, "settings": {"dashboard_name_v21_migrated": true,
        "tab_view_modes": {"Start": "%2"}}})")
        .arg(entries.join(','), mode)
        .toUtf8();
}

// A missing icon counts as the wrong colour; the check for null also keeps the pixel from being
// read out of an empty image.
bool showsColour(const QPixmap& icon, QColor colour) {
    const QImage image = icon.toImage();
    return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
}

} // namespace

void TestFaviconLoader::arrivedIconShowsInItsRowsAtOnce() {
    // Enough rows to scroll; the first and the last entry are the same site.
    QStringList addresses;
    // 40 rows share 39 addresses: row 39 gets 39 % 39 = 0, the site of row 0. One arriving icon
    // must therefore reach two rows, far apart.
    for (int i = 0; i < 40; ++i)
        addresses << m_slow.url("/site/" + std::to_string(i % 39));
    AppFixture fixture;
    fixture.fetchFavicons = true;
    fixture.writeConfig(tabOf(addresses, QStringLiteral("Liste")));
    DashboardApp& app = fixture.start();
    // Lays out the window at once instead of waiting for the event loop, so the list gets its size
    // and with it a scroll range.
    app.rootWidget()->layout()->activate();
    LinkTabPage* page = app.linkPages().linkPage(QStringLiteral("Start"));
    QVERIFY(page);
    QScrollBar* bar = page->canvas->verticalScrollBar();
    int resetsBefore = page->canvas->resets();

    // What the rows show at the moment each icon is reported, and whether the tab was re-drawn
    // or scrolled for it by then.
    int arrivals = 0;
    QStringList notShown;
    bool firstBeforeRedraw = false;
    // Slots run in the order in which they were connected, so handlers attached before this one
    // have already dealt with the icon when the rows are looked at.
    connect(&app.favicons(), &FaviconLoader::iconReady, page, [&](const QString& address) {
        // Only the first arrival is judged, since the re-draw caused by an earlier icon may
        // already have happened when later ones come in.
        if (arrivals++ == 0)
            firstBeforeRedraw = page->canvas->resets() == resetsBefore && bar->value() > 0;
        for (const EntryRef& row : entryRefs(app))
            if (row->path() == address && !showsColour(row->icon(), Qt::blue))
                notShown << QStringLiteral("%1 (Zeile %2)").arg(address).arg(row->index());
    });
    QTRY_VERIFY(bar->maximum() > 0);
    // Scrolled down before any icon is there (the downloads wait for the window to be up, and
    // each answer of this host takes a while).
    QCOMPARE(arrivals, 0);
    // Scrolled to the end, the bar doubles as a witness: a re-draw goes back to the top, so a
    // value above 0 means that none has happened yet.
    bar->setValue(bar->maximum());
    // Taken again here so that resets made while the window was being built do not count.
    resetsBefore = page->canvas->resets();
    // 39 and not 40: the two rows with the same address share one download and one signal.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals, 39, WAIT_MS);
    QCOMPARE(notShown, QStringList());
    QVERIFY(firstBeforeRedraw);
    // The re-draw still follows, and scrolls to the top.
    QTRY_COMPARE(bar->value(), 0);
    QVERIFY(page->canvas->resets() > resetsBefore);
    for (const EntryRef& row : entryRefs(app))
        QVERIFY2(showsColour(row->icon(), Qt::blue), qPrintable(row->path()));
}

void TestFaviconLoader::iconOfAnotherSizeStaysOut() {
    // 64 px icons: shrunk to 24 px for "Liste", to 52 px for "Große Symbole".
    QStringList addresses;
    for (int i = 0; i < 6; ++i)
        addresses << m_slow.url("/large/" + std::to_string(i));
    AppFixture fixture;
    fixture.fetchFavicons = true;
    fixture.writeConfig(tabOf(addresses, QStringLiteral("Liste")));
    DashboardApp& app = fixture.start();
    LinkTabPage* page = app.linkPages().linkPage(QStringLiteral("Start"));
    QVERIFY(page);
    QSignalSpy ready(&app.favicons(), &FaviconLoader::iconReady);
    // The 24 px downloads are on their way when the tab changes to large icons.
    page->setViewMode(QString::fromUtf8("Große Symbole"));
    // Changing the mode asks for the icons again at 52 pixels while the downloads for 24 pixels go
    // on, so both sizes are under way for the same address.
    app.linkPages().change_tab_view_mode(QStringLiteral("Start"));
    QVERIFY(app.favicons().isLoading(addresses[0], 24) && app.favicons().isLoading(addresses[0], 52));

    QStringList wrong;
    // Looks at each change the moment it reaches the model. A 24 pixel icon that was put in and
    // soon replaced would not show in the final state, but it is caught here.
    connect(page->entries_model, &QAbstractItemModel::dataChanged, page, [&](const QModelIndex& from) {
        const QPixmap icon = page->entries_model->row(from.row()).icon;
        if (icon.size() != QSize(52, 52))
            wrong << QStringLiteral("Zeile %1: %2x%3").arg(from.row()).arg(icon.width()).arg(icon.height());
    });
    // Six addresses in two sizes make 12 reports; the unwanted small icons have to arrive too, or
    // the test would not have put them to the proof.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 12, WAIT_MS);
    // The lambda is called anew on each try, so it reads the current rows until they all show the
    // red icon at 52 pixels.
    QTRY_VERIFY([&] {
        const QList<EntryRef> rows = entryRefs(app);
        return std::all_of(rows.begin(), rows.end(), [](const EntryRef& row) {
            return row->icon().size() == QSize(52, 52) && showsColour(row->icon(), Qt::red);
        });
    }());
    QCOMPARE(wrong, QStringList());
}

void TestFaviconLoader::deletedTabIsNotTouched() {
    AppFixture fixture;
    fixture.fetchFavicons = true;
    // The slow server leaves time to delete the tab before its icon arrives.
    fixture.writeConfig(tabsWithSite(m_slow.url("/site/7")));
    DashboardApp& app = fixture.start();
    QSignalSpy ready(&app.favicons(), &FaviconLoader::iconReady);
    // Answers the question that deleting a tab asks; the answer must be ready before the call.
    fixture.prompts.answers = {true};
    app.tabs().delete_tab_from_context("Start");
    QVERIFY(!app.linkPages().linkPage("Start"));
    // Deleting the tab does not stop the download, so the icon still arrives and has no row to go
    // to.
    QVERIFY(ready.wait(WAIT_MS));
    // The arriving icon re-draws nothing: no page was made for the deleted tab.
    QTest::qWait(100);
    QVERIFY(!app.linkPages().linkPage("Start"));
    QCOMPARE(app.tabs().tabOrder().first(), QStringLiteral("Zweit"));
}

void TestFaviconLoader::overlongEntryAddressShowsDrawnIcon() {
    AppFixture fixture;
    fixture.fetchFavicons = true;
    // One character above the limit, the shortest address that has to be turned away.
    fixture.writeConfig(tabsWithSite(addressOfLength(m_site, MAX_ADDRESS_LENGTH + 1)));
    DashboardApp& app = fixture.start();
    const QList<EntryRef> rows = entryRefs(app);
    QCOMPARE(rows.size(), 1);
    // The entry keeps its place in the tab and shows a drawn icon instead of an empty spot.
    QVERIFY(!rows.first()->icon().isNull());
    // Nothing was asked of the loader, not even held back until the window is up.
    QCOMPARE(app.favicons().queued() + app.favicons().inFlight(), 0);
}

#include "test_favicon_loader.moc"
