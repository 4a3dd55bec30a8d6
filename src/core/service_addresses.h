// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

class Platform;

// Every outside service the program talks to or opens in the browser.
enum class Service {
    Ipapi,
    IpApi,
    OpenMeteoForecast,
    OpenMeteoGeocoding,
    SwpcData,
    SwpcProducts,
    NfonStatus,
    NfonWebsite,
    ArubaStatus,
    Update,
    WebSearch,
    NotamPortal,    // the aeronautical information portal opened from the header's NOTAM text
    NotamApiPortal, // the API developer portal whose NOTAM page the settings link to
};

// Base addresses of every outside service. Built-in defaults can be replaced by a JSON file
// { "<service>": "<base URL>" } named by DASHBOARD_SERVICE_OVERRIDES (tests, mirrors); the names
// in that file are those of serviceName().
class ServiceAddresses {
public:
    ServiceAddresses();

    // Defaults plus the overrides file named in the environment, if any; one console line says
    // which file was read, or why not, and one more names entries that mean no service.
    static ServiceAddresses fromEnvironment(const Platform& platform);

    // The base address, without a trailing slash on its path.
    QUrl base(Service service) const;
    // The base with path appended to its own path ("/json/" on "https://host/api" gives
    // "https://host/api/json/") and the query set; the path is taken as decoded text.
    QUrl url(Service service, const QString& path, const QUrlQuery& query = {}) const;

    // Replaces a base address; false (and nothing changed) for anything but an http or https
    // address with a host.
    bool setBase(Service service, const QUrl& baseUrl);

    struct OverridesResult {
        QString error;            // the file could not be read or is no JSON object
        QStringList unknownNames; // names that mean no service
        QStringList badAddresses; // names whose value is no usable address
    };
    OverridesResult applyOverridesFile(const QString& path);

    // The start page of the aeronautical information portal, and the NOTAM page of the API
    // developer portal (a fixed path on its host).
    QUrl notamPortalStartPage() const;
    QUrl notamApiPortalPage() const;

    static QString serviceName(Service service);
    static std::optional<Service> serviceNamed(const QString& name);
    static QList<Service> allServices();

private:
    QMap<Service, QUrl> m_bases;
};
