// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <optional>

// Parses configuration text; nullopt when it is not JSON, not valid UTF-8, nested absurdly deep,
// not an object, holds a number beyond the range of a double, or holds anything after the document
// but white space (a NUL byte included). Objects with very many keys parse in linear time.
std::optional<Json> parseConfigText(const QByteArray& text);
