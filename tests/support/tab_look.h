// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// What a tab button shows, read from its painted pixels along the middle row: the fill colour
// (taken inside the right padding, where no text is drawn) and the width of the differently
// coloured border at the left edge.
struct ShownTabLook {
    QString background;
    int border = 0;
};

inline ShownTabLook shownTabLook(QWidget* button) {
    const QImage image = button->grab().toImage();
    const int y = image.height() / 2;
    const QColor fill = image.pixelColor(image.width() - 9, y);
    int border = 0;
    while (border < image.width() && image.pixelColor(border, y) != fill)
        ++border;
    return {fill.name(QColor::HexRgb), border};
}
