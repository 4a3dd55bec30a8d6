// SPDX-License-Identifier: MIT
#include "core/service_addresses.h"

#include "core/console_log.h"
#include "core/json.h"
#include "core/platform/platform.h"

#include <QFile>
#include <array>

namespace {

// Keeps one base address per outside service and builds request and browser addresses from it. A
// fixed table ties each service to its name and default base; the constructor copies the bases
// into a map, and name lookups search the table. Overrides from a JSON file go through setBase,
// which checks and normalises an address before it replaces the map entry. Later calls to url()
// then build on the replaced base, so overrides must be applied before addresses are handed out.
struct Known {
    Service service;
    const char* name;
    const char* base;
};

// The names are those of the overrides file and the README; keep the three in step.
constexpr std::array<Known, 13> KNOWN = {{
    {Service::Ipapi, "ipapi", "https://ipapi.co"},
    {Service::IpApi, "ip_api", "http://ip-api.com"},
    {Service::OpenMeteoForecast, "open_meteo_forecast", "https://api.open-meteo.com"},
    {Service::OpenMeteoGeocoding, "open_meteo_geocoding", "https://geocoding-api.open-meteo.com"},
    {Service::SwpcData, "swpc_data", "https://services.swpc.noaa.gov"},
    {Service::SwpcProducts, "swpc_products", "https://www.swpc.noaa.gov"},
    {Service::NfonStatus, "nfon_status", "https://status.nfon.com"},
    {Service::NfonWebsite, "nfon_website", "https://www.nfon.com"},
    {Service::ArubaStatus, "aruba_status", "https://centralstatus.arubanetworking.hpe.com"},
    {Service::Update, "update", "https://www.orvantis.de"},
    {Service::WebSearch, "web_search", "https://www.google.com"},
    {Service::NotamPortal, "notam_portal", "https://secais.dfs.de"},
    {Service::NotamApiPortal, "notam_api_portal", "https://developer.cirium.com"},
}};

// Begins with a slash because url() joins base path and path by plain concatenation.
constexpr const char* NOTAM_API_PORTAL_PATH = "/apis/cirium-sky-api/notam";

bool isWebBase(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QUrl withoutTrailingSlash(QUrl url) {
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

} // namespace

// The defaults skip setBase and its normalising, so the table's bases must be written without a
// trailing slash.
ServiceAddresses::ServiceAddresses() {
    for (const Known& known : KNOWN)
        m_bases.insert(known.service, QUrl(QString::fromLatin1(known.base)));
}

QList<Service> ServiceAddresses::allServices() {
    QList<Service> services;
    for (const Known& known : KNOWN)
        services << known.service;
    return services;
}

// A service without a row in the table gives an empty name.
QString ServiceAddresses::serviceName(Service service) {
    for (const Known& known : KNOWN)
        if (known.service == service)
            return QString::fromLatin1(known.name);
    return {};
}

// The match is exact, letter case included: "Ipapi" is not found, "ipapi" is.
std::optional<Service> ServiceAddresses::serviceNamed(const QString& name) {
    for (const Known& known : KNOWN)
        if (name == QLatin1String(known.name))
            return known.service;
    return std::nullopt;
}

QUrl ServiceAddresses::base(Service service) const {
    return m_bases.value(service);
}

// The path should start with a slash, since a base may have no path of its own. An empty query
// leaves the one the base carries, if any; another replaces it.
QUrl ServiceAddresses::url(Service service, const QString& path, const QUrlQuery& query) const {
    QUrl url = base(service);
    url.setPath(url.path(QUrl::FullyDecoded) + path, QUrl::DecodedMode);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QUrl ServiceAddresses::notamPortalStartPage() const {
    return url(Service::NotamPortal, QStringLiteral("/"));
}

QUrl ServiceAddresses::notamApiPortalPage() const {
    return url(Service::NotamApiPortal, QString::fromLatin1(NOTAM_API_PORTAL_PATH));
}

bool ServiceAddresses::setBase(Service service, const QUrl& baseUrl) {
    if (!isWebBase(baseUrl))
        return false;
    m_bases.insert(service, withoutTrailingSlash(baseUrl));
    return true;
}

// Entries are applied one by one, so good ones take effect even when others are reported as
// unknown or bad. With an error set, no base has changed.
ServiceAddresses::OverridesResult ServiceAddresses::applyOverridesFile(const QString& path) {
    OverridesResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // With exceptions off, malformed text gives a discarded value, which is no object either, so
    // it ends in the same error as a valid array or number.
    const Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!doc.is_object()) {
        result.error = QStringLiteral("kein JSON-Objekt");
        return result;
    }
    for (const auto& [key, value] : doc.items()) {
        const QString name = QString::fromStdString(key);
        const std::optional<Service> service = serviceNamed(name);
        // An unknown name is reported without looking at its value. For a known one the string
        // test must come before get, which throws on any other type.
        if (!service)
            result.unknownNames << name;
        else if (!value.is_string() ||
                 !setBase(*service, QUrl(QString::fromStdString(value.get<std::string>()).trimmed())))
            result.badAddresses << name;
    }
    return result;
}

ServiceAddresses ServiceAddresses::fromEnvironment(const Platform& platform) {
    ServiceAddresses addresses;
    const auto file = platform.environment(QStringLiteral("DASHBOARD_SERVICE_OVERRIDES"));
    // A variable holding only spaces counts as unset: the defaults stay and nothing is printed.
    if (!file || file->trimmed().isEmpty())
        return addresses;
    const OverridesResult result = addresses.applyOverridesFile(file->trimmed());
    consoleLine(QStringLiteral("Dienstadressen"), result.error.isEmpty() ? file->trimmed() : result.error);
    if (!result.unknownNames.isEmpty())
        consoleLine(QStringLiteral("Dienstadressen unbekannt"),
                    result.unknownNames.join(QStringLiteral(", ")));
    if (!result.badAddresses.isEmpty())
        consoleLine(QStringLiteral("Dienstadressen ungültig"),
                    result.badAddresses.join(QStringLiteral(", ")));
    return addresses;
}
