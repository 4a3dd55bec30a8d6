// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Top-left corner for a child window centred over the main window's client area and kept on screen.
// Sizes of a main window not laid out yet count as at least 1 px.
QPoint centredChildPosition(const QRect& mainClientArea, const QSize& childSize, const QSize& screenSize);
