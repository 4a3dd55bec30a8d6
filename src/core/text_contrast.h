// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

// Readable text needs at least this contrast against its background.
inline constexpr double READABLE_CONTRAST = 3.0;

// The WCAG contrast ratio of two colours, from 1 (alike) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The text colour as given where it reaches READABLE_CONTRAST against the background; otherwise
// the nearest shade of its hue that does: darker on a light background, lighter on a dark one.
// An invalid colour on either side leaves the text colour as given.
QString readableTextColor(const QString& background, const QString& textColor);
