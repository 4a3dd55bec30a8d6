// SPDX-License-Identifier: MIT
#pragma once

#include "core/constants.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The NOTAM count of the header: the effective source, the request, the answer shapes and the
// radius test. No network; the key is never part of a returned description.

inline const QString NOTAM_CHECKING_TEXT = QString::fromUtf8("NOTAM 15 km: wird geprüft ...");

// A source setting wins when it is not empty after trimming; otherwise the environment value
// (read once at start) trimmed. Used for the URL and the key.
QString effectiveNotamSetting(const QString& setting, const QString& environment);
// The same for the header name, which falls back to "Authorization" and is never empty.
QString effectiveNotamKeyHeader(const QString& setting, const QString& environment);

// The value sent for the key: "Bearer " + key when the header is "Authorization" (any letter case)
// and the key does not already begin with "bearer " or "basic " (any letter case); the key unchanged
// otherwise.
QString notamKeyHeaderValue(const QString& headerName, const QString& key);

struct NotamKeyHeader {
    QByteArray name;
    QByteArray value;
};
// The header that carries the key: nullopt without a key. `error` is set (and no header given)
// when the name is no HTTP token or the key holds control characters such as line breaks, which
// would smuggle further headers into the request.
struct NotamKeyHeaderResult {
    std::optional<NotamKeyHeader> header;
    QString error;
};
NotamKeyHeaderResult notamKeyHeader(const QString& headerName, const QString& key);

// The URL template filled in: {lat}, {lon} and {radius_km} become the numbers in plain decimal
// form ("52.52", "15.0"); a format after a colon is applied as in "{lat:.4f}" ([sign][0][width]
// [.precision][type], type one of f F e E g G % or none). "{{" and "}}" stand for literal braces.
// Everything else of the template is kept as written; the numbers add nothing but digits, sign,
// point, exponent and blanks. `error` is set for other placeholders, unbalanced braces, an
// unsupported format, or a result that is no http(s) address.
struct NotamUrlResult {
    QUrl url;
    QString error;
};
NotamUrlResult fillNotamUrlTemplate(const QString& urlTemplate, double lat, double lon,
                                    double radiusKm = NOTAM_RADIUS_KM);

// Great-circle distance in kilometres (haversine, Earth radius 6371.0088 km).
double haversine_km(double lat1, double lon1, double lat2, double lon2);
// The same for values that are numbers or numeric texts; nullopt when one is neither.
std::optional<double> haversine_km(const Json& lat1, const Json& lon1, const Json& lat2, const Json& lon2);

// The list of items of an answer: the answer itself when it is an array, else the first array
// among its keys notams, rows, features, data, results, items; an empty array otherwise. The
// result refers into `answer` (or to a static empty array) and lives as long as it.
const Json& extract_notam_items(const Json& answer);

// Whether an item touches the circle of NOTAM_RADIUS_KM around the place: items that are no
// object or have no usable coordinates count; GeoJSON Point coordinates (lon, lat) replace top
// level values, `properties` win over both; the item's own radius_km (else radius, else 0)
// widens the circle.
bool notam_item_hits_radius(const Json& item, double lat, double lon);

// What the NOTAM label shows: a state ("active", "clear", "error", "checking") and its text;
// `failure` is the description for the console line, set only for a failed query.
struct NotamStatus {
    QString state;
    QString text;
    QString failure;
};

// The checks before any request, in order: no place ("Standort fehlt"), no HTTP client ("keine
// Verbindung"), no URL ("Datenquelle fehlt"). nullopt when the query may go ahead.
std::optional<NotamStatus> notamPrecheck(std::optional<double> lat, std::optional<double> lon,
                                         bool hasHttpClient, const QString& url);
// The status from an answer body: "NOTAM 15 km: {count} aktiv" or "NOTAM 15 km: keine"; a body
// that is not JSON is a failed query.
NotamStatus notamStatusFromAnswer(const QByteArray& body, double lat, double lon);
// A failed query (template, network, HTTP status, JSON): "NOTAM 15 km: Verbindungsfehler".
NotamStatus notamQueryFailure(const QString& description);

// Text colour of a state: active "#FF6B6B", clear "#4ADE80", any other "#CBD5E1".
QString notamStateColor(const QString& state);
