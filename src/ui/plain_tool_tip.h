// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A tooltip that shows its text as written: texts from outside answers may look like markup,
// which Qt would otherwise render.
QString plainToolTip(const QString& text);
