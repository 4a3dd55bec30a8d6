// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The four named widget styles.
namespace NamedStyle {
inline constexpr const char* AppButton = "App.TButton";
inline constexpr const char* SmallButton = "Small.TButton";
inline constexpr const char* DropZoneLabel = "DropZone.TLabel";
inline constexpr const char* FooterLabel = "Footer.TLabel";
} // namespace NamedStyle

// Light Fusion look; failures leave the toolkit's default look.
void setup_theme();
// Defines the named styles for the whole application.
void create_styles();
// Gives a widget one of the named styles.
void apply_named_style(QWidget* widget, const char* style);

// The interface font (Segoe UI, or the system's stand-in for it) at a point size.
QFont uiFont(int pointSize, bool bold = false, bool italic = false);
// Background (filled) and text colour of a plain widget; an invalid colour leaves that part alone.
void setWidgetColors(QWidget* widget, const QColor& background, const QColor& text = QColor());
