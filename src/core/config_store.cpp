// SPDX-License-Identifier: MIT
#include "core/config_store.h"
#include "core/console_log.h"

#include "core/constants.h"
#include "core/credential_store.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Object = Json::object_t;

// Deeper than any document the program writes; bounds the recursion of copying and writing.
constexpr std::size_t kMaxDepth = 512;
// Objects up to this size are searched for duplicate keys directly, larger ones through a hash.
constexpr std::size_t kLinearKeySearch = 16;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// ordered_map hides the vector's operator[] behind its key lookup.
Object::value_type& item(Object& object, std::size_t index) {
    return *(object.begin() + static_cast<std::ptrdiff_t>(index));
}

// Room for more members. An ordered object's members have const keys, so a growing vector copies
// them whole, values included; here the values are moved and only the keys copied.
void reserveMembers(Json& object, std::size_t count) {
    auto& members = object.get_ref<Object&>();
    if (members.capacity() >= count)
        return;
    Object grown;
    grown.reserve(count);
    for (auto& member : members)
        grown.emplace_back(member.first, std::move(member.second));
    members = std::move(grown);
}

bool isAsciiGraphic(unsigned char c) {
    return c > 0x20 && c < 0x7f;
}

// safe_string as UTF-8, without the round trip through QString for the usual already-clean text.
std::string trimmedText(const std::string& text) {
    if (text.empty())
        return {};
    if (isAsciiGraphic(static_cast<unsigned char>(text.front())) &&
        isAsciiGraphic(static_cast<unsigned char>(text.back())))
        return text;
    return safe_string(QString::fromStdString(text)).toStdString();
}

std::string trimmedText(const Json& value) {
    if (value.is_string())
        return trimmedText(value.get_ref<const std::string&>());
    return safe_string(value).toStdString();
}

const Json* field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string trimmedField(const Json& object, const char* key) {
    const Json* value = field(object, key);
    return value ? trimmedText(*value) : std::string();
}

// Appends to an object without the search that operator[] does; the caller knows the key is new.
void append(Json& object, std::string key, Json value) {
    object.get_ref<Object&>().emplace_back(std::move(key), std::move(value));
}

Json record(const char* firstKey, std::string first, const char* secondKey, std::string second) {
    Json result = Json::object();
    auto& object = result.get_ref<Object&>();
    object.reserve(2);
    object.emplace_back(firstKey, std::move(first));
    object.emplace_back(secondKey, std::move(second));
    return result;
}

Json entryRecord(std::string type, std::string name, std::string path) {
    Json result = Json::object();
    auto& object = result.get_ref<Object&>();
    object.reserve(3);
    object.emplace_back("type", std::move(type));
    object.emplace_back("name", std::move(name));
    object.emplace_back("path", std::move(path));
    return result;
}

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

    bool parseNumber(Json& out) {
        const char* start = m_at;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (!isDigit(m_at, m_end))
            return false;
        if (*m_at == '0')
            ++m_at; // no leading zeros
        else
            while (isDigit(m_at, m_end))
                ++m_at;
        bool integer = true;
        bool negativeExponent = false;
        if (m_at != m_end && *m_at == '.') {
            integer = false;
            ++m_at;
            if (!isDigit(m_at, m_end))
                return false;
            while (isDigit(m_at, m_end))
                ++m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integer = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                negativeExponent = *m_at++ == '-';
            if (!isDigit(m_at, m_end))
                return false;
            while (isDigit(m_at, m_end))
                ++m_at;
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
            // Out of the double range: a huge magnitude becomes infinite, a tiny one zero.
            const bool tiny = negativeExponent || (start[negative ? 1 : 0] == '0');
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            if (negative)
                value = -value;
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

Json buildDefaultConfig() {
    Json settings = Json::object();
    append(settings, "header_color", DEFAULT_HEADER_COLOR.toStdString());
    append(settings, "dashboard_name", "");
    append(settings, "logo_path", "");
    append(settings, "manual_location", nullptr);
    append(settings, "notam_api_url", "");
    append(settings, "notam_api_key", "");
    append(settings, "notam_api_key_header", "Authorization");
    append(settings, "openvpn_path", "");
    append(settings, "openvpn_gui_path", "");
    append(settings, "startup_tab_mode", "last");
    append(settings, "startup_tab", "Start");
    append(settings, "last_active_tab", "Start");
    append(settings, "tab_view_modes", Json::object());
    Json colors = Json::object();
    append(colors, "Start", DEFAULT_TAB_COLORS.at(0).toStdString());
    append(settings, "tab_colors", std::move(colors));

    Json tabs = Json::object();
    append(tabs, "Start", Json::array());

    Json document = Json::object();
    append(document, "tabs", std::move(tabs));
    append(document, "webcams", Json::array());
    append(document, "vpn_profiles", Json::array());
    append(document, "settings", std::move(settings));
    return document;
}

bool isCleanText(const Json& value) {
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    return !text.empty() && isAsciiGraphic(static_cast<unsigned char>(text.front())) &&
           isAsciiGraphic(static_cast<unsigned char>(text.back()));
}

// Already exactly {type, name, path} with clean texts: kept as it is, which spares rebuilding
// nearly every entry of a file the program wrote itself.
bool isCleanEntry(const Json& item) {
    if (!item.is_object() || item.size() != 3)
        return false;
    static constexpr const char* keys[] = {"type", "name", "path"};
    std::size_t i = 0;
    for (const auto& [key, value] : item.get_ref<const Object&>()) {
        if (key != keys[i++] || !isCleanText(value))
            return false;
    }
    return true;
}

// One item of a tab's list as an entry record; nullopt drops it.
std::optional<Json> cleanEntry(const Json& item, bool windowsRules) {
    if (item.is_object()) {
        std::string path = trimmedField(item, "path");
        if (path.empty())
            return std::nullopt;
        std::string type = trimmedField(item, "type");
        std::string name = trimmedField(item, "name");
        if (type.empty())
            type = "file";
        if (name.empty())
            name = "Ohne Name";
        return entryRecord(std::move(type), std::move(name), std::move(path));
    }
    if (item.is_string())
        return entryFromText(item, windowsRules);
    return std::nullopt;
}

Json cleanEntries(Json&& list, bool windowsRules) {
    if (!list.is_array())
        return Json::array();
    auto& entries = list.get_ref<Json::array_t&>();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (isCleanEntry(entries[i])) {
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        } else if (std::optional<Json> entry = cleanEntry(entries[i], windowsRules)) {
            entries[kept++] = std::move(*entry);
        }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    return std::move(list);
}

Json cleanTabs(Json&& tabs, bool windowsRules) {
    Json result = Json::object();
    auto& cleaned = result.get_ref<Object&>();
    cleaned.reserve(std::max<std::size_t>(tabs.size(), 1)); // growing would copy the lists
    std::unordered_map<std::string, std::size_t> positions;
    const std::string webcamKey = WEBCAM_TAB_KEY.toStdString();
    for (auto& [rawName, value] : tabs.get_ref<Object&>()) {
        std::string name = trimmedText(rawName);
        if (name.empty() || name == webcamKey)
            continue;
        Json entries = cleanEntries(std::move(value), windowsRules);
        // Names that trim alike: the first one's place, the last one's entries.
        const auto [it, inserted] = positions.emplace(name, cleaned.size());
        if (inserted)
            cleaned.emplace_back(std::move(name), std::move(entries));
        else
            item(cleaned, it->second).second = std::move(entries);
    }
    if (cleaned.empty())
        cleaned.emplace_back("Start", Json::array());
    return result;
}

// Keeps the object items of a list whose two trimmed fields are both set, rebuilt with only them.
Json cleanPairs(const Json& list, const char* first, const char* second, bool secondIsUrl) {
    Json result = Json::array();
    if (!list.is_array())
        return result;
    for (const Json& item : list) {
        if (!item.is_object())
            continue;
        std::string a = trimmedField(item, first);
        std::string b = trimmedField(item, second);
        if (a.empty() || b.empty())
            continue;
        if (secondIsUrl)
            b = normalize_url_text(QString::fromStdString(b)).toStdString();
        result.push_back(record(first, std::move(a), second, std::move(b)));
    }
    return result;
}

// "Empty" for the header colour: what reads as no value.
bool isEmptyValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return true;
    case Json::value_t::string:
        return value.get_ref<const std::string&>().empty();
    case Json::value_t::boolean:
        return !value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>() == 0.0;
    default:
        return false;
    }
}

void normalizeSettings(Json& settings, const Json& tabs) {
    if (!settings.contains("header_color"))
        settings["header_color"] = DEFAULT_HEADER_COLOR.toStdString();
    if (isEmptyValue(settings["header_color"])) {
        const Json* accent = field(settings, "accent_color");
        Json color = accent ? *accent : Json(DEFAULT_HEADER_COLOR.toStdString());
        settings["header_color"] = std::move(color);
    }

    const Json& defaults = DEFAULT_CONFIG()["settings"];
    for (const char* key : {"logo_path", "manual_location", "notam_api_url", "notam_api_key",
                            "notam_api_key_header", "openvpn_path", "openvpn_gui_path", "startup_tab_mode",
                            "startup_tab", "last_active_tab", "tab_view_modes"}) {
        if (!settings.contains(key))
            settings[key] = defaults[key];
    }
    // Both maps are looked up by tab name everywhere; any other type would break every reader.
    for (const char* key : {"tab_view_modes", "tab_colors"}) {
        Json& map = settings[key];
        if (!map.is_object())
            map = Json::object();
    }

    Json& colors = settings["tab_colors"];
    reserveMembers(colors, colors.size() + tabs.size());
    std::unordered_set<std::string> colored;
    for (const auto& color : colors.get_ref<const Object&>())
        colored.insert(color.first);
    std::size_t position = 0;
    for (const auto& tab : tabs.get_ref<const Object&>()) {
        if (!colored.count(tab.first))
            append(colors, tab.first,
                   DEFAULT_TAB_COLORS.at(position % DEFAULT_TAB_COLORS.size()).toStdString());
        ++position;
    }
}

} // namespace

const Json& DEFAULT_CONFIG() {
    static const Json defaults = buildDefaultConfig();
    return defaults;
}

Json deep_copy_default() {
    return DEFAULT_CONFIG();
}

Json freshConfigDocument() {
    Json document = deep_copy_default();
    document["settings"]["dashboard_name_v21_migrated"] = true;
    return document;
}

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

Json normalize_config(Json document, bool windowsRules) {
    if (!document.is_object())
        document = Json::object();
    // Room for the sections added below, so that adding one never copies the tab lists.
    reserveMembers(document, document.size() + 4);

    if (!document.contains("tabs"))
        document["tabs"] = Json::object();
    if (!document.contains("webcams"))
        document["webcams"] = Json::array();
    if (!document.contains("vpn_profiles"))
        document["vpn_profiles"] = Json::array();
    if (!document.contains("settings"))
        document["settings"] = Json::object();
    // No more top-level keys are added below, so references into the document stay valid.
    Json& tabs = document["tabs"];
    Json& webcams = document["webcams"];
    Json& vpnProfiles = document["vpn_profiles"];
    Json& settings = document["settings"];
    if (!settings.is_object())
        settings = Json::object();
    reserveMembers(settings, settings.size() + 16);

    if (!tabs.is_object())
        tabs = Json::object();
    tabs = cleanTabs(std::move(tabs), windowsRules);

    normalizeSettings(settings, tabs);

    webcams = cleanPairs(webcams, "name", "url", true);
    vpnProfiles = cleanPairs(vpnProfiles, "name", "path", false);

    const Json* migrated = field(settings, "dashboard_name_v21_migrated");
    if (!migrated || !migrated->is_boolean() || !migrated->get<bool>()) {
        settings["dashboard_name"] = "";
        settings["dashboard_name_v21_migrated"] = true;
    }
    return document;
}

namespace {

// Writes a value at the given depth of a 4-space indented document.
void appendIndented(std::string& out, const Json& value, int depth) {
    const std::string text = value.dump(4, ' ', false, Json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    // Strings never hold a raw line break (it is escaped), so every one here is a line of layout.
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out.append(text, from, at + 1 - from);
        out += indent;
        from = at + 1;
    }
    out.append(text, from, std::string::npos);
}

} // namespace

QByteArray serialize_config(const Json& document) {
    if (!document.is_object() || document.empty())
        return QByteArray::fromStdString(document.dump(4, ' ', false, Json::error_handler_t::replace));
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : document.get_ref<const Object&>()) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ": ";
        if (key == "settings" && value.is_object() && value.contains("notam_api_key")) {
            // The key lives in the credential store; the file only ever holds an empty field.
            Json settings = value;
            settings["notam_api_key"] = "";
            appendIndented(out, settings, 1);
        } else {
            appendIndented(out, value, 1);
        }
    }
    out += "\n}";
    return QByteArray::fromStdString(out);
}

ConfigStore::ConfigStore(QString configFile, CredentialStore& credentials, bool windowsRules)
    : m_configFile(std::move(configFile)), m_credentials(credentials), m_windowsRules(windowsRules),
      m_clock([] { return QDateTime::currentDateTime(); }) {}

Json ConfigStore::load_config() {
    m_brokenFile.clear();
    Json document;
    const QFileInfo info(m_configFile);
    if (!info.exists() && !info.isSymLink()) {
        document = freshConfigDocument();
    } else {
        std::optional<Json> parsed;
        QFile file(m_configFile);
        if (file.open(QIODevice::ReadOnly))
            parsed = parseConfigText(file.readAll());
        if (parsed) {
            document = normalize_config(std::move(*parsed), m_windowsRules);
        } else {
            // Kept aside by the first save, so nothing of it is lost.
            m_brokenFile = m_configFile;
            consoleLine(QStringLiteral("Konfiguration unlesbar, Standardwerte verwendet"),
                        shown(m_configFile));
            document = freshConfigDocument();
        }
    }

    Json& settings = document["settings"];
    const std::string keyInFile = trimmedField(settings, "notam_api_key");
    if (!keyInFile.empty()) {
        // An older file with the key in clear: move it into the store and out of the file now.
        settings["notam_api_key"] = keyInFile;
        const QString error = save_config(document);
        if (!error.isEmpty())
            consoleLine(QStringLiteral("Konfiguration nicht gespeichert"), error);
    } else {
        const QString stored = m_credentials.read(NOTAM_KEY_CREDENTIAL).value_or(QString());
        m_storedKey = stored;
        settings["notam_api_key"] = stored.toStdString();
    }
    return document;
}

void ConfigStore::storeKey(const Json& document) {
    QString key;
    const auto settings = document.find("settings");
    if (settings != document.end() && settings->is_object()) {
        if (const Json* value = field(*settings, "notam_api_key"))
            key = safe_string(*value);
    }
    if (m_storedKey && *m_storedKey == key)
        return;
    if (key.isEmpty())
        m_credentials.remove(NOTAM_KEY_CREDENTIAL);
    else
        m_credentials.write(NOTAM_KEY_CREDENTIAL, key);
    m_storedKey = key;
}

QString ConfigStore::keepBrokenFile() {
    const QFileInfo info(m_brokenFile);
    if (!info.exists() && !info.isSymLink()) {
        m_brokenFile.clear();
        return {};
    }
    const QString base =
        m_brokenFile + QStringLiteral(".defekt-") + m_clock().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // Renaming keeps the bytes exactly and cannot fail half-way; a copy is the fallback.
    if (!QFile::rename(m_brokenFile, target) && !QFile::copy(m_brokenFile, target))
        return QStringLiteral("Die unlesbare Konfiguration %1 konnte nicht als %2 aufbewahrt werden; "
                              "sie bleibt unverändert.")
            .arg(shown(m_brokenFile), shown(target));
    m_brokenFile.clear();
    return {};
}

QString ConfigStore::save_config(const Json& document) {
    storeKey(document);
    if (!m_brokenFile.isEmpty()) {
        const QString error = keepBrokenFile();
        if (!error.isEmpty())
            return error;
    }
    const QByteArray text = serialize_config(document);
    // Written beside the old file and renamed over it: a crash or a full disk leaves the old one.
    // Unbuffered, because the final flush inside commit() does not report a short write here:
    // a full disk would otherwise commit a truncated file.
    QSaveFile file(m_configFile);
    const auto failed = [&](const QString& why) {
        return QStringLiteral("Die Konfiguration konnte nicht nach %1 geschrieben werden: %2")
            .arg(shown(m_configFile), why);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    errno = 0;
    const qint64 written = file.write(text);
    if (written != text.size()) {
        // A short write leaves no error in the file object; the system's reason is in errno.
        const QString why = file.error() != QFileDevice::NoError ? file.errorString()
                            : errno != 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                         : QStringLiteral("nur %1 von %2 Bytes geschrieben")
                                               .arg(std::max<qint64>(written, 0))
                                               .arg(text.size());
        file.cancelWriting();
        return failed(why);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

NotamEnvironment NotamEnvironment::fromPlatform(const Platform& platform) {
    NotamEnvironment env;
    env.NOTAM_API_URL =
        safe_string(platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_URL")).value_or(QString()));
    env.NOTAM_API_KEY =
        safe_string(platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_KEY")).value_or(QString()));
    if (const auto header = platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_KEY_HEADER")))
        env.NOTAM_API_KEY_HEADER = safe_string(*header);
    return env;
}

namespace {

QString setting(const Json& config, const char* key) {
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return {};
    const Json* value = field(*settings, key);
    return value ? safe_string(*value) : QString();
}

} // namespace

QString get_notam_api_url(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_url");
    return value.isEmpty() ? env.NOTAM_API_URL : value;
}

QString get_notam_api_key(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_key");
    return value.isEmpty() ? env.NOTAM_API_KEY : value;
}

QString get_notam_api_key_header(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_key_header");
    if (!value.isEmpty())
        return value;
    return env.NOTAM_API_KEY_HEADER.isEmpty() ? QStringLiteral("Authorization") : env.NOTAM_API_KEY_HEADER;
}

std::optional<Json> entryFromText(const Json& item, bool windowsRules) {
    const QString text = safe_string(item);
    if (text.isEmpty())
        return std::nullopt;
    const bool website = is_url_text(text);
    QString name = website ? clean_domain(text) : get_file_name(text, windowsRules);
    // Nothing usable in the address or path: the text itself names the entry.
    if (name.isEmpty())
        name = text;
    return entryRecord(website ? "website" : "file", name.toStdString(), text.toStdString());
}
