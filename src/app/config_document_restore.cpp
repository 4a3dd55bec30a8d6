// SPDX-License-Identifier: MIT
// The document's restore operations: undo puts deleted things back through them.
#include "app/config_document.h"

#include "core/helpers.h"

namespace {

// Puts deleted entries, webcams and tabs back into the document. The restore methods change the
// document in memory, save once, then emit their own restored signal before changed(). An entry or
// tab that cannot be placed returns false before anything is saved or announced. The result of the
// save is not passed on, so true means restored in memory.
QString lastActiveTab(const Json& document) {
    const auto settings = document.find("settings");
    if (settings == document.end() || !settings->is_object())
        return {};
    const auto tab = settings->find("last_active_tab");
    return tab == settings->end() ? QString() : safe_string(*tab);
}

} // namespace

bool ConfigDocument::restoreEntry(const QString& tab, int index, const Json& entry) {
    Json* list = mutableEntries(tab);
    if (!list)
        return false;
    const std::optional<int> placed = putEntryBack(*list, index, entry);
    if (!placed)
        return false;
    save_config();
    emit entryRestored(tab, *placed);
    emit changed(Section::Entries, tab);
    return true;
}

bool ConfigDocument::restoreWebcam(int index, const Json& webcam) {
    const int placed = putWebcamBack(list("webcams"), index, webcam);
    save_config();
    emit webcamRestored(placed);
    emit changed(Section::Webcams, QString());
    return true;
}

bool ConfigDocument::restoreTab(const RemovedTab& tab) {
    if (!m_data.is_object())
        m_data = Json::object();
    if (!putTabBack(m_data, tab))
        return false;
    save_config();
    // Compared after putTabBack() has run, so the flag follows the last active tab as the document
    // now stores it.
    emit tabRestored(tab.name, lastActiveTab(m_data) == tab.name);
    emit changed(Section::Tabs, tab.name);
    return true;
}
