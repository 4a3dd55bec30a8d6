// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <utility>

inline const QString APP_VERSION = QStringLiteral("2.1");

// Sent with every outgoing HTTP request.
inline const std::array<std::pair<const char*, const char*>, 1> REQUEST_HEADERS = {{
    {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/122.0 Safari/537.36"},
}};

// Compared against the lower-cased suffix of a file name.
inline const QStringList PROGRAM_EXTENSIONS = {".sh",  ".app", ".bat", ".cmd",
                                               ".com", ".exe", ".msi", ".command"};

inline const QString WEBCAM_TAB_KEY = QString::fromUtf8("📷 Webcams");
inline const QString DEFAULT_HEADER_COLOR = QStringLiteral("#DDE3EA");
inline const QStringList DEFAULT_TAB_COLORS = {"#2563EB", "#0F766E", "#7C3AED", "#C2410C",
                                               "#BE123C", "#0369A1", "#4D7C0F", "#7E22CE"};

constexpr int LIVE_REFRESH_MS = 600000;
constexpr int SERVICE_STATUS_REFRESH_MS = 600000;
constexpr double NOTAM_RADIUS_KM = 15.0;

// The maker's mark in the footer and the address its mail goes to.
inline const QString MAKER_NAME = QStringLiteral("Orvantis");
inline const QString MAKER_CONTACT_ADDRESS = QStringLiteral("dashboard@orvantis.de");

inline const QString DEFAULT_APP_LOGO_FILE = QStringLiteral("assets/Dashboard_V2.1.png");
inline const QString DEFAULT_APP_ICON_FILE = QStringLiteral("assets/Dashboard_V2.1.ico");
