// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Gives the main window its first size and minimum for the screen it opens on (mainWindowSize);
// once it is first shown and its frame is known, the frame is fitted in too.
void applyMainWindowSize(QWidget* window);
