// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <optional>

// The default configuration document.
const Json& DEFAULT_CONFIG();
// A fresh, fully independent copy of the default document.
Json deep_copy_default();
// The document a new file starts from: the defaults, already past the one-time name reset, so that
// a name chosen before the next start is not cleared by it.
Json freshConfigDocument();

// An entry record for a plain text item of a tab's list: a web address becomes a website named by
// its host, anything else a file named by its file name; the name is trimmed, and "Ohne Name" when
// nothing is left, so that the record reads back unchanged. nullopt for an empty text.
std::optional<Json> entryFromText(const Json& item, bool windowsRules);

// Repairs a parsed document (an object) into the shape every other part relies on:
// sections, tabs and entries, colours, settings defaults, webcams, VPN profiles, the name reset.
// windowsRules: "\" also separates path components when naming file entries given as plain text.
Json normalize_config(Json document, bool windowsRules = false);
