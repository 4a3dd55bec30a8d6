// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The picture of the Aruba status box: a baseline JPEG of 225 x 139 px kept inside the program.
QByteArray arubaLogoJpeg();
