// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reading values out of answers of outside services. Nothing here copies, compares or prints a
// container of the answer: those may be nested deeply enough to exhaust the stack.

// The answer parsed, or nullopt when it is not JSON or nests deeper than any real answer (128
// levels). Never throws.
std::optional<Json> parseJsonAnswer(const QByteArray& body);

// A finite number, or a text that reads as one as a whole (surrounding white space allowed);
// nullopt for anything else, booleans, NaN and infinities included.
std::optional<double> readJsonNumber(const Json& value);
std::optional<double> readNumberText(const QString& text);

// The trimmed text of a string, number or boolean; empty for null, objects and arrays.
QString jsonScalarText(const Json& value);

// The member `key` of an object; nullptr when the value is no object or has no such key.
const Json* jsonMember(const Json& object, const char* key);
// settings/<key> of a configuration document; nullptr when either is missing or of another type.
const Json* settingValue(const Json& config, const char* key);

// Plain decimal text of a number: the shortest digits that read back as the same value, never in
// exponent form, whole numbers with ".0" (50.0 -> "50.0", 8.6842 -> "8.6842", 1e-05 -> "0.00001").
QString plainDecimalText(double value);
