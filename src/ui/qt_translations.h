// SPDX-License-Identifier: MIT
#pragma once

// Loads Qt's own German texts (buttons, file dialogs, colour chooser) into the application, whatever
// the system language; once per run. False, with one console line, when they cannot be loaded.
bool install_qt_german_translations();
