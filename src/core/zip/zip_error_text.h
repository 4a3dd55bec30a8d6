// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <zip.h>

// libzip's failure in German: its own texts are English ("Not a zip archive", "Can't open file:
// Permission denied") and would stand in the middle of a German message.
QString zipErrorText(const zip_error_t* error);
