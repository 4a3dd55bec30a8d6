// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QImage>
#include <QString>

// The configured dashboard name, trimmed; empty when none is set.
QString get_dashboard_suffix(const Json& config);
// "Dashboard" or "Dashboard <name>".
QString get_dashboard_title(const Json& config);
// settings/logo_path through safe_string; empty when none is set.
QString get_logo_path(const Json& config);
// settings/header_color when it is a text, otherwise the default header colour.
QString get_header_color(const Json& config);
// Title and version text colour on a header of this colour: dark on the default grey, else white.
QString headerTextColor(const QString& headerColor);
// The centred square of an image, shrunk to fit side x side px; a smaller square is not enlarged.
QImage fitHeaderLogo(const QImage& image, int side = 96);
// The "mailto:" address with the subject "Dashboard <version>" for the maker's mark.
QString dashboardMailAddress(const QString& contactAddress);
