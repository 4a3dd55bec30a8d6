// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct UserFolders;

// Where temporaries of the program lie that a killed copy may have left behind.
struct LeftoverPlace {
    QString folder;
    bool (*matches)(const QString& name) = nullptr;
    bool inSubfolders = false; // in the folders directly below folder (the tab folders), not in folder
};

// Removes what matches in places and belongs to no running copy: owned by this user, no link,
// last changed before startedAt (what this start made is newer) and held by no process
// (TemporaryHold). Call it only while this copy owns the data folder. Returns what went.
QStringList removeLeftovers(const QList<LeftoverPlace>& places, const QDateTime& startedAt);

// Drop copies in the tab folders, import staging folders, unfinished exports in the backup folder
// and in its folder of automatic backups.
QList<LeftoverPlace> dataLeftoverPlaces(const UserFolders& folders, const QString& backupFolder);
// OpenVPN credentials files in the temporary folder.
LeftoverPlace vpnCredentialsPlace(const QString& temporaryFolder);
