// SPDX-License-Identifier: MIT
#include "app/config_document.h"

#include "app/operation_gate.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/link_reorder_rules.h"
#include "core/tab_rules.h"
#include "core/webcam_rules.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"

#include <utility>

namespace {

// Keeps the configuration as one JSON value in m_data: a setter edits it, save_config() writes the
// whole of it through m_store, and signals tell listeners what changed. settings(), list() and
// mutableEntries() hand out references into m_data and repair a wrong shape on the way; most edits
// of a tab's entries run through changeEntries(). A failed save leaves such an edit in memory and
// still announces it, whereas replaceDocument() takes its change back.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// An index must pass here before it is cast to std::size_t, where -1 would become a huge number.
bool inside(const Json& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size());
}

} // namespace

ConfigDocument::ConfigDocument(const QString& configFile, CredentialStore& credentials, bool windowsRules,
                               Prompts& prompts, QWidget* window, OperationGate& operations, QObject* parent)
    : QObject(parent), m_store(configFile, credentials, windowsRules), m_windowsRules(windowsRules),
      m_prompts(prompts), m_window(window), m_operations(operations) {
    m_data = m_store.load_config();
    // The key moves out of the file once a store took it, and into it where none does.
    m_store.setKeyPlaceChanged([this] {
        save_config();
        emit notamKeyPlaceChanged();
    });
}

ConfigDocument::~ConfigDocument() = default;

bool ConfigDocument::save_config(QString* error) {
    ++m_saveCount;
    if (m_beforeWrite)
        m_beforeWrite();
    const QString failure = m_store.save_config(m_data);
    if (failure.isEmpty())
        return true;
    if (error)
        *error = failure;
    else
        showSaveFailure(failure);
    return false;
}

void ConfigDocument::showSaveFailure(const QString& failure) {
    // The box runs an event loop of its own; nothing may change the document meanwhile.
    const OperationGate::Scope busy(m_operations);
    // Over the dialog the change was made in, if one is open.
    m_prompts.error(dialogOrMainWindow(m_window), QStringLiteral("Speichern fehlgeschlagen"), failure);
}

// changed() goes out even when the save failed, because m_data already holds the new value and
// listeners must match it. The result speaks only of the file.
bool ConfigDocument::commit(Section section, const QString& tab, QString* error) {
    const bool saved = save_config(error);
    emit changed(section, tab);
    return saved;
}

// A missing "settings" is added as null by the lookup and then made an object; a value of another
// type is dropped the same way. The reference points into m_data, so it must not be kept across
// replaceDocument().
Json& ConfigDocument::settings() {
    if (!m_data.is_object())
        m_data = Json::object();
    Json& section = m_data["settings"];
    if (!section.is_object())
        section = Json::object();
    return section;
}

// A section that is missing or no array comes back as an empty array, whatever it held before.
Json& ConfigDocument::list(const char* section) {
    if (!m_data.is_object())
        m_data = Json::object();
    Json& value = m_data[section];
    if (!value.is_array())
        value = Json::array();
    return value;
}

// Settings

void ConfigDocument::setSettingText(const char* key, const QString& value, Section section) {
    settings()[key] = utf8(value);
    commit(section);
}

void ConfigDocument::setDashboardName(const QString& name) {
    setSettingText("dashboard_name", name, Section::DashboardName);
}

void ConfigDocument::setHeaderColor(const QString& color) {
    setSettingText("header_color", color, Section::HeaderColor);
}

void ConfigDocument::setLogoPath(const QString& path) {
    setSettingText("logo_path", path, Section::Logo);
}

void ConfigDocument::setStartupTab(const QString& mode, const QString& tab) {
    Json& section = settings();
    section["startup_tab_mode"] = utf8(mode);
    // An empty tab changes the mode only and keeps the tab stored earlier.
    if (!tab.isEmpty())
        section["startup_tab"] = utf8(tab);
    commit(Section::StartupTab);
}

void ConfigDocument::setManualLocation(const Json& record) {
    settings()["manual_location"] = record;
    commit(Section::Location);
}

void ConfigDocument::setNotamSource(const QString& url, const QString& key, const QString& keyHeader) {
    Json& section = settings();
    section["notam_api_url"] = utf8(url);
    section["notam_api_key"] = utf8(key);
    section["notam_api_key_header"] = utf8(keyHeader);
    commit(Section::NotamSource);
}

void ConfigDocument::setOpenVpnPath(const QString& path) {
    setSettingText("openvpn_path", path, Section::OpenVpnPaths);
}

void ConfigDocument::setOpenVpnGuiPath(const QString& path) {
    setSettingText("openvpn_gui_path", path, Section::OpenVpnPaths);
}

void ConfigDocument::setAutoBackupDaily(bool on) {
    settings()["auto_backup_daily"] = on;
    commit(Section::AutoBackup);
}

// Tabs

void ConfigDocument::addTab(const QString& name, const QString& color) {
    appendTab(m_data, name, color);
    save_config();
    // Sent before changed(), so directly connected handlers of tabAdded have finished when the
    // general change is announced.
    emit tabAdded(name);
    emit changed(Section::Tabs, name);
}

// The leading :: calls the free function; without it the name would find this method. changed()
// carries the new name.
void ConfigDocument::renameTab(const QString& from, const QString& to) {
    ::renameTab(m_data, from, to);
    save_config();
    emit tabRenamed(from, to);
    emit changed(Section::Tabs, to);
}

QString ConfigDocument::deleteTab(const QString& name) {
    const RemovedTab removed = takeTab(m_data, name);
    save_config();
    emit tabRemoved(removed);
    emit tabDeleted(name, removed.fallback);
    // Names the deleted tab, not the fallback, which goes out with the two signals before and is
    // returned.
    emit changed(Section::Tabs, name);
    return removed.fallback;
}

void ConfigDocument::setTabColor(const QString& tab, const QString& color) {
    Json& colors = settings()["tab_colors"];
    // A list or text stored here cannot take a key, so it gives way to an empty object.
    if (!colors.is_object())
        colors = Json::object();
    colors[utf8(tab)] = utf8(color);
    commit(Section::TabColors, tab);
}

QString ConfigDocument::tabColor(const QString& tab) {
    return ::tabColor(m_data, tab);
}

void ConfigDocument::setViewMode(const QString& tab, const QString& mode) {
    Json& modes = settings()["tab_view_modes"];
    if (!modes.is_object())
        modes = Json::object();
    modes[utf8(tab)] = utf8(mode);
    commit(Section::ViewModes, tab);
}

bool ConfigDocument::setLastActiveTab(const QString& tab, QString* error) {
    settings()["last_active_tab"] = utf8(tab);
    return commit(Section::LastActiveTab, tab, error);
}

// Entries of a link tab

const Json* ConfigDocument::entries(const QString& tab) const {
    // Being const, this method repairs nothing: a tab whose value is no array reads as this empty
    // list, static so that the returned pointer stays valid. nullptr means there is no such tab.
    static const Json none = Json::array();
    const auto tabs = m_data.find("tabs");
    if (tabs == m_data.end() || !tabs->is_object())
        return nullptr;
    const auto it = tabs->find(utf8(tab));
    if (it == tabs->end())
        return nullptr;
    return it->is_array() ? &*it : &none;
}

// Unlike entries(), replaces a value that is no array with an empty one, in memory until the next
// save. A missing tab is not created.
Json* ConfigDocument::mutableEntries(const QString& tab) {
    const auto tabs = m_data.find("tabs");
    if (tabs == m_data.end() || !tabs->is_object())
        return nullptr;
    const auto it = tabs->find(utf8(tab));
    if (it == tabs->end())
        return nullptr;
    if (!it->is_array())
        *it = Json::array();
    return &*it;
}

// False means only that the tab is missing; a failed save is shown to the user and still gives
// true.
bool ConfigDocument::addEntries(const QString& tab, const Json& added, bool selected) {
    Json* list = mutableEntries(tab);
    if (!list)
        return false;
    for (const Json& entry : added)
        list->push_back(entry);
    if (!selected) {
        commit(Section::Entries, tab);
        return true;
    }
    // The selection is part of this one save, so a gesture writes the file once.
    settings()["last_active_tab"] = utf8(tab);
    save_config();
    emit changed(Section::Entries, tab);
    emit changed(Section::LastActiveTab, tab);
    return true;
}

// change works on the live list and must leave it alone when it returns false, since nothing is
// then saved or announced. True says the list was changed, not that the file was written.
bool ConfigDocument::changeEntries(const QString& tab, const std::function<bool(Json&)>& change) {
    Json* list = mutableEntries(tab);
    if (!list || !change(*list))
        return false;
    commit(Section::Entries, tab);
    return true;
}

bool ConfigDocument::removeEntry(const QString& tab, int index) {
    Json removed;
    const bool done = changeEntries(tab, [index, &removed](Json& list) {
        if (!inside(list, index))
            return false;
        // Moved out before the erase destroys it. With A, B, C and index 1 the list becomes A, C,
        // and entryRemoved carries 1 and B, the place it had before.
        removed = std::move(list[static_cast<std::size_t>(index)]);
        list.erase(list.begin() + index);
        return true;
    });
    if (done)
        emit entryRemoved(tab, index, removed);
    return done;
}

bool ConfigDocument::replaceEntry(const QString& tab, int index, const Json& entry) {
    return changeEntries(tab, [index, &entry](Json& list) {
        if (!inside(list, index))
            return false;
        list[static_cast<std::size_t>(index)] = entry;
        return true;
    });
}

bool ConfigDocument::replaceEntries(const QString& tab, const Json& replacement) {
    return changeEntries(tab, [&replacement](Json& list) {
        // Anything but an array empties the tab.
        list = replacement.is_array() ? replacement : Json::array();
        return true;
    });
}

bool ConfigDocument::moveEntry(const QString& tab, int index, int direction) {
    return changeEntries(tab, [index, direction](Json& list) { return moveLink(list, index, direction); });
}

bool ConfigDocument::moveEntryToEdge(const QString& tab, int index, bool toFront) {
    return changeEntries(tab, [index, toFront](Json& list) { return moveLinkToEdge(list, index, toFront); });
}

std::optional<int> ConfigDocument::dropEntry(const QString& tab, int source, int target) {
    Json* list = mutableEntries(tab);
    if (!list)
        return std::nullopt;
    // Done without changeEntries() because the caller needs this number, not a yes or no. A result
    // of 0 still leads to the save, as the test below asks whether there is a value.
    const std::optional<int> placed = applyLinkDrop(*list, source, target);
    if (placed)
        commit(Section::Entries, tab);
    return placed;
}

bool ConfigDocument::putNoteFirst(const QString& tab) {
    return changeEntries(tab, [](Json& list) { return enforceNotePositionZero(list); });
}

// Webcams

void ConfigDocument::appendRecords(const char* section, const Json& records, Section announced) {
    Json& target = list(section);
    for (const Json& record : records)
        target.push_back(record);
    commit(announced);
}

void ConfigDocument::addWebcams(const Json& records) {
    appendRecords("webcams", records, Section::Webcams);
}

bool ConfigDocument::removeWebcam(int index) {
    std::optional<Json> rest = webcamsWithout(list("webcams"), index);
    if (!rest)
        return false;
    // Copied while the old list still stands: after the next statement the index would name the
    // following webcam or none.
    const Json removed = list("webcams").at(static_cast<std::size_t>(index));
    list("webcams") = std::move(*rest);
    commit(Section::Webcams);
    emit webcamRemoved(index, removed);
    return true;
}

// VPN profiles

void ConfigDocument::addVpnProfiles(const Json& records) {
    appendRecords("vpn_profiles", records, Section::VpnProfiles);
}

bool ConfigDocument::removeVpnProfile(int index) {
    Json& profiles = list("vpn_profiles");
    if (!inside(profiles, index))
        return false;
    profiles.erase(profiles.begin() + index);
    commit(Section::VpnProfiles);
    return true;
}

bool ConfigDocument::renameVpnProfile(int index, const QString& name) {
    Json& profiles = list("vpn_profiles");
    if (!inside(profiles, index))
        return false;
    Json& record = profiles[static_cast<std::size_t>(index)];
    // A record that is no object is replaced by one holding just the new name.
    if (!record.is_object())
        record = Json::object();
    record["name"] = utf8(name);
    commit(Section::VpnProfiles);
    return true;
}

int ConfigDocument::mergeVpnProfiles(const QList<VpnProfile>& discovered) {
    const int added = mergeDiscoveredProfiles(list("vpn_profiles"), discovered, m_windowsRules);
    // Finding nothing new writes no file and sends no signal.
    if (added > 0)
        commit(Section::VpnProfiles);
    return added;
}

// The whole document

bool ConfigDocument::replaceDocument(Json document, QString* error) {
    // save_config() writes m_data, so the new document has to be in place before the save;
    // previous is the way back.
    Json previous = std::exchange(m_data, std::move(document));
    QString failure;
    bool saved = false;
    try {
        // Passing failure keeps save_config() from opening its own box, whose event loop would run
        // while the rejected document is still in m_data.
        saved = save_config(&failure);
    } catch (...) {
        // Covers a throw from m_beforeWrite or the store, so the caller finds the old document
        // then too.
        m_data = std::move(previous);
        throw;
    }
    if (!saved) {
        m_data = std::move(previous);
        if (error)
            *error = failure;
        else
            showSaveFailure(failure);
        return false;
    }
    // Reached only once the document is saved; a refused one is not announced.
    emit changed(Section::Document, QString());
    return true;
}

// The NOTAM key

void ConfigDocument::loadNotamKey() {
    // Saves and emits nothing itself; when the store reports a changed key place, the callback set
    // in the constructor does both.
    m_store.load_notam_key(m_data);
}

void ConfigDocument::takeNotamKeyRead(const QString& stored) {
    m_store.notam_key_read(m_data, stored);
}
