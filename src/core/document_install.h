// SPDX-License-Identifier: MIT
#pragma once

#include "core/backup_archive.h"
#include "core/result.h"

#include <QList>
#include <QString>
#include <filesystem>
#include <vector>

// Moves staged documents into the documents folder so that the whole move can be taken back: a
// file it replaces is kept in a folder aside until the install is over, a folder it creates is
// noted. A failure half-way puts everything back before it is reported; undo() does the same after
// a successful install, when the step that follows it fails.
class DocumentInstall {
public:
    // asideDir holds the replaced files; it is created when needed and must be on a volume that
    // lives as long as this object.
    DocumentInstall(QString documentsDir, QString asideDir);

    // Every target is checked before the first move, so a clash (a folder where a file goes, a file
    // where a folder goes) refuses the whole set. On failure the documents folder is as it was.
    Result<> install(const QList<StagedDocument>& documents);
    // Puts back every file replaced and removes every file and folder added by install().
    void undo();

private:
    struct Placed {
        std::filesystem::path target;
        std::filesystem::path previous; // empty: there was no file
    };
    Result<> checkTargets(const QList<StagedDocument>& documents) const;
    Result<> place(const StagedDocument& document, qsizetype number);

    QString m_documentsDir;
    QString m_asideDir;
    std::vector<Placed> m_placed;
    std::vector<std::filesystem::path> m_createdFolders; // outermost first
};
