// SPDX-License-Identifier: MIT
#include "core/weather_rules.h"

#include "core/helpers.h"
#include "core/json.h"
#include "core/json_values.h"
#include "core/query_url.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The parsed value forgets how a number was written (18.0 and 18 are the same double), but the
// weather shows numbers as sent. This pass keeps the text of every floating-point number, keyed
// by its JSON pointer; integers print back as written anyway.
class FloatTexts final : public nlohmann::json_sax<Json> {
public:
    // Filled during the parse and read by weatherText afterwards, with keys such as
    // "/current/temperature_2m".
    std::map<std::string, std::string> texts;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t& text) override {
        // The pointer has to be built before value() moves the array index on, or the text would
        // be filed under the next element.
        texts[pointer()] = text;
        return value();
    }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        m_frames.push_back({false, 0, {}});
        return true;
    }
    bool key(string_t& name) override {
        m_frames.back().key = name;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        m_frames.push_back({true, 0, {}});
        return true;
    }
    bool end_array() override { return close(); }
    // Returning false makes sax_parse fail, and weatherText then gives no text.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // One frame per open object or array: index is the position of the next element in an array,
    // key the member last named in an object.
    struct Frame {
        bool array;
        std::size_t index;
        std::string key;
    };
    std::vector<Frame> m_frames;

    bool value() {
        // Only arrays count their values; in an object the next key() call replaces the name.
        if (!m_frames.empty() && m_frames.back().array)
            ++m_frames.back().index;
        return true;
    }
    // A finished container is itself a value of its parent, so the parent's index moves on after
    // the pop: in [[1], 2.5] the number 2.5 gets the pointer "/1".
    bool close() {
        m_frames.pop_back();
        return value();
    }
    std::string pointer() const {
        Json::json_pointer path;
        // Each frame adds one step: for 2.5 in {"a": [1, 2.5]} the result is "/a/1". json_pointer
        // escapes "/" and "~" inside keys.
        for (const Frame& frame : m_frames)
            path /= frame.array ? std::to_string(frame.index) : frame.key;
        return path.to_string();
    }
};

// The pointer must name the place value was taken from, since it is the only link to the recorded
// text. Missing values, null, booleans and containers show as "?".
QString numberAsSent(const Json* value, const std::map<std::string, std::string>& floatTexts,
                     const std::string& pointer) {
    if (!value)
        return QStringLiteral("?");
    switch (value->type()) {
    case Json::value_t::number_float: {
        const auto it = floatTexts.find(pointer);
        return it != floatTexts.end() ? QString::fromStdString(it->second)
                                      : plainDecimalText(value->get<double>());
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::string: {
        const QString text = jsonScalarText(*value);
        return text.isEmpty() ? QStringLiteral("?") : text;
    }
    default:
        return QStringLiteral("?");
    }
}

// Gives -1 for anything that is not a whole number; weather_description has no case for it and
// answers "Unbekannt".
qint64 weatherCode(const Json* value) {
    if (!value)
        return -1;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double code = value->get<double>();
        // A code sent as 3.0 counts as 3, while 3.5 is refused. The bound keeps the cast within
        // the range of qint64.
        if (std::isfinite(code) && code == std::trunc(code) && std::fabs(code) < 1e9)
            return static_cast<qint64>(code);
    }
    return -1;
}

} // namespace

QString weather_description(qint64 code) {
    switch (code) {
    case 0:
        return QStringLiteral("Klar");
    case 1:
        return QString::fromUtf8("Überwiegend klar");
    case 2:
        return QString::fromUtf8("Teilweise bewölkt");
    case 3:
        return QStringLiteral("Bedeckt");
    case 45:
        return QStringLiteral("Nebel");
    case 48:
        return QStringLiteral("Nebel mit Reif");
    case 51:
        return QStringLiteral("Leichter Nieselregen");
    case 53:
        return QStringLiteral("Nieselregen");
    case 55:
        return QStringLiteral("Starker Nieselregen");
    case 61:
        return QStringLiteral("Leichter Regen");
    case 63:
        return QStringLiteral("Regen");
    case 65:
        return QStringLiteral("Starker Regen");
    case 71:
        return QStringLiteral("Leichter Schneefall");
    case 73:
        return QStringLiteral("Schneefall");
    case 75:
        return QStringLiteral("Starker Schneefall");
    case 80:
        return QStringLiteral("Regenschauer");
    case 81:
        return QString::fromUtf8("Kräftige Regenschauer");
    case 82:
        return QStringLiteral("Starke Regenschauer");
    case 95:
        return QStringLiteral("Gewitter");
    case 96:
        return QStringLiteral("Gewitter mit Hagel");
    case 99:
        return QStringLiteral("Starkes Gewitter mit Hagel");
    default:
        return QStringLiteral("Unbekannt");
    }
}

// The names listed under "current" are the ones weatherText reads back, so a value added or
// renamed has to change in both places.
QUrl forecastUrl(const QString& base, double lat, double lon) {
    return urlWithQuery(base, QStringLiteral("/v1/forecast"),
                        {{QStringLiteral("latitude"), plainDecimalText(lat)},
                         {QStringLiteral("longitude"), plainDecimalText(lon)},
                         {QStringLiteral("current"),
                          QStringLiteral("temperature_2m,relative_humidity_2m,weather_code,wind_speed_10m")},
                         {QStringLiteral("timezone"), QStringLiteral("auto")}});
}

// An answer that is unusable as a whole gives nullopt, while a single missing value only shows as
// "?" in an otherwise complete line.
std::optional<QString> weatherText(const QByteArray& body) {
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    // Open-Meteo answers a bad request with {"error": true, "reason": ...}: no weather to show.
    const Json* error = jsonMember(*answer, "error");
    if (error && error->is_boolean() && error->get<bool>())
        return std::nullopt;
    // Stands in for a missing or null "current", so the line is still built, with "?" for the
    // numbers and "Unbekannt" for the weather. It is static so that the pointer to it stays valid.
    static const Json noCurrent = Json::object();
    const Json* current = jsonMember(*answer, "current");
    if (!current || current->is_null())
        current = &noCurrent;
    if (!current->is_object())
        return std::nullopt;

    FloatTexts floats;
    // A second pass over the same bytes, needed because the parsed answer holds 18.0 only as a
    // double and can no longer tell it from 18.
    if (!Json::sax_parse(body.constData(), body.constData() + body.size(), &floats))
        return std::nullopt;
    const auto shown = [&](const char* key) {
        return numberAsSent(jsonMember(*current, key), floats.texts, std::string("/current/") + key);
    };
    return QString::fromUtf8("🌡 ") + shown("temperature_2m") + QString::fromUtf8(" °C | ") +
           weather_description(weatherCode(jsonMember(*current, "weather_code"))) +
           QString::fromUtf8(" | 💧 ") + shown("relative_humidity_2m") + QStringLiteral(" % | Wind ") +
           shown("wind_speed_10m") + QStringLiteral(" km/h");
}

// The current city goes before the manual one; "Wetter" is used when both are empty.
QString weatherSearchPlace(const QString& currentCity, const QString& manualCity) {
    const QString city = safe_string(currentCity);
    if (!city.isEmpty())
        return city;
    const QString manual = safe_string(manualCity);
    return manual.isEmpty() ? QStringLiteral("Wetter") : manual;
}

QString weatherSearchUrl(const QString& searchBase, const QString& place) {
    const QString query = QStringLiteral("Wetter ") + place;
    // Encoding turns "Wetter Köln" into "Wetter%20K%C3%B6ln", and a "&" in the place cannot start
    // another parameter. The result is plain ASCII, so fromLatin1 loses nothing.
    return searchBase + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
}
