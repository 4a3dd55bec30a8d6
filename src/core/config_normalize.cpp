// SPDX-License-Identifier: MIT
#include "core/config_normalize.h"

#include "core/constants.h"
#include "core/helpers.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

using Object = Json::object_t;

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
    // A byte order mark in front goes too, also behind blanks: reading UTF-8 drops one that
    // leads, so a name keeping it would change again at the next load.
    QString trimmed = safe_string(QString::fromStdString(text));
    while (trimmed.startsWith(QChar(0xFEFF)))
        trimmed = safe_string(trimmed.mid(1));
    return trimmed.toStdString();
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

// "Empty" for the header colour: null, an empty text, false or zero. A list or an object is a value
// (which the colour check then refuses), unlike for a path.
bool isEmptyScalar(const Json& value) {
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
    if (isEmptyScalar(settings["header_color"])) {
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

std::optional<Json> entryFromText(const Json& item, bool windowsRules) {
    // Both trimmed as a stored field is (a leading byte order mark too), so that the record reads
    // back as it was written.
    const std::string path = trimmedText(item);
    if (path.empty())
        return std::nullopt;
    const QString text = QString::fromStdString(path);
    const bool website = is_url_text(text);
    std::string name =
        trimmedText((website ? clean_domain(text) : get_file_name(text, windowsRules)).toStdString());
    if (name.empty())
        name = "Ohne Name";
    return entryRecord(website ? "website" : "file", std::move(name), path);
}
