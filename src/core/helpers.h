// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QVariant>

class Platform;

// Text form of a value with surrounding white space removed; null gives the empty text.
QString safe_string(const QString& value);
QString safe_string(const char* value);
QString safe_string(const Json& value);
QString safe_string(const QVariant& value);

template <typename T> bool is_url(const T& value);
bool is_url_text(const QString& text);
template <typename T> bool is_url(const T& value) {
    return is_url_text(safe_string(value));
}

bool is_probable_url_text(const QString& text);
template <typename T> bool is_probable_url(const T& value) {
    return is_probable_url_text(safe_string(value));
}

// Windows' limit for a long path; web servers refuse far shorter addresses. A longer
// address or path can only come from a damaged or crafted configuration: it is kept and shown
// cut, but there is nothing behind it to fetch, so it is never parsed or looked up.
inline constexpr qsizetype MAX_ADDRESS_LENGTH = 32767;

QString normalize_url_text(const QString& text);
template <typename T> QString normalize_url(const T& value) {
    return normalize_url_text(safe_string(value));
}

// Host of an address without user, port and "www.".
QString clean_domain(const QString& address);

// Display name of a file: its last path component without the last extension.
QString get_file_name(const QString& path, const Platform& platform);
QString get_file_name(const QString& path, bool windowsRules);

// Absolute path of a packaged asset such as "assets/Dashboard_V2.1.png"; the file need not exist.
QString get_bundled_asset_path(const QString& relativePath);
// The folder the program's assets are looked up in (installed share folder or the build tree).
QString programRootFolder();
