// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <optional>

// Drops a dragged entry in front of the entry it was released on. Returns the final index, or
// nullopt when the order does not change (same place, the entry right behind it, an index
// outside the list); the list is then as it was. The note stays first.
std::optional<int> applyLinkDrop(Json& entries, int sourceIndex, int targetIndex);

// Scroll steps for a wheel delta (120 per notch): negative scrolls up. At least one step for any
// non-zero delta; zero for a zero delta.
int wheelScrollSteps(int delta);
