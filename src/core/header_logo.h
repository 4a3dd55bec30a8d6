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

// Reads the custom logo, or the built-in one where none is set or it cannot be read, cropped to
// its centred square and shrunk to 96 x 96 px. Slow for large pictures: for a worker.
HeaderLogo loadHeaderLogo(const QString& customPath, const QString& builtInPath);
