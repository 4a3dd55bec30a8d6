// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

class QWidget;

// Moves a dialog of the given size to the centre of its parent window, kept on the screen; a dialog
// without parent is centred on the screen.
void placeDialogOverParent(QWidget* dialog, QSize size);
