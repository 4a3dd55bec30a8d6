// SPDX-License-Identifier: MIT
#pragma once

// Makes the toolkit format German whatever the system language: QLocale's default and its system
// locale (which Qt's file dialog and file model read for dates, numbers and sizes). The C library's
// locale stays as it is, so number parsing keeps its '.'. On the UI thread, before other threads
// format anything; a second call changes nothing.
void use_german_locale();
