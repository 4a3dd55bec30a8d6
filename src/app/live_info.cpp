// SPDX-License-Identifier: MIT
#include "app/live_info.h"

LiveInfo::LiveInfo(QObject* parent) : QObject(parent) {}

void LiveInfo::setCurrentLocation(const QString& city, std::optional<double> lat, std::optional<double> lon) {
    m_currentCity = city;
    m_currentLat = lat;
    m_currentLon = lon;
}
