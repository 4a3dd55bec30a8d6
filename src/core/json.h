// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>

// The configuration keeps the key order of the file, so every document is an ordered JSON value.
using Json = nlohmann::ordered_json;
