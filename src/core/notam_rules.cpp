// SPDX-License-Identifier: MIT
#include "core/notam_rules.h"

#include "core/helpers.h"
#include "core/json_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

// Prepares the NOTAM request and turns its answer into the label's status. For the request, the
// effective settings and notamKeyHeader settle the source and header, while fillNotamUrlTemplate
// writes the numbers through parseFormat and formatNumber. For the answer, notamStatusFromAnswer
// parses the body, extract_notam_items finds the list and notam_item_hits_radius tests the items
// with haversine_km, reading their keys through ItemKeys. Items that cannot be measured count as
// hits, so doubt raises the count instead of hiding a notice.
constexpr double EARTH_RADIUS_KM = 6371.0088;
// A URL has no use for wider fields or longer fractions; bounded so a template cannot blow up.
constexpr int MAX_FORMAT_WIDTH = 64;
constexpr int MAX_FORMAT_PRECISION = 20;

// The defaults describe an empty format: sign '-' marks negative numbers only, precision -1 means
// none was given (0 is a real precision), and type 0 means no type letter.
struct NumberFormat {
    char sign = '-';
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    char type = 0;
};

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One pass from left to right with i as the shared cursor; each part is optional but the order is
// fixed. "+08.3f" gives sign '+', zeroPad, width 8, precision 3 and type 'f'. "8x" reads width 8
// and then fails because x is left over.
std::optional<NumberFormat> parseFormat(const QString& pattern) {
    NumberFormat format;
    qsizetype i = 0;
    const auto number = [&](int limit) -> std::optional<int> {
        int value = 0;
        const qsizetype start = i;
        while (i < pattern.size() && isDigit(pattern.at(i))) {
            value = value * 10 + (pattern.at(i).unicode() - '0');
            // Testing after each digit keeps value from overflowing however long the digit run is:
            // with limit 64, "999" already stops at 99.
            if (value > limit)
                return std::nullopt;
            ++i;
        }
        if (i == start)
            return std::nullopt;
        return value;
    };
    if (i < pattern.size() && QStringLiteral("+- ").contains(pattern.at(i)))
        format.sign = pattern.at(i++).toLatin1();
    // The padding zero has to be taken before the width; otherwise "08" would read as plain width
    // 8 and lose the zero padding.
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('0')) {
        format.zeroPad = true;
        ++i;
    }
    if (i < pattern.size() && isDigit(pattern.at(i))) {
        const std::optional<int> width = number(MAX_FORMAT_WIDTH);
        if (!width)
            return std::nullopt;
        format.width = *width;
    }
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('.')) {
        ++i;
        // After the point at least one digit is required, because number() returns nullopt when it
        // consumed nothing: ".f" is refused, while "f" alone keeps precision -1.
        const std::optional<int> precision = number(MAX_FORMAT_PRECISION);
        if (!precision)
            return std::nullopt;
        format.precision = *precision;
    }
    if (i < pattern.size() && QStringLiteral("fFeEgG%").contains(pattern.at(i)))
        format.type = pattern.at(i++).toLatin1();
    if (i != pattern.size())
        return std::nullopt;
    return format;
}

// The pattern must take one int precision and one double, in that order. The buffer holds the
// longest case: a double has at most 309 digits before the point, and MAX_FORMAT_PRECISION adds 20
// after it, 330 characters with the point. Raising that limit means checking this size again.
QString printed(const char* pattern, int precision, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, precision, value);
    return QString::fromLatin1(buffer);
}

QString formatNumber(double value, const NumberFormat& format) {
    // Digits are made from the magnitude and the sign is added at the end, so that zero padding
    // can go between the two.
    const double magnitude = std::fabs(value);
    const int precision = format.precision;
    QString digits;
    switch (format.type) {
    case 'f':
    case 'F':
        digits = printed("%.*f", precision < 0 ? 6 : precision, magnitude);
        break;
    case 'e':
        digits = printed("%.*e", precision < 0 ? 6 : precision, magnitude);
        break;
    case 'E':
        digits = printed("%.*E", precision < 0 ? 6 : precision, magnitude);
        break;
    case 'g':
        digits = printed("%.*g", precision < 0 ? 6 : std::max(precision, 1), magnitude);
        break;
    case 'G':
        digits = printed("%.*G", precision < 0 ? 6 : std::max(precision, 1), magnitude);
        break;
    case '%':
        digits = printed("%.*f", precision < 0 ? 6 : precision, magnitude * 100.0) + QLatin1Char('%');
        break;
    default:
        if (precision < 0) {
            digits = plainDecimalText(magnitude);
        } else {
            // General form, but a fixed-point result keeps one digit after the point.
            digits = printed("%.*g", std::max(precision, 1), magnitude);
            // With precision 4, 15.0 prints as "15" and becomes "15.0", while 52.52 already has
            // its point. A result with an exponent is left alone, since ".0" after the exponent
            // would not be a number.
            if (!digits.contains(QLatin1Char('.')) && !digits.contains(QLatin1Char('e')))
                digits += QStringLiteral(".0");
        }
        break;
    }
    QString sign;
    // signbit looks at the value before rounding, so -0.001 with ".2f" gives "-0.00", and -0.0
    // keeps its minus too, which a test for value < 0 would miss.
    if (std::signbit(value))
        sign = QStringLiteral("-");
    else if (format.sign != '-')
        sign = QLatin1Char(format.sign);
    const qsizetype padding = format.width - sign.size() - digits.size();
    if (padding <= 0)
        return sign + digits;
    // Zeros go after the sign, blanks before it. For -7.5 the format "08.3f" has sign "-" and
    // digits "7.500", so 8 - 1 - 5 = 2 zeros make "-007.500"; "8.3f" gives two blanks and then
    // "-7.500".
    if (format.zeroPad)
        return sign + QString(padding, QLatin1Char('0')) + digits;
    return QString(padding, QLatin1Char(' ')) + sign + digits;
}

// The characters HTTP allows in a header name. Blanks, colons, control characters and all bytes of
// non-ASCII letters fall outside.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The value of one of the six location keys after the GeoJSON and `properties` rules.
class ItemKeys {
public:
    // Keeps a reference to the item and pointers into it, so the item must outlive this object and
    // stay unchanged. Point coordinates are accepted only with two or more entries, which is what
    // lets find() index 0 and 1 without a further check.
    explicit ItemKeys(const Json& item) : m_item(item) {
        const Json* geometry = jsonMember(item, "geometry");
        const Json* type = geometry ? jsonMember(*geometry, "type") : nullptr;
        const Json* coordinates = geometry ? jsonMember(*geometry, "coordinates") : nullptr;
        if (type && type->is_string() && type->get_ref<const std::string&>() == "Point" && coordinates &&
            coordinates->is_array() && coordinates->size() >= 2)
            m_point = coordinates;
        const Json* properties = jsonMember(item, "properties");
        if (properties && properties->is_object())
            m_properties = properties;
    }

    // nullptr when the key is missing.
    const Json* find(const char* key) const {
        // A key present in properties ends the search even when its value is null; the point and
        // the top level are asked only when the key is absent there.
        if (m_properties) {
            if (const Json* value = jsonMember(*m_properties, key))
                return value;
        }
        if (m_point) {
            // GeoJSON puts longitude first, so index 0 is lon and index 1 is lat. Only these two
            // short names are answered from the point; "latitude" and "longitude" go on to the top
            // level.
            if (std::string_view(key) == "lon")
                return &(*m_point)[0];
            if (std::string_view(key) == "lat")
                return &(*m_point)[1];
        }
        return jsonMember(m_item, key);
    }

    // The first of the two keys that is present and not null.
    const Json* either(const char* key, const char* alternative) const {
        // A null under the first name counts as missing here, so {"lat": null, "latitude": 52.5}
        // still yields 52.5.
        const Json* value = find(key);
        if (!value || value->is_null())
            value = find(alternative);
        return value && !value->is_null() ? value : nullptr;
    }

private:
    const Json& m_item;
    const Json* m_point = nullptr;
    const Json* m_properties = nullptr;
};

} // namespace

QString effectiveNotamSetting(const QString& setting, const QString& environment) {
    const QString chosen = safe_string(setting);
    return chosen.isEmpty() ? safe_string(environment) : chosen;
}

QString effectiveNotamKeyHeader(const QString& setting, const QString& environment) {
    const QString chosen = effectiveNotamSetting(setting, environment);
    return chosen.isEmpty() ? QStringLiteral("Authorization") : chosen;
}

QString notamKeyHeaderValue(const QString& headerName, const QString& key) {
    if (headerName.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
        return key;
    // The blank belongs to the prefix: "Basic abc" is sent as it is, but a key that merely starts
    // with those letters, such as "basicabc", still gets "Bearer " in front.
    if (key.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive) ||
        key.startsWith(QLatin1String("basic "), Qt::CaseInsensitive))
        return key;
    return QStringLiteral("Bearer ") + key;
}

// Three outcomes: an empty key gives neither header nor error, a bad name or value gives only an
// error, and otherwise only the header is filled. The error texts do not repeat the key.
NotamKeyHeaderResult notamKeyHeader(const QString& headerName, const QString& key) {
    if (key.isEmpty())
        return {};
    const QByteArray name = headerName.toUtf8();
    // Starting from the emptiness test matters, because the loop runs zero times for an empty name
    // and would otherwise accept it.
    bool nameOk = !name.isEmpty();
    for (const char c : name)
        nameOk = nameOk && isTokenChar(c);
    if (!nameOk)
        return {std::nullopt, QString::fromUtf8("Ungültiger Header-Name für den NOTAM-Schlüssel.")};
    const QByteArray value = notamKeyHeaderValue(headerName, key).toUtf8();
    for (const char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters below 0x20; the cast keeps a key with an umlaut from being refused. Tab is
        // the one control character let through.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return {std::nullopt, QString::fromUtf8("Der NOTAM-Schlüssel enthält Steuerzeichen.")};
    }
    return {NotamKeyHeader{name, value}, {}};
}

NotamUrlResult fillNotamUrlTemplate(const QString& urlTemplate, double lat, double lon, double radiusKm) {
    const auto failed = [](const char* why) { return NotamUrlResult{QUrl(), QString::fromUtf8(why)}; };
    QString filled;
    filled.reserve(urlTemplate.size() + 32);
    qsizetype i = 0;
    // Each round handles one plain character, one doubled brace or one whole placeholder and moves
    // i past it. "{{{lat}}}" with lat 52.52 becomes "{52.52}": "{{" gives a brace, "{lat}" the
    // number and "}}" the closing brace.
    while (i < urlTemplate.size()) {
        const QChar c = urlTemplate.at(i);
        const QChar next = i + 1 < urlTemplate.size() ? urlTemplate.at(i + 1) : QChar();
        if (c == QLatin1Char('}')) {
            // At the end of the template next is a null QChar, so a single trailing brace fails
            // here as well.
            if (next != QLatin1Char('}'))
                return failed("URL-Vorlage: einzelne schließende Klammer.");
            filled += c;
            i += 2;
            continue;
        }
        if (c != QLatin1Char('{')) {
            filled += c;
            ++i;
            continue;
        }
        if (next == QLatin1Char('{')) {
            filled += c;
            i += 2;
            continue;
        }
        const qsizetype close = urlTemplate.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0)
            return failed("URL-Vorlage: Platzhalter ohne schließende Klammer.");
        const QString field = urlTemplate.mid(i + 1, close - i - 1);
        // The field reaches to the first closing brace, so an opening brace inside it means a
        // placeholder was left unclosed, as in "{lat{lon}".
        if (field.contains(QLatin1Char('{')))
            return failed("URL-Vorlage: verschachtelte Klammern.");
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? field : field.left(colon);
        double value = 0.0;
        if (name == QLatin1String("lat"))
            value = lat;
        else if (name == QLatin1String("lon"))
            value = lon;
        else if (name == QLatin1String("radius_km"))
            value = radiusKm;
        else
            return failed("URL-Vorlage: unbekannter Platzhalter.");
        // "{lat:.2f}" splits at the colon into name "lat" and pattern ".2f", so 52.5163 becomes
        // "52.52". Without a colon the empty pattern leaves the defaults, and the number comes out
        // in plain decimal form.
        const std::optional<NumberFormat> format = parseFormat(colon < 0 ? QString() : field.mid(colon + 1));
        if (!format)
            return failed("URL-Vorlage: nicht unterstütztes Zahlenformat.");
        filled += formatNumber(value, *format);
        i = close + 1;
    }
    // The address is checked after filling, because only the finished text shows whether scheme
    // and host are in place.
    const QUrl url(filled, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return failed("URL-Vorlage ergibt keine http(s)-Adresse.");
    return {url, {}};
}

double haversine_km(double lat1, double lon1, double lat2, double lon2) {
    constexpr double toRadians = std::numbers::pi / 180.0;
    const double phi1 = lat1 * toRadians;
    const double phi2 = lat2 * toRadians;
    const double dPhi = (lat2 - lat1) * toRadians;
    // No wrap at the date line is needed, since only the squared sine of half the difference is
    // used: from 179 to -179 degrees the difference is -358, and sin²(-179°) equals sin²(1°), the
    // same as for 2 degrees.
    const double dLambda = (lon2 - lon1) * toRadians;
    double a = std::pow(std::sin(dPhi / 2), 2) +
               std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(dLambda / 2), 2);
    // Rounding can push nearly antipodal points just past 1.
    a = std::clamp(a, 0.0, 1.0);
    // Without the clamp, 1 - a could be negative and its root NaN. As a check, one degree of
    // latitude gives about 111.195 km.
    return 2 * EARTH_RADIUS_KM * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::optional<double> haversine_km(const Json& lat1, const Json& lon1, const Json& lat2, const Json& lon2) {
    const std::optional<double> a = readJsonNumber(lat1);
    const std::optional<double> b = readJsonNumber(lon1);
    const std::optional<double> c = readJsonNumber(lat2);
    const std::optional<double> d = readJsonNumber(lon2);
    if (!a || !b || !c || !d)
        return std::nullopt;
    const double distance = haversine_km(*a, *b, *c, *d);
    // Infinite or NaN input would spread into the distance; nullopt lets the caller treat it like
    // an unreadable coordinate.
    if (!std::isfinite(distance))
        return std::nullopt;
    return distance;
}

const Json& extract_notam_items(const Json& answer) {
    // Static because the function returns a reference; a local array would be gone by the time the
    // caller loops over it.
    static const Json none = Json::array();
    if (answer.is_array())
        return answer;
    for (const char* key : {"notams", "rows", "features", "data", "results", "items"}) {
        const Json* value = jsonMember(answer, key);
        // The first key holding an array wins even when that array is empty, so the order of the
        // keys matters: {"notams": [], "items": [...]} yields no items.
        if (value && value->is_array())
            return *value;
    }
    return none;
}

bool notam_item_hits_radius(const Json& item, double lat, double lon) {
    // A source may filter by radius itself and send bare records.
    if (!item.is_object())
        return true;
    const ItemKeys keys(item);
    const Json* itemLat = keys.either("lat", "latitude");
    const Json* itemLon = keys.either("lon", "longitude");
    if (!itemLat || !itemLon)
        return true;
    const std::optional<double> distance = haversine_km(Json(lat), Json(lon), *itemLat, *itemLon);
    if (!distance)
        return true;
    double radius = 0.0;
    // Presence decides here, not readability: when radius_km exists but is no number, the item's
    // own radius is 0 and "radius" is not asked.
    const Json* ownRadius = keys.find("radius_km");
    if (!ownRadius)
        ownRadius = keys.find("radius");
    if (ownRadius)
        radius = readJsonNumber(*ownRadius).value_or(0.0);
    // The item's radius is added to ours, so two circles that just touch count as a hit: with
    // radius_km 5, an item may lie up to 5 km beyond NOTAM_RADIUS_KM.
    return *distance <= NOTAM_RADIUS_KM + radius;
}

std::optional<NotamStatus> notamPrecheck(std::optional<double> lat, std::optional<double> lon,
                                         bool hasHttpClient, const QString& url) {
    // Tests whether the values are present, not whether they are zero, so latitude or longitude
    // 0.0 is a valid place.
    if (!lat || !lon)
        return NotamStatus{QStringLiteral("error"), QStringLiteral("NOTAM 15 km: Standort fehlt"), {}};
    if (!hasHttpClient)
        return NotamStatus{QStringLiteral("error"), QStringLiteral("NOTAM 15 km: keine Verbindung"), {}};
    if (safe_string(url).isEmpty())
        return NotamStatus{QStringLiteral("error"), QStringLiteral("NOTAM 15 km: Datenquelle fehlt"), {}};
    return std::nullopt;
}

NotamStatus notamStatusFromAnswer(const QByteArray& body, double lat, double lon) {
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer)
        return notamQueryFailure(QString::fromUtf8("Antwort ist kein gültiges JSON."));
    qsizetype count = 0;
    // The loop reads through a reference into answer, so answer has to stay alive and unchanged
    // until counting is done.
    for (const Json& item : extract_notam_items(*answer)) {
        if (notam_item_hits_radius(item, lat, lon))
            ++count;
    }
    if (count > 0)
        return {QStringLiteral("active"), QStringLiteral("NOTAM 15 km: %1 aktiv").arg(count), {}};
    return {QStringLiteral("clear"), QStringLiteral("NOTAM 15 km: keine"), {}};
}

NotamStatus notamQueryFailure(const QString& description) {
    return {QStringLiteral("error"), QStringLiteral("NOTAM 15 km: Verbindungsfehler"), description};
}

QString notamStateColor(const QString& state) {
    if (state == QLatin1String("active"))
        return QStringLiteral("#FF6B6B");
    if (state == QLatin1String("clear"))
        return QStringLiteral("#4ADE80");
    return QStringLiteral("#CBD5E1");
}
