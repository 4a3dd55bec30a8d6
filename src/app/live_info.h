// SPDX-License-Identifier: MIT
#pragma once

#include "app/text_var.h"

#include <QObject>
#include <QString>
#include <optional>

// The live information of the header: the current place, its weather, the Kp index and the NOTAM
// count. Owns the texts the header labels show.
class LiveInfo : public QObject {
    Q_OBJECT
public:
    explicit LiveInfo(QObject* parent = nullptr);

    const QString& current_city() const { return m_currentCity; }
    std::optional<double> current_lat() const { return m_currentLat; }
    std::optional<double> current_lon() const { return m_currentLon; }
    void setCurrentLocation(const QString& city, std::optional<double> lat, std::optional<double> lon);

    TextVar& location_var() { return m_locationVar; }
    TextVar& weather_var() { return m_weatherVar; }
    TextVar& kp_var() { return m_kpVar; }
    TextVar& notam_var() { return m_notamVar; }

private:
    QString m_currentCity;
    std::optional<double> m_currentLat;
    std::optional<double> m_currentLon;
    TextVar m_locationVar{QStringLiteral("Standort wird ermittelt ...")};
    TextVar m_weatherVar{QStringLiteral("Wetter wird geladen ...")};
    TextVar m_kpVar{QStringLiteral("KP-Index wird geladen ...")};
    TextVar m_notamVar;
};
