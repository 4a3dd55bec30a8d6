// SPDX-License-Identifier: MIT
#include "core/location_rules.h"

#include "core/json_values.h"

namespace {

// A missing key, null, a list and an object all give the same empty text, so callers need no
// separate check for them.
QString member(const Json& object, const char* key) {
    const Json* value = jsonMember(object, key);
    return value ? jsonScalarText(*value) : QString();
}

// An empty city counts as missing, so records built from an answer always name one; region and
// country may stay empty.
QString cityOrDefault(const Json& object) {
    const QString city = member(object, "city");
    return city.isEmpty() ? QStringLiteral("Unbekannter Ort") : city;
}

// Goes through readJsonNumber, so a coordinate sent as text, such as "48.2", is accepted like a
// number.
std::optional<double> coordinate(const Json& object, const char* key) {
    const Json* value = jsonMember(object, key);
    return value ? readJsonNumber(*value) : std::nullopt;
}

bool isStripped(QChar c) {
    return c.isSpace() || c == QLatin1Char(',');
}

} // namespace

// The keys are the ones placeFromLocationRecord reads back, so a renamed key has to change in
// both. Json keeps insertion order, so the order of these lines is the order in the document.
Json locationRecord(const QString& city, const QString& region, const QString& country, double lat,
                    double lon) {
    Json record = Json::object();
    record["city"] = city.toStdString();
    record["region"] = region.toStdString();
    record["country"] = country.toStdString();
    record["lat"] = lat;
    record["lon"] = lon;
    return record;
}

// A missing or unreadable coordinate refuses the whole answer, while missing names only leave a
// default city or empty texts.
std::optional<Json> locationFromIpapi(const QByteArray& body) {
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    const std::optional<double> lat = coordinate(*answer, "latitude");
    const std::optional<double> lon = coordinate(*answer, "longitude");
    if (!lat || !lon)
        return std::nullopt;
    return locationRecord(cityOrDefault(*answer), member(*answer, "region"), member(*answer, "country_name"),
                          *lat, *lon);
}

// Builds the same record as locationFromIpapi from an answer with other key names, and also
// requires its status to be "success".
std::optional<Json> locationFromIpApi(const QByteArray& body) {
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    const Json* status = jsonMember(*answer, "status");
    // The type is tested before get_ref, which throws when the value is not a string.
    if (!status || !status->is_string() || status->get_ref<const std::string&>() != "success")
        return std::nullopt;
    const std::optional<double> lat = coordinate(*answer, "lat");
    const std::optional<double> lon = coordinate(*answer, "lon");
    if (!lat || !lon)
        return std::nullopt;
    return locationRecord(cityOrDefault(*answer), member(*answer, "regionName"), member(*answer, "country"),
                          *lat, *lon);
}

// An empty object means that no manual location is set, just like null or any other type.
bool isManualLocation(const Json& manualLocation) {
    return manualLocation.is_object() && !manualLocation.empty();
}

// Reads back what locationRecord wrote. Coordinates are required; a missing city stays empty here
// and gets no default.
std::optional<Place> placeFromLocationRecord(const Json& record) {
    if (!record.is_object())
        return std::nullopt;
    const std::optional<double> lat = coordinate(record, "lat");
    const std::optional<double> lon = coordinate(record, "lon");
    if (!lat || !lon)
        return std::nullopt;
    return Place{member(record, "city"), member(record, "region"), member(record, "country"), *lat, *lon};
}

// Reduces commas with nothing but white space between them to the first one. In "Wien, , Austria"
// the first comma is copied, the blank and the second comma are skipped, and the blank before
// "Austria" is kept because no comma follows: "Wien, Austria".
QString collapseCommaRuns(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        result += c;
        ++i;
        if (c != QLatin1Char(','))
            continue;
        // Swallow "<white space>," as long as another comma follows; keep the blanks after the last.
        for (;;) {
            qsizetype next = i;
            while (next < text.size() && text.at(next).isSpace())
                ++next;
            if (next < text.size() && text.at(next) == QLatin1Char(','))
                i = next + 1;
            else
                break;
        }
    }
    return result;
}

QString locationText(const QString& city, const QString& region, const QString& country) {
    // Joins all three parts even when some are empty and leaves the surplus commas to the steps
    // after it. Without a region, "📍 Wien, , Austria" becomes "📍 Wien, Austria".
    const QString text = collapseCommaRuns(QString::fromUtf8("📍 ") + city + QStringLiteral(", ") + region +
                                           QStringLiteral(", ") + country);
    // Trims commas and white space at both ends, which removes what a missing country leaves: "📍
    // Wien, Wien, " ends as "📍 Wien, Wien". With all three parts empty only the pin remains.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isStripped(text.at(begin)))
        ++begin;
    while (end > begin && isStripped(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
