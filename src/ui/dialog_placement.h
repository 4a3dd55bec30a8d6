// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <optional>

class QWidget;

// Moves a dialog of the given size to the centre of its parent window, kept on the screen; a dialog
// without parent is centred on the screen.
void placeDialogOverParent(QWidget* dialog, QSize size);

// Centres a child window over the main window (at the given size, else its own), kept on the
// screen, and brings it to the front.
void showChildOverWindow(QWidget* mainWindow, QWidget* child, std::optional<int> width = std::nullopt,
                         std::optional<int> height = std::nullopt);

// The parent of a box or window opened now: the open modal dialog it was asked from, if any (every
// other window is out of reach while it is open), else the main window.
QWidget* dialogOrMainWindow(QWidget* mainWindow);
