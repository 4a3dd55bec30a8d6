// SPDX-License-Identifier: MIT
#include "core/service_addresses.h"

#include "support/capture_stdout.h"
#include "support/fake_platform.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks the table of service names and default addresses, how URLs are put together from a base,
// a path and a query, and how a JSON file named by an environment variable replaces single
// addresses. The console reports of that file are compared word for word.
class TestServiceAddresses : public QObject {
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void urlsAreBuiltFromParts();
    void overridesFile();
    void unreadableOverridesFile();
};

void TestServiceAddresses::defaults_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    // The name is also the key that an overrides file uses. A new service needs a row here and a
    // higher count in defaults().
    const QList<std::pair<const char*, const char*>> rows = {
        {"ipapi", "https://ipapi.co"},
        {"ip_api", "http://ip-api.com"},
        {"open_meteo_forecast", "https://api.open-meteo.com"},
        {"open_meteo_geocoding", "https://geocoding-api.open-meteo.com"},
        {"swpc_data", "https://services.swpc.noaa.gov"},
        {"swpc_products", "https://www.swpc.noaa.gov"},
        {"nfon_status", "https://status.nfon.com"},
        {"nfon_website", "https://www.nfon.com"},
        {"aruba_status", "https://centralstatus.arubanetworking.hpe.com"},
        {"update", "https://www.orvantis.de"},
        {"web_search", "https://www.google.com"},
        {"notam_portal", "https://secais.dfs.de"},
        {"notam_api_portal", "https://developer.cirium.com"},
    };
    for (const auto& [name, base] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(base);
}

void TestServiceAddresses::defaults() {
    QFETCH(QString, name);
    QFETCH(QString, base);
    // An unknown name yields an empty optional, so QVERIFY has to come before it is dereferenced.
    // The way back from service to name must give the same string.
    const std::optional<Service> service = ServiceAddresses::serviceNamed(name);
    QVERIFY(service);
    QCOMPARE(ServiceAddresses::serviceName(*service), name);
    QCOMPARE(ServiceAddresses().base(*service).toString(), base);
    // Every service is in the table above, and only those.
    QCOMPARE(ServiceAddresses::allServices().size(), 13);
}

void TestServiceAddresses::urlsAreBuiltFromParts() {
    ServiceAddresses addresses;
    // The start page is the base with a slash at its end, which base() itself leaves out.
    QCOMPARE(addresses.notamPortalStartPage().toString(), QStringLiteral("https://secais.dfs.de/"));
    QCOMPARE(addresses.notamApiPortalPage().toString(),
             QStringLiteral("https://developer.cirium.com/apis/cirium-sky-api/notam"));

    // A mirror below a path keeps its path; the query is encoded by QUrlQuery.
    QVERIFY(addresses.setBase(Service::OpenMeteoGeocoding, QUrl("http://127.0.0.1:8080/spiegel/")));
    QUrlQuery query;
    // The space, the umlaut and above all the "&" need encoding: left as it is, the "&" would end
    // the name and begin another parameter. It is expected as %26.
    query.addQueryItem(QStringLiteral("name"), QString::fromUtf8("Bad Tölz & Umgebung"));
    query.addQueryItem(QStringLiteral("count"), QStringLiteral("10"));
    // The base was set with a slash at its end and the path begins with one; the result has a
    // single slash between "spiegel" and "v1".
    const QUrl search = addresses.url(Service::OpenMeteoGeocoding, QStringLiteral("/v1/search"), query);
    // FullyEncoded, because the default form of toString() decodes parts for display and would
    // hide the difference.
    QCOMPARE(search.toString(QUrl::FullyEncoded),
             QStringLiteral(
                 "http://127.0.0.1:8080/spiegel/v1/search?name=Bad%20T%C3%B6lz%20%26%20Umgebung&count=10"));

    // Anything but an http(s) address with a host is refused and changes nothing.
    for (const char* bad : {"ftp://mirror.example", "mirror.example", "https://", ""})
        QVERIFY2(!addresses.setBase(Service::Update, QUrl(bad)), bad);
    // Still the default after four refused attempts.
    QCOMPARE(addresses.base(Service::Update).toString(), QStringLiteral("https://www.orvantis.de"));
}

void TestServiceAddresses::overridesFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dienste.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One entry for each outcome. "ipapi" and "notam_portal" are taken, "wetter" and "swpc" are no
    // service names, 5 is not a string and "kein url" not an http address. "swpc" has a bad value
    // too but is reported once, as unknown.
    file.write(R"({"ipapi": "http://127.0.0.1:9001/", "wetter": "http://127.0.0.1:1", "update": 5,
                   "notam_portal": "http://127.0.0.1:9002/ais", "swpc": "x", "web_search": "kein url"})");
    // Closed before the file is read, so that the buffered text is on disk.
    file.close();

    FakePlatform platform;
    // The space before the path must be cut off: the expected console line has the path without
    // it.
    platform.env.insert(QStringLiteral("DASHBOARD_SERVICE_OVERRIDES"), QStringLiteral(" ") + path);
    std::optional<ServiceAddresses> addresses;
    const QByteArray console =
        captureStdout([&] { addresses = ServiceAddresses::fromEnvironment(platform); });
    // First the file, then the unknown names, then the invalid ones. Names keep the order of the
    // file: "wetter" comes before "swpc".
    QCOMPARE(console, QByteArray("Dienstadressen: ") + path.toUtf8() +
                          "\nDienstadressen unbekannt: wetter, swpc\n"
                          "Dienstadressen ungültig: update, web_search\n");
    QCOMPARE(addresses->base(Service::Ipapi).toString(), QStringLiteral("http://127.0.0.1:9001"));
    // The path of the override is kept, and the start page adds its slash: "/ais" becomes "/ais/".
    QCOMPARE(addresses->notamPortalStartPage().toString(), QStringLiteral("http://127.0.0.1:9002/ais/"));
    // A rejected entry leaves its own service at the default and does not stop the others from
    // being taken.
    QCOMPARE(addresses->base(Service::Update).toString(), QStringLiteral("https://www.orvantis.de"));
    QCOMPARE(addresses->base(Service::WebSearch).toString(), QStringLiteral("https://www.google.com"));
}

void TestServiceAddresses::unreadableOverridesFile() {
    QTemporaryDir dir;
    FakePlatform platform;
    const QString broken = dir.filePath(QStringLiteral("kaputt.json"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Breaks off after the colon, so the text is not valid JSON.
    file.write("{\"ipapi\": ");
    file.close();
    platform.env.insert(QStringLiteral("DASHBOARD_SERVICE_OVERRIDES"), broken);
    std::optional<ServiceAddresses> addresses;
    // One message stands for the whole file; the line naming its path is not printed in this case.
    QCOMPARE(captureStdout([&] { addresses = ServiceAddresses::fromEnvironment(platform); }),
             QByteArray("Dienstadressen: kein JSON-Objekt\n"));
    QCOMPARE(addresses->base(Service::Ipapi).toString(), QStringLiteral("https://ipapi.co"));

    // No variable: defaults, and not a word.
    platform.env.remove(QStringLiteral("DASHBOARD_SERVICE_OVERRIDES"));
    QCOMPARE(captureStdout([&] { addresses = ServiceAddresses::fromEnvironment(platform); }), QByteArray());
}

// No widgets are involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestServiceAddresses)
#include "test_service_addresses.moc"
