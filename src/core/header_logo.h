// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Pixels a logo file may take while it is decoded: a 6000 x 4000 picture of 16 bits a channel
// (192 MB) still loads; the picture is then shrunk to the 96 px it is shown at.
constexpr int LOGO_FILE_ALLOCATION_LIMIT_MB = 256;

struct HeaderLogo {
    QImage image;                  // fitted for the header; null when neither picture could be read
    bool customUnreadable = false; // a custom logo is set but could not be read
    QStringList consoleLines;      // one for each picture that could not be read
};

// The logo's size in the header, in the header's own pixels.
constexpr int HEADER_LOGO_SIZE = 96;

// Reads the custom logo, or the built-in one where none is set or it cannot be read, cropped to
// its centred square and shrunk from the full picture to HEADER_LOGO_SIZE × ratio px, shown at
// HEADER_LOGO_SIZE px (sharp on a scaled screen); a smaller square is shown at its own size, as on
// an unscaled screen. Slow for large pictures: for a worker.
HeaderLogo loadHeaderLogo(const QString& customPath, const QString& builtInPath, qreal ratio = 1.0);
