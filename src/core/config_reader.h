// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <optional>

// Parses configuration text; nullopt when it is not JSON, not valid UTF-8, nested absurdly deep,
// or not an object. Objects with very many keys parse in linear time.
std::optional<Json> parseConfigText(const QByteArray& text);
