// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The weather of the header from the Open-Meteo forecast service. No network.

inline const QString WEATHER_UNAVAILABLE_TEXT = QString::fromUtf8("Wetterdaten nicht verfügbar");

// German description of a WMO weather code; "Unbekannt" for codes outside the table and -1.
QString weather_description(qint64 code);

// base + "/v1/forecast" with latitude, longitude (plain decimal text), current =
// "temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m" and timezone = "auto", in
// this order.
QUrl forecastUrl(const QString& base, double lat, double lon);

// "🌡 {temperature} °C | {description} | 💧 {humidity} % | Wind {wind} km/h" from the answer's
// `current` object, each number exactly as the service wrote it (18.0 stays "18.0"), "?" for a
// missing value. nullopt when the weather cannot be shown (WEATHER_UNAVAILABLE_TEXT): no JSON,
// not an object, an error object, or a `current` that is no object.
std::optional<QString> weatherText(const QByteArray& body);

// The place of the weather search: the current city, else the manual location's city, else "Wetter".
QString weatherSearchPlace(const QString& currentCity, const QString& manualCity);
// searchBase + "/search?q=" + "Wetter <place>", percent-encoded as UTF-8 (a blank is %20).
QString weatherSearchUrl(const QString& searchBase, const QString& place);
