// SPDX-License-Identifier: MIT
#include "core/user_folders.h"
#include "core/console_log.h"

#include "core/file_write.h"
#include "core/fs_path.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/result.h"
#include "core/unicode_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace {

// QDir::mkpath only says yes or no; std::filesystem also says why ("Not a directory", ...).
Result<> makeFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return {};
    std::error_code ec;
    const std::filesystem::path native = fsPath(path);
    std::filesystem::create_directories(native, ec);
    if (!ec && std::filesystem::is_directory(native, ec))
        return {};
    const QString why = ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("kein Ordner");
    return Result<>::failure(
        QStringLiteral("Ordner kann nicht angelegt werden: %1 (%2)").arg(shownPath(path), why));
}

bool makeFolder(const QString& path, QString* error) {
    const Result<> made = makeFolder(path);
    if (!made && error)
        *error = made.error();
    return made.ok();
}

bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// Copies a file and gives the copy the source's modification and access time and its mode.
Result<> copyKeepingTimes(const QString& source, const QString& target) {
    // Read the times first: copying reads the source and may move its access time.
    const QFileInfo info(source);
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    const QDateTime accessed = info.fileTime(QFileDevice::FileAccessTime);
    std::error_code ec;
    const std::filesystem::perms mode = std::filesystem::status(fsPath(source), ec).permissions();

    QFile in(source);
    if (!in.copy(target))
        return Result<>::failure(QStringLiteral("Datei kann nicht kopiert werden: %1 -> %2 (%3)")
                                     .arg(shownPath(source), shownPath(target), in.errorString()));
    // Setting file times needs an open handle, on Windows one with write access; there the copy
    // of a read-only file is read-only too, so it is writable until the times are set.
    const std::filesystem::path native = fsPath(target);
    std::filesystem::permissions(native, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    QFile out(target);
    bool ok = out.open(QIODevice::ReadWrite) || out.open(QIODevice::ReadOnly);
    // Some file systems keep no access time; only a time that was read can be set.
    ok = ok && (!modified.isValid() || out.setFileTime(modified, QFileDevice::FileModificationTime));
    ok = ok && (!accessed.isValid() || out.setFileTime(accessed, QFileDevice::FileAccessTime));
    const QString timeError = out.errorString();
    out.close();
    // QFile::copy leaves the mode to the umask. A mode that cannot be copied loses no data, so it
    // is no reason to repeat the migration.
    if (mode != std::filesystem::perms::unknown)
        std::filesystem::permissions(native, mode, std::filesystem::perm_options::replace, ec);
    if (!ok)
        return Result<>::failure(QStringLiteral("Zeitstempel kann nicht gesetzt werden: %1 (%2)")
                                     .arg(shownPath(target), timeError));
    return {};
}

// The walk passes over a folder it cannot list without a word; what that folder holds would never
// be copied, yet the marker would say the job is done.
Result<> checkListable(const QString& folder) {
    std::error_code ec;
    const std::filesystem::directory_iterator probe(fsPath(folder), ec);
    if (!ec)
        return {};
    return Result<>::failure(QStringLiteral("Ordner kann nicht gelesen werden: %1 (%2)")
                                 .arg(shownPath(folder), QString::fromLocal8Bit(ec.message().c_str())));
}

// Copies the legacy tree into the documents folder without touching files that are already there.
// An item that cannot be copied does not stop the others; the failures are returned, one text
// each, in the order of the walk.
QStringList copyLegacyTree(const QString& legacyDir, const QString& documentsDir) {
    if (const Result<> listable = checkListable(legacyDir); !listable)
        return {listable.error()};
    // List first, copy afterwards, so folders created while copying never show up in the walk;
    // sorted, so that a folder comes before what it holds and every run goes the same way.
    QStringList items;
    QDirIterator it(legacyDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items << it.next();
    items.sort();
    const QDir legacy(legacyDir);
    const QDir documents(documentsDir);
    QStringList failures;
    QStringList failedFolders; // relative paths with a final "/": what lies below fails with them
    const auto belowFailedFolder = [&](const QString& relative) {
        for (const QString& folder : failedFolders) {
            if (relative.startsWith(folder))
                return true;
        }
        return false;
    };
    for (const QString& path : items) {
        const QString relative = legacy.relativeFilePath(path);
        if (belowFailedFolder(relative))
            continue;
        const QString target = documents.filePath(relative);
        const QFileInfo item(path);
        if (item.isDir()) {
            Result<> made = makeFolder(target);
            // Links to folders are not walked into, so only a real folder needs to be listable.
            if (made && !item.isSymLink())
                made = checkListable(path);
            if (!made) {
                failures << made.error();
                failedFolders << relative + QLatin1Char('/');
            }
            continue;
        }
        // A link whose target is missing (a share not mounted now) is the user's file all the same.
        if (const QFileInfo existing(target); existing.exists() || existing.isSymLink())
            continue;
        Result<> copied = makeFolder(QFileInfo(target).path());
        if (copied)
            copied = copyKeepingTimes(path, target);
        if (!copied)
            failures << copied.error();
    }
    return failures;
}

// Written through a temporary file: a marker cut short (full disk) would stop every later retry.
Result<> writeMarker(const QString& path) {
    if (const Result<> written = writeFileAtomically(path, MIGRATION_MARKER_TEXT.toUtf8()); !written)
        return Result<>::failure(QStringLiteral("Markierungsdatei kann nicht geschrieben werden: %1 (%2)")
                                     .arg(shownPath(path), written.error()));
    return {};
}

} // namespace

UserFolders UserFolders::forPlatform(const Platform& platform) {
    // An empty LOCALAPPDATA would put the data folder below the current working folder.
    QString base = platform.environment(QStringLiteral("LOCALAPPDATA")).value_or(QString());
    if (base.trimmed().isEmpty())
        base = platform.homeFolder();
    // Without a home the path would hang off the root of the file system.
    if (base.trimmed().isEmpty())
        return {};
    return under(QDir::cleanPath(QDir::fromNativeSeparators(base) + QStringLiteral("/Orvantis/Dashboard")));
}

UserFolders UserFolders::under(const QString& userDataDir) {
    const QDir dir(userDataDir);
    UserFolders folders;
    folders.userDataDir = userDataDir;
    folders.configFile = dir.filePath(QStringLiteral("dashboard_config.json"));
    folders.documentsDir = dir.filePath(QStringLiteral("Dokumente"));
    folders.cacheDir = dir.filePath(QStringLiteral("Cache"));
    folders.backupDir = dir.filePath(QStringLiteral("Backup"));
    return folders;
}

QString sanitize_folder_name(const QString& tabName) {
    static const QRegularExpression forbidden(QStringLiteral(R"([<>:"/\\|?*]+)"));
    // A lone surrogate would make the pattern match nothing and let the separators through.
    QString name = withoutLoneSurrogates(safe_string(tabName));
    name.replace(forbidden, QStringLiteral("_"));
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto trimmable = [&](qsizetype i) { return name.at(i) == u' ' || name.at(i) == u'.'; };
    while (begin < end && trimmable(begin))
        ++begin;
    while (end > begin && trimmable(end - 1))
        --end;
    name = name.mid(begin, end - begin);
    return name.isEmpty() ? QStringLiteral("Reiter") : name;
}

QString get_dashboard_base_dir(const UserFolders& folders, QString* error) {
    QString why;
    for (const QString& dir :
         {folders.userDataDir, folders.documentsDir, folders.cacheDir, folders.backupDir}) {
        if (!makeFolder(dir, &why)) {
            if (error)
                *error = why;
            return {};
        }
    }
    return folders.userDataDir;
}

QString checkDataFolderWritable(const UserFolders& folders) {
    QTemporaryFile probe(QDir(folders.userDataDir).filePath(QStringLiteral(".schreibtest_XXXXXX")));
    if (probe.open())
        return {};
    return QStringLiteral("Datenordner nicht beschreibbar: %1 (%2)")
        .arg(shownPath(folders.userDataDir), probe.errorString());
}

QString get_tab_documents_dir(const UserFolders& folders, const QString& tabName, QString* error) {
    if (get_dashboard_base_dir(folders, error).isEmpty())
        return {};
    const QString dir = QDir(folders.documentsDir).filePath(sanitize_folder_name(tabName));
    QString why;
    if (!makeFolder(dir, &why)) {
        if (error)
            *error = why;
        return {};
    }
    return dir;
}

bool migrate_legacy_user_data(const UserFolders& folders, const QString& legacyDocumentsDir) {
    const QString markerPath = QDir(folders.userDataDir).filePath(MIGRATION_MARKER_NAME);
    if (QFileInfo::exists(markerPath))
        return true;

    QStringList failures;
    const QFileInfo legacy(legacyDocumentsDir);
    if (legacy.isDir() &&
        !samePath(legacy.canonicalFilePath(), QFileInfo(folders.documentsDir).canonicalFilePath()))
        failures = copyLegacyTree(legacy.absoluteFilePath(), folders.documentsDir);
    // Without the marker the next start tries again: what was copied is skipped then, so only
    // the failures are retried.
    if (failures.isEmpty()) {
        if (const Result<> marked = writeMarker(markerPath); !marked)
            failures << marked.error();
    }
    for (const QString& failure : failures)
        consoleLine(QStringLiteral("AppData Migration"), failure);
    return failures.isEmpty();
}

QString legacyDocumentsDir() {
    // Beside the program file itself, also where an installed program keeps its resources apart.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return QDir(appDir.isEmpty() ? QDir::currentPath() : appDir).filePath(QStringLiteral("Dokumente"));
}
