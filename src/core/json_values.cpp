// SPDX-License-Identifier: MIT
#include "core/json_values.h"

#include "core/helpers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Real answers nest a handful of levels. Deeper ones are refused before parsing: copying a value
// is recursive, and an ordered object copies its members whenever it grows, so a deeply nested
// answer would overflow the stack while it is being parsed.
constexpr int MAX_ANSWER_DEPTH = 128;

// Scans the raw bytes and counts open brackets without checking that they pair up; a malformed
// body is left for the parser to refuse. Brackets inside strings do not count, so {"a":"[["}
// reaches depth 1. Level 128 still passes, the 129th open bracket ends the scan.
bool nestsTooDeep(const QByteArray& body) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        if (inString) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string
            // and the brackets behind it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_ANSWER_DEPTH)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parseJsonAnswer(const QByteArray& body) {
    if (nestsTooDeep(body))
        return std::nullopt;
    // No callback and exceptions off: input that is not JSON, an empty body included, comes back
    // as a discarded value instead of a throw.
    Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<double> readNumberText(const QString& text) {
    const QByteArray bytes = safe_string(text).toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars knows no leading plus sign.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    if (begin == end)
        return std::nullopt;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "12abc" and "3,5" fail on stop !=
    // end. "1e999" fails with a range error, while "inf" and "nan" do parse and are caught by
    // isfinite.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> readJsonNumber(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        // Integers beyond 2^53 may be rounded to the nearest double here.
        return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return std::nullopt;
        return number;
    }
    case Json::value_t::string:
        return readNumberText(QString::fromStdString(value.get_ref<const std::string&>()));
    default:
        return std::nullopt;
    }
}

QString jsonScalarText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return safe_string(value);
    case Json::value_t::number_float:
        return plainDecimalText(value.get<double>());
    default:
        return {};
    }
}

// The pointer leads into object itself, so it holds only while object lives and is not changed:
// adding a member to an ordered object can move the others. Do not pass a temporary and keep the
// result.
const Json* jsonMember(const Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* settingValue(const Json& config, const char* key) {
    const Json* settings = jsonMember(config, "settings");
    return settings ? jsonMember(*settings, key) : nullptr;
}

QString plainDecimalText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Fixed notation with the shortest digits that read back as the same double.
    char buffer[400];
    // The longest results, negative values close to zero, stay below 330 characters, so the buffer
    // holds every finite double. to_chars writes no terminating zero, which is why the length is
    // passed on below.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(value, 'f', 6);
    QString text = QString::fromLatin1(buffer, end - buffer);
    // Whole numbers come out of to_chars without a point: 50.0 gives "50" and becomes "50.0" here.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
