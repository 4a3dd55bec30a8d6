// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// Rules for the set of link tabs in a configuration document; no widgets.

QStringList linkTabNames(const Json& config);

// The tab shown at start: "fixed" mode opens startup_tab, any other mode last_active_tab;
// a wanted key without a page falls back to the first page. Empty when there are no pages.
QString chooseStartupTab(const Json& settings, const QStringList& pageKeys);

// The colour of a tab, repairing a missing or unparsable stored colour from the palette
// (the repair is written into settings.tab_colors in memory only).
QString tabColor(Json& config, const QString& tabKey);

// Palette colour suggested for the next new tab.
QString suggestedNewTabColor(const Json& config);

// Renames a tab in place (position, entries, colour, view mode, start-up and last-active follow).
void renameTab(Json& config, const QString& oldName, const QString& newName);

// Removes a tab and its colour and view mode; returns the fallback tab (the first remaining one)
// that replaces the deleted name in startup_tab and last_active_tab.
QString deleteTab(Json& config, const QString& name);

// Appends an empty tab with its colour and makes it the last active one.
void appendTab(Json& config, const QString& name, const QString& color);

// Why a new or renamed tab name is refused; empty when it is free.
bool tabNameTaken(const Json& config, const QString& name);

// The three view modes and the stored mode of a tab ("Liste" for anything unknown).
inline const QStringList VIEW_MODES = {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole"),
                                       QString::fromUtf8("Große Symbole")};
QString viewModeOf(const Json& config, const QString& tabName);
QString normalizeViewMode(const QString& mode);

// What render_links draws: records as they are, text items turned into website or file entries.
Json displayEntries(const Json& entries, bool windowsRules);
