// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QIODevice;

// Reads up to maxBytes from the device's position, growing the buffer with what really arrives:
// QIODevice::read(maxBytes) reserves all of maxBytes first, however small the file is.
QByteArray readAtMost(QIODevice& device, qint64 maxBytes);
