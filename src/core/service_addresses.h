// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class Platform;

// Base addresses of every outside service. Built-in defaults can be replaced by a JSON file
// { "<service>": "<base URL>" } named by DASHBOARD_SERVICE_OVERRIDES (tests, mirrors).
class ServiceAddresses {
public:
    ServiceAddresses();

    // Defaults plus the overrides file named in the environment, if any.
    static ServiceAddresses fromEnvironment(const Platform& platform);

    // Base URL without trailing slash; empty for an unknown name.
    QString base(const QString& service) const;
    // Base URL joined with an absolute path such as "/json/".
    QString url(const QString& service, const QString& path) const;

    void setBase(const QString& service, const QString& baseUrl);
    // Reads an overrides file; returns an error text, empty on success.
    QString applyOverridesFile(const QString& path);

    static QStringList knownServices();

private:
    QMap<QString, QString> m_bases;
};
