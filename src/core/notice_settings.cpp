// SPDX-License-Identifier: MIT
#include "core/notice_settings.h"

// Defaults to true at each step of the lookup, so only an explicit JSON false under settings turns
// the notices off.
bool desktopNoticesEnabled(const Json& config) {
    if (!config.is_object())
        return true;
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return true;
    const auto value = settings->find(DESKTOP_NOTICES_KEY);
    return value == settings->end() || !value->is_boolean() || value->get<bool>();
}
