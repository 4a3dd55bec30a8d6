// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <vector>

// The place search of the location dialog against the Open-Meteo geocoding service. No network.

// base + "/v1/search" with name, count=10, language=de, format=json in this order. The name is
// percent-encoded as UTF-8 in full, so "&", "=", "+" or "#" in it stay part of the name.
QUrl geocodingSearchUrl(const QString& base, const QString& name);

// One line of the result list: "{name}, {admin1}, {country}" (each empty when missing) with comma
// runs collapsed; the ends are kept.
QString geocodingResultLine(const Json& result);

// A result the dialog can offer: its line and the location record chosen with it.
struct GeocodingPlace {
    QString line;
    Json record; // {city: name, region: admin1, country, lat: latitude, lon: longitude}
};

// The usable results of an answer, in its order: the objects of its `results` list whose latitude
// and longitude are numbers. Empty when the list is missing or null, the answer is not JSON or has
// another shape ("Keine Ergebnisse gefunden").
std::vector<GeocodingPlace> geocodingPlaces(const QByteArray& body);
