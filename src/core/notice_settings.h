// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

// settings.desktop_notifications: whether problems are reported as desktop notices. Files of older
// versions do not have it; a missing or unreadable value means on.
inline constexpr const char* DESKTOP_NOTICES_KEY = "desktop_notifications";
bool desktopNoticesEnabled(const Json& config);
