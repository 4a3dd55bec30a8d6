// SPDX-License-Identifier: MIT
#pragma once

// Keys of the first-frame widget tree, shared by the dump and the replica so the two cannot drift.
namespace widget_tree {
inline constexpr char Widgets[] = "widgets";
inline constexpr char Id[] = "id";
inline constexpr char Parent[] = "parent";
inline constexpr char Class[] = "class";
inline constexpr char QtClass[] = "qtClass"; // nearest Qt class the replica can build
inline constexpr char Name[] = "name";
inline constexpr char Geometry[] = "geometry";
inline constexpr char Text[] = "text";
inline constexpr char Font[] = "font";
inline constexpr char StyleSheet[] = "styleSheet";
inline constexpr char Palette[] = "palette";
inline constexpr char AutoFill[] = "autoFillBackground";
inline constexpr char Properties[] = "properties";
inline constexpr char Picture[] = "picture"; // what a widget of our own paints (paint_recording.h), base64
inline constexpr char Pixmap[] = "pixmap";   // a label's picture, raw (paint_recording.h), base64
inline constexpr char Alignment[] = "alignment";
inline constexpr char WordWrap[] = "wordWrap";
inline constexpr char TextFormat[] = "textFormat";
inline constexpr char FrameStyle[] = "frameStyle";
inline constexpr char LineWidth[] = "lineWidth";
inline constexpr char Margin[] = "margin";
inline constexpr char Indent[] = "indent";
inline constexpr char Flat[] = "flat";
inline constexpr char Icon[] = "icon"; // a button's icon at its icon size, raw, base64
inline constexpr char IconSize[] = "iconSize";
inline constexpr char ScrollBars[] = "scrollBars"; // [horizontal policy, vertical policy]
inline constexpr char Range[] = "range";           // a scroll bar's [minimum, maximum, page step, value]
inline constexpr char Orientation[] = "orientation";
inline constexpr char WidgetResizable[] = "widgetResizable";
inline constexpr char Title[] = "title";
inline constexpr char Placeholder[] = "placeholder";
inline constexpr char ViewportPicture[] = "viewportPicture"; // a scroll area of our own: its viewport
inline constexpr char WindowSize[] = "windowSize";
inline constexpr char Items[] = "items"; // a combo box's texts
inline constexpr char CurrentIndex[] = "currentIndex";
inline constexpr char ArrowType[] = "arrowType";
inline constexpr char AutoRaise[] = "autoRaise";
inline constexpr char ButtonStyle[] = "toolButtonStyle";
inline constexpr char Enabled[] = "enabled";
inline constexpr char ContentsMargins[] = "contentsMargins";
} // namespace widget_tree
