// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QImage;
class QPainter;
class QWidget;

// What a widget paints itself (no background, no children), as a list of painter calls with its
// pictures kept raw. QPicture would do, but it keeps pictures as PNG, and decoding the style's
// cached button pictures on every replay cost the replica more than the dashboard's own paint.
QByteArray recordPaint(QWidget* widget);
// A picture as raw pixels, for the replica to show without decoding (or loading an image plugin).
QByteArray rawImage(const QImage& image);
QImage fromRawImage(const QByteArray& raw);
// Replays a recording on a painter set up for the widget (its origin at the widget's top left).
void replayPaint(QPainter& painter, const QByteArray& recording);
