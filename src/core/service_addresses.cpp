// SPDX-License-Identifier: MIT
#include "core/service_addresses.h"
#include "core/console_log.h"

#include "core/json.h"
#include "core/platform/platform.h"

#include <QFile>
#include <cstdio>

namespace {

const QMap<QString, QString>& defaults() {
    static const QMap<QString, QString> map = {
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
    };
    return map;
}

QString withoutTrailingSlash(QString url) {
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

} // namespace

ServiceAddresses::ServiceAddresses() : m_bases(defaults()) {}

QStringList ServiceAddresses::knownServices() {
    return defaults().keys();
}

QString ServiceAddresses::base(const QString& service) const {
    return m_bases.value(service);
}

QString ServiceAddresses::url(const QString& service, const QString& path) const {
    return base(service) + path;
}

void ServiceAddresses::setBase(const QString& service, const QString& baseUrl) {
    m_bases.insert(service, withoutTrailingSlash(baseUrl.trimmed()));
}

QString ServiceAddresses::applyOverridesFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!doc.is_object())
        return QStringLiteral("kein JSON-Objekt");
    for (const auto& [name, value] : doc.items()) {
        if (value.is_string())
            setBase(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
    }
    return {};
}

ServiceAddresses ServiceAddresses::fromEnvironment(const Platform& platform) {
    ServiceAddresses addresses;
    const auto file = platform.environment(QStringLiteral("DASHBOARD_SERVICE_OVERRIDES"));
    if (file && !file->trimmed().isEmpty()) {
        const QString error = addresses.applyOverridesFile(file->trimmed());
        consoleLine(QStringLiteral("Dienstadressen"), error.isEmpty() ? file->trimmed() : error);
    }
    return addresses;
}
