// SPDX-License-Identifier: MIT
#include "core/config_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Object = Json::object_t;

// Deeper than any document the program writes; bounds the recursion of copying and writing.
constexpr std::size_t kMaxDepth = 512;
// Objects up to this size are searched for duplicate keys directly, larger ones through a hash.
constexpr std::size_t kLinearKeySearch = 16;

// A strict JSON reader (RFC 8259, UTF-8 checked) that builds ordered documents in linear time.
// The library's own reader finds each key of an ordered object by a linear search, which makes a
// file with many keys in one object quadratic, and it is several times slower on large files.
class Parser {
public:
    Parser(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    std::optional<Json> document() {
        // Editors on Windows like to put a byte order mark in front.
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            m_at += 3;
        Json value;
        if (!parseValue(value, 0))
            return std::nullopt;
        skipSpace();
        // Nothing may follow, not even the NUL bytes that the library takes for the end of its
        // input: the program never writes them, and what comes after them would be lost unseen.
        if (m_at != m_end)
            return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool parseValue(Json& out, std::size_t depth) {
        skipSpace();
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"': {
            std::string text;
            if (!parseString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            return parseLiteral("true", Json(true), out);
        case 'f':
            return parseLiteral("false", Json(false), out);
        case 'n':
            return parseLiteral("null", Json(nullptr), out);
        default:
            return parseNumber(out);
        }
    }

    bool parseLiteral(std::string_view word, Json value, Json& out) {
        if (std::size_t(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        out = std::move(value);
        return true;
    }

    // Members and items are gathered on shared stacks and moved into containers of the exact
    // size at the end, instead of growing each container step by step.
    bool parseObject(Json& out, std::size_t depth) {
        if (depth > kMaxDepth)
            return false;
        ++m_at;
        const std::size_t first = m_members.size();
        std::unordered_map<std::string, std::size_t> index; // only for large objects
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            out = Json::object();
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_at == m_end || *m_at != '"')
                return false;
            std::string key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return false;
            ++m_at;
            Json value;
            if (!parseValue(value, depth))
                return false;
            // A repeated key keeps its first place and takes the last value.
            const std::size_t count = m_members.size() - first;
            std::size_t at = count;
            if (count <= kLinearKeySearch) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (m_members[first + i].first == key) {
                        at = i;
                        break;
                    }
                }
            } else {
                if (index.empty()) {
                    for (std::size_t i = 0; i < count; ++i)
                        index.emplace(m_members[first + i].first, i);
                }
                at = index.emplace(key, count).first->second;
            }
            if (at == count)
                m_members.emplace_back(std::move(key), std::move(value));
            else
                m_members[first + at].second = std::move(value);
            skipSpace();
            if (m_at == m_end)
                return false;
            if (*m_at == '}') {
                ++m_at;
                break;
            }
            if (*m_at++ != ',')
                return false;
        }
        out = Json::object();
        auto& object = out.get_ref<Object&>();
        object.reserve(m_members.size() - first);
        for (std::size_t i = first; i < m_members.size(); ++i)
            object.emplace_back(std::move(m_members[i].first), std::move(m_members[i].second));
        m_members.resize(first);
        return true;
    }

    bool parseArray(Json& out, std::size_t depth) {
        if (depth > kMaxDepth)
            return false;
        ++m_at;
        const std::size_t first = m_items.size();
        skipSpace();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            out = Json::array();
            return true;
        }
        for (;;) {
            Json value;
            if (!parseValue(value, depth))
                return false;
            m_items.push_back(std::move(value));
            skipSpace();
            if (m_at == m_end)
                return false;
            if (*m_at == ']') {
                ++m_at;
                break;
            }
            if (*m_at++ != ',')
                return false;
        }
        out = Json::array();
        auto& array = out.get_ref<Json::array_t&>();
        array.reserve(m_items.size() - first);
        std::move(m_items.begin() + std::ptrdiff_t(first), m_items.end(), std::back_inserter(array));
        m_items.resize(first);
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool parseHex4(char32_t& value) {
        if (m_end - m_at < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(*m_at++);
            if (digit < 0)
                return false;
            value = value * 16 + char32_t(digit);
        }
        return true;
    }

    static void appendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool parseEscape(std::string& out) {
        if (m_at == m_end)
            return false;
        switch (*m_at++) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char32_t cp = 0;
        if (!parseHex4(cp))
            return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false; // a low surrogate without its high half
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low = 0;
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                return false;
            m_at += 2;
            if (!parseHex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }

    // One multi-byte UTF-8 sequence, checked against the well-formed ranges of Unicode.
    bool parseUtf8(std::string& out) {
        const auto byte = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(m_at[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (m_end - m_at < length || byte(1) < low || byte(1) > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        }
        out.append(m_at, std::size_t(length));
        m_at += length;
        return true;
    }

    bool parseString(std::string& out) {
        ++m_at;
        for (;;) {
            const char* run = m_at;
            while (m_at != m_end) {
                const auto c = static_cast<unsigned char>(*m_at);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                    break;
                ++m_at;
            }
            out.append(run, std::size_t(m_at - run));
            if (m_at == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return false; // control characters must be escaped
            if (c == '\\') {
                ++m_at;
                if (!parseEscape(out))
                    return false;
            } else if (!parseUtf8(out)) {
                return false;
            }
        }
    }

    static bool isDigit(const char* at, const char* end) { return at != end && *at >= '0' && *at <= '9'; }

    // The power of ten of the first significant digit of a number written as digits[.fraction]
    // [e exponent]; nullopt when every digit is zero. The exponent saturates, so no text overflows it.
    static std::optional<long long> leadingPowerOfTen(const char* digits, const char* digitsEnd,
                                                      const char* fraction, const char* fractionEnd,
                                                      const char* exponent, const char* exponentEnd) {
        constexpr long long kSaturated = 1'000'000'000;
        long long power = 0;
        bool negativePower = false;
        if (exponent != exponentEnd && (*exponent == '+' || *exponent == '-'))
            negativePower = *exponent++ == '-';
        for (; exponent != exponentEnd; ++exponent)
            power = std::min(kSaturated, power * 10 + (*exponent - '0'));
        if (negativePower)
            power = -power;
        for (const char* at = digits; at != digitsEnd; ++at) {
            if (*at != '0')
                return power + (digitsEnd - at - 1);
        }
        for (const char* at = fraction; at != fractionEnd; ++at) {
            if (*at != '0')
                return power - (at - fraction + 1);
        }
        return std::nullopt;
    }

    bool parseNumber(Json& out) {
        const char* start = m_at;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (!isDigit(m_at, m_end))
            return false;
        const char* digits = m_at;
        if (*m_at == '0')
            ++m_at; // no leading zeros
        else
            while (isDigit(m_at, m_end))
                ++m_at;
        const char* digitsEnd = m_at;
        const char* fraction = m_at;
        const char* fractionEnd = m_at;
        const char* exponent = m_at;
        const char* exponentEnd = m_at;
        bool integer = true;
        if (m_at != m_end && *m_at == '.') {
            integer = false;
            fraction = ++m_at;
            if (!isDigit(m_at, m_end))
                return false;
            while (isDigit(m_at, m_end))
                ++m_at;
            fractionEnd = m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integer = false;
            exponent = ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!isDigit(m_at, m_end))
                return false;
            while (isDigit(m_at, m_end))
                ++m_at;
            exponentEnd = m_at;
        }
        if (integer) {
            // Like the library: non-negative integers unsigned, negative ones signed, too large
            // ones as floating point.
            if (negative) {
                std::int64_t value = 0;
                if (std::from_chars(start, m_at, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(start, m_at, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(start, m_at, value);
        if (ec == std::errc::result_out_of_range) {
            // Beyond the largest double there is no value to keep: infinity would be saved as null
            // and change the setting, so the file is unreadable, as for the library. Below the
            // smallest one the value rounds to zero, as it does there.
            const auto power =
                leadingPowerOfTen(digits, digitsEnd, fraction, fractionEnd, exponent, exponentEnd);
            if (power && *power >= 0)
                return false;
            value = negative ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != m_at) {
            return false;
        }
        out = value;
        return true;
    }

    const char* m_at;
    const char* m_end;
    std::vector<std::pair<std::string, Json>> m_members;
    std::vector<Json> m_items;
};

} // namespace

std::optional<Json> parseConfigText(const QByteArray& text) {
    std::optional<Json> document;
    try {
        document = Parser(text.constData(), text.constData() + text.size()).document();
    } catch (const std::exception&) {
        return std::nullopt; // out of memory on an absurd file: treat it as unreadable
    }
    if (!document || !document->is_object())
        return std::nullopt;
    return document;
}
