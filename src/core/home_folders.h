// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Folders below the user's home with fixed English names. They are never the system's localised
// known folders, so a backup or a download lands in the same place on every machine.

// home/Documents/backup/dashboard: where backups are offered to be saved.
QString backupFolder(const QString& home);
// home/Downloads: where the update package is saved.
QString downloadsFolder(const QString& home);
