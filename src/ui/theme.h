// SPDX-License-Identifier: MIT
#pragma once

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
