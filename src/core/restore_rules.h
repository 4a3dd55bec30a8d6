// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

// Rules for taking deleted things back into a configuration document; no widgets. Nothing that is
// there now is replaced: what is put back goes in beside it, at its old place or the nearest one.

// Everything a tab deletion removes from the document, with the places it had there.
struct RemovedTab {
    QString name;
    int position = 0; // among the link tabs
    Json entries = Json::array();
    // The stored colour and view mode and their places in their settings maps; null: none stored.
    Json color;
    int colorPosition = 0;
    Json viewMode;
    int viewModePosition = 0;
    // The tab that took its place in startup_tab and last_active_tab, and whether it did.
    QString fallback;
    bool wasStartupTab = false;
    bool wasLastActiveTab = false;
};

// Deletes the tab as deleteTab does and returns what it removed.
RemovedTab takeTab(Json& config, const QString& name);

// Puts a deleted tab back at its place (clamped to the tabs there are now) with its entries, colour
// and view mode. startup_tab and last_active_tab name it again where they still name the fallback
// its deletion put there. false, with nothing changed, when a tab of that name is there now.
bool putTabBack(Json& config, const RemovedTab& tab);

// Inserts a deleted entry into a tab's list at index (clamped to the list); a note entry stays in
// front. The entry's place, or nullopt when it is a note and the tab has a note again.
std::optional<int> putEntryBack(Json& entries, int index, const Json& entry);

// Inserts a deleted webcam record at index, clamped to the list; returns its place.
int putWebcamBack(Json& webcams, int index, const Json& webcam);

// The name a deleted entry was shown with (its address or path when it had none).
QString removedEntryName(const Json& entry, bool windowsRules);
