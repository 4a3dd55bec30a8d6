// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <string>

// The entries the benchmarks draw: every other one a website, the rest files.
inline Json benchEntries(int count) {
    Json entries = Json::array();
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            entries.push_back({{"type", "website"},
                               {"name", "Seite " + std::to_string(i)},
                               {"path", "https://example" + std::to_string(i) + ".invalid/"}});
        else
            entries.push_back({{"type", "file"},
                               {"name", "Bericht " + std::to_string(i)},
                               {"path", "/srv/akten/Bericht " + std::to_string(i) + ".pdf"}});
    }
    return entries;
}
