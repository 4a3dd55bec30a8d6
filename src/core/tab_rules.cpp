// SPDX-License-Identifier: MIT
#include "core/tab_rules.h"

#include "core/config_store.h"
#include "core/constants.h"
#include "core/helpers.h"

#include <QColor>

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

Json& settingsOf(Json& config) {
    // Indexing inserts a null when the key is missing, and anything that is not an object is then
    // replaced by an empty one. Callers can therefore write into the result at once, but even a
    // mere lookup may change config.
    Json& settings = config["settings"];
    if (!settings.is_object())
        settings = Json::object();
    return settings;
}

Json& objectSetting(Json& config, const char* key) {
    Json& value = settingsOf(config)[key];
    if (!value.is_object())
        value = Json::object();
    return value;
}

// Renames a key of an ordered object, keeping its position.
void renameKey(Json& object, const std::string& from, const std::string& to) {
    if (!object.is_object() || !object.contains(from))
        return;
    // Assigning a new key to an ordered object would put it at the end, so the object is rebuilt
    // in order: renaming B to D in {A, B, C} gives {A, D, C}. An entry already stored under the
    // new name is dropped in favour of the renamed one: B to C gives {A, C}, with B's value under
    // C.
    Json renamed = Json::object();
    for (auto& [key, value] : object.items()) {
        if (key == from)
            renamed[to] = std::move(value);
        else if (key != to)
            renamed[key] = std::move(value);
    }
    object = std::move(renamed);
}

} // namespace

QStringList linkTabNames(const Json& config) {
    QStringList names;
    // On a document that is not an object, find returns end, so this gives an empty list instead
    // of throwing.
    const auto it = config.find("tabs");
    if (it == config.end() || !it->is_object())
        return names;
    for (const auto& [key, value] : it->items())
        names << QString::fromStdString(key);
    return names;
}

QString chooseStartupTab(const Json& settings, const QStringList& pageKeys) {
    if (pageKeys.isEmpty())
        return {};
    const auto setting = [&](const char* key) {
        return settings.is_object() && settings.contains(key) ? safe_string(settings.at(key)) : QString();
    };
    // A missing mode counts as "last". Lower-casing lets "Fixed" work too, in line with
    // startModeShown.
    QString mode = settings.is_object() && settings.contains("startup_tab_mode")
                       ? safe_string(settings.at("startup_tab_mode")).toLower()
                       : QStringLiteral("last");
    const QString wanted =
        mode == QLatin1String("fixed") ? setting("startup_tab") : setting("last_active_tab");
    return pageKeys.contains(wanted) ? wanted : pageKeys.first();
}

QString tabColor(Json& config, const QString& tabKey) {
    // Returns before any setting is touched, so no colour is ever stored for the webcam tab here.
    if (tabKey == WEBCAM_TAB_KEY)
        return QStringLiteral("#64748B");
    Json& colors = objectSetting(config, "tab_colors");
    const QStringList names = linkTabNames(config);
    const qsizetype position = names.indexOf(tabKey);
    const std::string key = utf8(tabKey);
    QString color = colors.contains(key) ? safe_string(colors[key]) : QString();
    if (color.isEmpty()) {
        // A tab that is not in the list gets the colour of the next position, the same one
        // suggestedNewTabColor offers. The modulo starts the palette again once there are more
        // tabs than colours.
        const qsizetype n = position >= 0 ? position : names.size();
        color = DEFAULT_TAB_COLORS.at(n % DEFAULT_TAB_COLORS.size());
        colors[key] = utf8(color);
    }
    // Stored text that is no colour name is overwritten as well; here a tab that is not in the
    // list takes the first palette colour.
    if (!QColor::isValidColorName(color)) {
        const qsizetype n = position >= 0 ? position : 0;
        color = DEFAULT_TAB_COLORS.at(n % DEFAULT_TAB_COLORS.size());
        colors[key] = utf8(color);
    }
    return color;
}

QString suggestedNewTabColor(const Json& config) {
    return DEFAULT_TAB_COLORS.at(linkTabNames(config).size() % DEFAULT_TAB_COLORS.size());
}

void renameTab(Json& config, const QString& oldName, const QString& newName) {
    const std::string from = utf8(oldName);
    const std::string to = utf8(newName);
    // Only the key changes and the entries move along with it. A caller should rule out a taken
    // name first, since renameKey discards the entry that held it.
    renameKey(config["tabs"], from, to);
    Json& settings = settingsOf(config);
    for (const char* map : {"tab_colors", "tab_view_modes"}) {
        if (settings.contains(map))
            renameKey(settings[map], from, to);
    }
    for (const char* key : {"last_active_tab", "startup_tab"}) {
        // The type is checked before get, which throws on a value that is not a string.
        if (settings.contains(key) && settings[key].is_string() && settings[key].get<std::string>() == from)
            settings[key] = to;
    }
}

QString deleteTab(Json& config, const QString& name) {
    const std::string key = utf8(name);
    // Needs "tabs" to be an object, because erasing by key throws on other types; a name that is
    // not in it is simply ignored.
    config["tabs"].erase(key);
    Json& settings = settingsOf(config);
    for (const char* map : {"tab_colors", "tab_view_modes"}) {
        if (settings.contains(map) && settings[map].is_object())
            settings[map].erase(key);
    }
    // Read after the erase, so the deleted tab cannot become its own fallback. When it was the
    // last one, the settings that named it receive an empty string.
    const QStringList remaining = linkTabNames(config);
    const QString fallback = remaining.isEmpty() ? QString() : remaining.first();
    for (const char* setting : {"last_active_tab", "startup_tab"}) {
        if (settings.contains(setting) && settings[setting].is_string() &&
            settings[setting].get<std::string>() == key)
            settings[setting] = utf8(fallback);
    }
    return fallback;
}

void appendTab(Json& config, const QString& name, const QString& color) {
    // A new key goes to the end of the tab order. An existing tab of this name would lose its
    // entries, so tabNameTaken has to be asked beforehand.
    config["tabs"][utf8(name)] = Json::array();
    objectSetting(config, "tab_colors")[utf8(name)] = utf8(color);
    settingsOf(config)["last_active_tab"] = utf8(name);
}

bool tabNameTaken(const Json& config, const QString& name) {
    // The webcam key is reserved even while no webcam tab is shown. Names are compared exactly, so
    // "Privat" and "privat" can exist side by side.
    return name == WEBCAM_TAB_KEY || linkTabNames(config).contains(name);
}

QString normalizeViewMode(const QString& mode) {
    const QString trimmed = safe_string(mode);
    return VIEW_MODES.contains(trimmed) ? trimmed : VIEW_MODES.first();
}

QString viewModeOf(const Json& config, const QString& tabName) {
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return VIEW_MODES.first();
    const auto modes = settings->find("tab_view_modes");
    if (modes == settings->end() || !modes->is_object())
        return VIEW_MODES.first();
    // Lookups go through find because config is const and must not gain keys from being read.
    const auto mode = modes->find(utf8(tabName));
    return mode == modes->end() ? VIEW_MODES.first() : normalizeViewMode(safe_string(*mode));
}

Json displayEntries(const Json& entries, bool windowsRules) {
    Json shown = Json::array();
    if (!entries.is_array())
        return shown;
    for (const Json& item : entries) {
        if (item.is_object()) {
            shown.push_back(item);
        } else if (auto entry = item.is_string() ? entryFromText(item, windowsRules) : std::nullopt) {
            // Text that gives no entry is left out, as are numbers, nulls and arrays. Positions
            // can therefore differ from the source: for [record, 5, record] the second record is
            // at index 1 here but at 2 in entries.
            shown.push_back(std::move(*entry));
        }
    }
    return shown;
}
