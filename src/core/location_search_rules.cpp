// SPDX-License-Identifier: MIT
#include "core/location_search_rules.h"

#include "core/json_values.h"
#include "core/location_rules.h"
#include "core/query_url.h"

#include <QUrlQuery>

namespace {

// Builds the place search request and turns its answer into entries the user can pick.
// geocodingPlaces parses the body, walks the results list and pairs each usable object's display
// line with a location record, both drawn from the same fields through member, which gives an
// empty text for a missing key. Nothing is kept between calls, and unusable input shortens the
// list instead of raising an error.
QString member(const Json& object, const char* key) {
    const Json* value = jsonMember(object, key);
    return value ? jsonScalarText(*value) : QString();
}

} // namespace

QUrl geocodingSearchUrl(const QString& base, const QString& name) {
    return urlWithQuery(base, QStringLiteral("/v1/search"),
                        {{QStringLiteral("name"), name},
                         {QStringLiteral("count"), QStringLiteral("10")},
                         {QStringLiteral("language"), QStringLiteral("de")},
                         {QStringLiteral("format"), QStringLiteral("json")}});
}

// Missing parts are joined as empty texts first and the commas cleaned afterwards: "Berlin", no
// admin1 and "Deutschland" give "Berlin, , Deutschland", then "Berlin, Deutschland".
QString geocodingResultLine(const Json& result) {
    return collapseCommaRuns(member(result, "name") + QStringLiteral(", ") + member(result, "admin1") +
                             QStringLiteral(", ") + member(result, "country"));
}

std::vector<GeocodingPlace> geocodingPlaces(const QByteArray& body) {
    std::vector<GeocodingPlace> places;
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer)
        return places;
    const Json* results = jsonMember(*answer, "results");
    if (!results || !results->is_array())
        return places;
    for (const Json& result : *results) {
        if (!result.is_object())
            continue;
        const Json* latitude = jsonMember(result, "latitude");
        const Json* longitude = jsonMember(result, "longitude");
        // The pointer is tested before it is read, so a missing coordinate and an unreadable one
        // both end as nullopt.
        const std::optional<double> lat = latitude ? readJsonNumber(*latitude) : std::nullopt;
        const std::optional<double> lon = longitude ? readJsonNumber(*longitude) : std::nullopt;
        // A place without coordinates could not be looked up later; it is not offered.
        if (!lat || !lon)
            continue;
        places.push_back(
            {geocodingResultLine(result), locationRecord(member(result, "name"), member(result, "admin1"),
                                                         member(result, "country"), *lat, *lon)});
    }
    return places;
}
