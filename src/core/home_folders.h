// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Folders below the user's home with fixed English names. They are never the system's localised
// known folders, so a backup or a download lands in the same place on every machine.

// home/Documents/backup/dashboard: where backups are offered to be saved.
QString backupFolder(const QString& home);
// The settings' sentence naming where backups go: on Windows in the wording its users know, elsewhere
// the real folder, the home shown as "~".
QString backupFolderHint(bool windowsRules);
// home/Downloads: where the update package is saved.
QString downloadsFolder(const QString& home);
