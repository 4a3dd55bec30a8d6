// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

// The font at the largest point size, up to its own and in quarter points, at which one line of
// text fits the width; a text that fits nowhere above the smallest readable size gets that size.
QFont fontFittingWidth(const QFont& font, const QString& text, qreal width);

// One line of text as it fits the width (emoji measured in the colour font): whole where it fits,
// otherwise its longest beginning that fits followed by "…", cut between characters.
QString elidedToWidth(const QString& text, const QFont& font, qreal width);
