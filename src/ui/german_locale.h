// SPDX-License-Identifier: MIT
#pragma once

// Makes the toolkit format German whatever the system language: QLocale's default and its system
// locale (which Qt's file dialog and file model read for dates, numbers and sizes). The C library's
// locale stays as it is, so number parsing keeps its '.'. Once per run, on the UI thread.
void use_german_locale();
