// SPDX-License-Identifier: MIT
#include "core/document_install.h"

#include "core/fs_path.h"
#include "core/system_error_text.h"

#include <QDir>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A copy that keeps the modification time, for where a rename or a link cannot be made.
std::error_code copyWithTime(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return ec;
    std::error_code timeError;
    const fs::file_time_type time = fs::last_write_time(from, timeError);
    if (!timeError)
        fs::last_write_time(to, time, timeError);
    return {};
}

// Renames in one step where it can (replacing to), else copies and removes the source.
std::error_code moveOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return {};
    if (ec != std::errc::cross_device_link)
        return ec;
    if (const std::error_code copyError = copyWithTime(from, to))
        return copyError;
    fs::remove(from, ec);
    return {};
}

} // namespace

DocumentInstall::DocumentInstall(QString documentsDir, QString asideDir)
    : m_documentsDir(std::move(documentsDir)), m_asideDir(std::move(asideDir)) {}

Result<> DocumentInstall::checkTargets(const QList<StagedDocument>& documents) const {
    const fs::path documentsDir = fsPath(m_documentsDir);
    for (const StagedDocument& document : documents) {
        fs::path path = documentsDir;
        for (auto it = document.relativePath.begin(); it != document.relativePath.end(); ++it) {
            path /= *it;
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(path, ec);
            if (!fs::exists(status))
                break;
            // A link counts as what it leads to, as for the move that follows.
            const bool folder = fs::is_directory(fs::status(path, ec));
            if (std::next(it) == document.relativePath.end() && folder)
                return Result<>::failure(
                    QStringLiteral("%1 ist ein Ordner und kann nicht durch eine Datei ersetzt werden.")
                        .arg(shownPath(path)));
            if (std::next(it) != document.relativePath.end() && !folder)
                return Result<>::failure(QStringLiteral("%1 ist eine Datei, gebraucht wird dort ein Ordner.")
                                             .arg(shownPath(path)));
        }
    }
    return {};
}

Result<> DocumentInstall::place(const StagedDocument& document, qsizetype number) {
    const fs::path target = fsPath(m_documentsDir) / document.relativePath;
    const fs::path& staged = document.stagedPath;
    std::error_code ec;

    // The folders that are missing, outermost first, so that undo() can remove exactly those.
    std::vector<fs::path> missing;
    for (fs::path folder = target.parent_path(); !folder.empty() && !fs::exists(fs::symlink_status(folder));
         folder = folder.parent_path())
        missing.insert(missing.begin(), folder);
    for (const fs::path& folder : missing) {
        if (!fs::create_directory(folder, ec) && ec)
            return Result<>::failure(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                                         .arg(shownPath(folder), systemErrorText(ec)));
        m_createdFolders.push_back(folder);
    }

    Placed placed{target, {}};
    if (fs::exists(fs::symlink_status(target))) {
        // The earlier file stays where it is until the new one replaces it in one step; a second
        // name for it (or a copy) is the way back.
        const fs::path aside = fsPath(QDir(m_asideDir).filePath(QString::number(number)));
        fs::create_directories(aside.parent_path(), ec);
        fs::create_hard_link(target, aside, ec);
        if (ec) {
            if (const std::error_code copyError = copyWithTime(target, aside))
                return Result<>::failure(QStringLiteral("%1 kann nicht gesichert werden: %2")
                                             .arg(shownPath(target), systemErrorText(copyError)));
        }
        placed.previous = aside;
    }
    if (const std::error_code moveError = moveOver(staged, target)) {
        if (!placed.previous.empty())
            fs::remove(placed.previous, ec);
        return Result<>::failure(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                     .arg(shownPath(target), systemErrorText(moveError)));
    }
    m_placed.push_back(std::move(placed));
    return {};
}

Result<> DocumentInstall::install(const QList<StagedDocument>& documents) {
    if (Result<> checked = checkTargets(documents); !checked.ok())
        return checked;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (Result<> placed = place(documents.at(i), i); !placed.ok()) {
            undo();
            return placed;
        }
    }
    return {};
}

void DocumentInstall::undo() {
    std::error_code ec;
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        if (it->previous.empty())
            fs::remove(it->target, ec);
        else
            moveOver(it->previous, it->target);
    }
    m_placed.clear();
    // Innermost first; a folder that holds something else by now stays.
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it)
        fs::remove(*it, ec);
    m_createdFolders.clear();
}
