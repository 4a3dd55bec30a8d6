// SPDX-License-Identifier: MIT
#pragma once

class Platform;
class QWidget;

// The window and taskbar icon from the bundled icon and logo, for the main window and every window
// opened later. On Windows the native icons are set as well, a few times while the window settles.
void apply_window_icon(QWidget* root, Platform& platform);
