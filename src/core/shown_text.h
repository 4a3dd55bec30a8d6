// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Most characters of a stored text that are drawn or laid out anywhere.
inline constexpr qsizetype MAX_SHOWN_LENGTH = 1000;

// A stored text as the window shows it: its first MAX_SHOWN_LENGTH characters, then "…" when more
// follow. Names and addresses of any length can arrive in an imported configuration, and laying
// out megabytes of text holds up every drawing; the stored value itself stays as it is.
QString textAsShown(const QString& text);
