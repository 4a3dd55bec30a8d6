// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

class QWidget;

// Pictures are drawn in the screen's own pixels: at size × ratio, shown at size. At ratio 1
// everything is exactly as drawn.

// The device pixel ratio of the widget's screen; without a widget the highest of all screens.
qreal pixelRatioOf(const QWidget* widget);
// The device pixels of size logical pixels at ratio (at least 1 for a positive size).
int devicePixels(int size, qreal ratio);
// The image as a pixmap shown at its size / ratio.
QPixmap pixmapAtRatio(const QImage& image, qreal ratio);
// A decoded picture (at most size × ratio pixels, smaller ones not enlarged) shown at no more than
// size: one that has fewer pixels than the screen wants keeps the size it had at ratio 1.
QPixmap pixmapWithin(const QImage& image, int size, qreal ratio);
// A cache key part for a picture of pixels device pixels at ratio: at ratio 1 the bare number.
QString pixelsKey(int pixels, qreal ratio);
