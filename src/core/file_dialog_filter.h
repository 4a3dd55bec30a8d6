// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A file dialog filter ("Name (patterns);;...") as this system's file dialog needs it: outside
// Windows the pattern "*.*" matches only names with a dot, which most programs and many documents
// lack, so there it becomes "*". Windows keeps the filter as written.
QString fileDialogFilter(const QString& filter, bool windowsRules);
