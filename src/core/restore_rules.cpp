// SPDX-License-Identifier: MIT
#include "core/restore_rules.h"

#include "core/config_normalize.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/tab_rules.h"

#include <algorithm>

namespace {

// Takes tabs out of the configuration and puts tabs, entries and webcams back where they were.
// `takeTab` notes what the configuration holds about a tab before deleting it, and `putTabBack`
// uses that record to rebuild the tab, its colour, its view mode and its role as startup or last
// active tab. Lists and objects may have changed in between, so saved places are clamped to the
// present size, and newer choices win over restored ones.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// `size` itself is a valid result and means behind the last element: place 7 in a list of 3
// becomes 3.
int clampedPlace(int index, std::size_t size) {
    return std::clamp(index, 0, static_cast<int>(size));
}

// The key's place in an object; -1 when it has none.
int placeOf(const Json& object, const std::string& key) {
    if (!object.is_object())
        return -1;
    int place = 0;
    for (const auto& [name, value] : object.items()) {
        if (name == key)
            return place;
        ++place;
    }
    return -1;
}

// Puts key in at a place of an ordered object (clamped), keeping the order of the others. A value
// left under that key (a colour nothing uses) gives way.
void insertAt(Json& object, int place, const std::string& key, const Json& value) {
    if (!object.is_object())
        object = Json::object();
    // Erased before the place is clamped, so that the old value neither counts towards the size
    // nor appears a second time in the loop.
    object.erase(key);
    const int at = clampedPlace(place, object.size());
    Json rebuilt = Json::object();
    int here = 0;
    // With the keys A and C and place 1, A is copied, then the new key goes in as `here` reaches
    // 1, then C follows.
    for (auto& [name, old] : object.items()) {
        if (here++ == at)
            rebuilt[key] = value;
        rebuilt[name] = std::move(old);
    }
    // Reached without the key when the object is empty or the place is its end, as no old key
    // stands there to insert before.
    if (!rebuilt.contains(key))
        rebuilt[key] = value;
    object = std::move(rebuilt);
}

// Creates the settings when they are missing and replaces a value of another type, so callers can
// index the result by key. The reference points into `config`.
Json& settingsOf(Json& config) {
    Json& settings = config["settings"];
    if (!settings.is_object())
        settings = Json::object();
    return settings;
}

// The type is checked before `get`, which would throw on a number or null; such a setting simply
// does not match.
bool textSettingIs(const Json& settings, const char* key, const QString& value) {
    const auto it = settings.find(key);
    return it != settings.end() && it->is_string() && it->get<std::string>() == utf8(value);
}

// The value a tab had in a map of the settings, and its place there.
std::pair<Json, int> mapValue(const Json& config, const char* map, const std::string& key) {
    // Each missing step, or a map that is not an object, gives a null value with place 0.
    // `putTabBack` reads null as nothing to restore.
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return {Json(), 0};
    const auto values = settings->find(map);
    const int place = values == settings->end() ? -1 : placeOf(*values, key);
    if (place < 0)
        return {Json(), 0};
    return {values->at(key), place};
}

bool hasNote(const Json& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const Json& entry) { return is_fixed_note_entry(entry); });
}

} // namespace

RemovedTab takeTab(Json& config, const QString& name) {
    const std::string key = utf8(name);
    RemovedTab removed;
    removed.name = name;
    if (const auto tabs = config.find("tabs"); tabs != config.end() && tabs->is_object()) {
        // A name that is not among the tabs gives -1 from `placeOf`, stored as 0 so that the
        // record holds a usable position.
        removed.position = std::max(0, placeOf(*tabs, key));
        if (const auto entries = tabs->find(key); entries != tabs->end())
            removed.entries = *entries;
    }
    std::tie(removed.color, removed.colorPosition) = mapValue(config, "tab_colors", key);
    std::tie(removed.viewMode, removed.viewModePosition) = mapValue(config, "tab_view_modes", key);
    if (const auto settings = config.find("settings"); settings != config.end() && settings->is_object()) {
        removed.wasStartupTab = textSettingIs(*settings, "startup_tab", name);
        removed.wasLastActiveTab = textSettingIs(*settings, "last_active_tab", name);
    }
    // Must stay last: the steps above read the configuration while the tab is still in it. The
    // returned name is kept so that `putTabBack` can tell whether the settings still point to the
    // replacement.
    removed.fallback = deleteTab(config, name);
    return removed;
}

// Refuses before changing anything, so on `false` the configuration is as it was, and a new tab of
// the same name is not overwritten.
bool putTabBack(Json& config, const RemovedTab& tab) {
    if (!config.is_object() || tabNameTaken(config, tab.name))
        return false;
    const std::string key = utf8(tab.name);
    insertAt(config["tabs"], tab.position, key, tab.entries);
    Json& settings = settingsOf(config);
    if (!tab.color.is_null())
        insertAt(settings["tab_colors"], tab.colorPosition, key, tab.color);
    if (!tab.viewMode.is_null())
        insertAt(settings["tab_view_modes"], tab.viewModePosition, key, tab.viewMode);
    // Only where nothing was chosen since the deletion.
    if (tab.wasStartupTab && textSettingIs(settings, "startup_tab", tab.fallback))
        settings["startup_tab"] = key;
    if (tab.wasLastActiveTab && textSettingIs(settings, "last_active_tab", tab.fallback))
        settings["last_active_tab"] = key;
    return true;
}

// Returns the index the entry really got, which can differ from `index`, or `nullopt` when a note
// was turned away.
std::optional<int> putEntryBack(Json& entries, int index, const Json& entry) {
    if (!entries.is_array())
        entries = Json::array();
    const bool note = is_fixed_note_entry(entry);
    // A tab has one note; a new one written since wins.
    if (note && hasNote(entries))
        return std::nullopt;
    // A fixed note goes to the front whatever index was saved. Another entry saved at 0 moves to 1
    // if a note now stands first, so the note keeps its place.
    int at = note ? 0 : clampedPlace(index, entries.size());
    if (at == 0 && !note && !entries.empty() && is_fixed_note_entry(entries.front()))
        at = 1;
    entries.insert(entries.begin() + at, entry);
    return at;
}

// Returns the place used: index 4 in a list of 2 gives 2.
int putWebcamBack(Json& webcams, int index, const Json& webcam) {
    if (!webcams.is_array())
        webcams = Json::array();
    const int at = clampedPlace(index, webcams.size());
    webcams.insert(webcams.begin() + at, webcam);
    return at;
}

QString removedEntryName(const Json& entry, bool windowsRules) {
    // An entry may also be stored in a form other than an object; it is then turned into one
    // first, so both forms are named by the same rule.
    const std::optional<Json> shown =
        entry.is_object() ? std::optional<Json>(entry) : entryFromText(entry, windowsRules);
    if (!shown || !shown->is_object())
        return safe_string(entry);
    // The `Json` default makes `value` return whatever type is stored, where a string default
    // would throw on a number. An empty name falls back to the path.
    const QString name = safe_string(shown->value("name", Json()));
    return name.isEmpty() ? safe_string(shown->value("path", Json())) : name;
}
