// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Where the dashboard stands: the location record {city, region, country, lat, lon} as the IP
// location services and the manual choice give it, and the header's location text. No network.

inline const QString LOCATION_NOT_FOUND_TEXT = QString::fromUtf8("📍 Standort nicht ermittelbar");

// A location record with this key order; lat and lon are numbers.
Json locationRecord(const QString& city, const QString& region, const QString& country, double lat,
                    double lon);

// The record from an ipapi "/json/" answer: city (default "Unbekannter Ort"), region, country from
// country_name, lat/lon from latitude/longitude. nullopt when the answer is not a JSON object or
// either coordinate is missing, null or not a number (the rate-limit answer and the free tier's
// "Sign up to access" texts among them): the next service is asked then.
std::optional<Json> locationFromIpapi(const QByteArray& body);

// The record from an IP-API "/json/" answer when its status is "success": city (default
// "Unbekannter Ort"), region from regionName, country, lat, lon. nullopt otherwise, and when a
// coordinate is not a number.
std::optional<Json> locationFromIpApi(const QByteArray& body);

// A manual location is set when the setting is a non-empty object; null or {} mean automatic.
bool isManualLocation(const Json& manualLocation);

// The current place taken from a location record: texts empty when missing; nullopt when the
// record is no object or a coordinate is missing or not a number.
struct Place {
    QString city;
    QString region;
    QString country;
    double lat = 0.0;
    double lon = 0.0;
};
std::optional<Place> placeFromLocationRecord(const Json& record);

// Every run of a comma, optional white space and a comma becomes one comma ("a, , b" -> "a, b").
QString collapseCommaRuns(const QString& text);

// "📍 {city}, {region}, {country}" with comma runs collapsed and blanks and commas stripped from
// both ends: empty parts leave no stray comma ("📍 Berlin, Deutschland", "📍 Berlin").
QString locationText(const QString& city, const QString& region, const QString& country);
