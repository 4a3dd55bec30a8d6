// SPDX-License-Identifier: MIT
// The part of the backups that needs libzip. It is a module of its own, loaded at the first backup,
// so that libzip and the crypto library it brings cost nothing at the start of the program.
#include "core/backup_archive.h"
#include "core/fs_path.h"
#include "core/system_error_text.h"
#include "core/temporary_names.h"
#include "core/zip/backup_archive_calls.h"
#include "core/zip/kept_heap.h"
#include "core/zip/zip_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_set>
#include <vector>
#include <zip.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Deflate cannot shrink data by more than about 1032:1; sizes beyond that are lies (a zip bomb,
// or members overlapping in the file).
constexpr double kMaxInflateRatio = 1100.0;
// Small archives may hold a little more than the ratio allows (headers, tiny members).
constexpr qint64 kRatioSlack = 16LL * 1024 * 1024;
// A configuration with tens of thousands of entries is a few MiB.
constexpr qint64 kMaxConfigSize = 256LL * 1024 * 1024;
constexpr qint64 kChunk = 262144;

QString zipError(zip_error_t* error) {
    return zipErrorText(error);
}

QString zipError(zip_t* archive) {
    return zipErrorText(zip_get_error(archive));
}

zip_source_t* fileSource(const fs::path& path, zip_error_t* error) {
#ifdef Q_OS_WIN
    return zip_source_win32w_create(path.c_str(), 0, -1, error);
#else
    return zip_source_file_create(path.c_str(), 0, -1, error);
#endif
}

zip_source_t* fileSource(const QString& path, zip_error_t* error) {
    return fileSource(fsPath(path), error);
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes); // decoding is what sets the error
    return !decoder.hasError();
}

// Opens an archive on a source; the source belongs to the archive afterwards, or is freed.
Result<zip_t*> openOnSource(zip_source_t* source, int flags) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_t* archive = zip_open_from_source(source, flags, &ze);
    if (!archive) {
        zip_source_free(source);
        const QString error = zipError(&ze);
        zip_error_fini(&ze);
        return Result<zip_t*>::failure(error);
    }
    zip_error_fini(&ze);
    return archive;
}

struct Progress {
    const ArchiveProgress* report = nullptr;
    bool cancelled = false;
};

void progressCallback(zip_t*, double fraction, void* state) {
    auto* progress = static_cast<Progress*>(state);
    if (!progress->cancelled && !(*progress->report)(fraction))
        progress->cancelled = true;
}

int cancelCallback(zip_t*, void* state) {
    return static_cast<Progress*>(state)->cancelled ? 1 : 0;
}

struct DocumentFile {
    fs::path disk;
    QByteArray member; // the member's name as stored
};

// Every regular file below folder, files of a folder before its sub-folders, each level by name.
// Links to folders are not followed (they could lead in a circle); links to files count as files.
// Names are taken as the system gives them, so that a name that is not UTF-8 is not lost; a folder
// that cannot be read is a failure, never a document quietly left out.
Result<> collectFiles(const fs::path& folder, const QByteArray& prefix, QList<DocumentFile>& out) {
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(*it);
    if (ec)
        return Result<>::failure(QStringLiteral("Ordner %1 kann nicht gelesen werden: %2")
                                     .arg(shownPath(folder), systemErrorText(ec)));
    std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        const QByteArray nameA = memberBytes(a.path().filename());
        const QByteArray nameB = memberBytes(b.path().filename());
        const int order = QString::fromUtf8(nameA).compare(QString::fromUtf8(nameB));
        return order != 0 ? order < 0 : nameA < nameB;
    });
    std::vector<fs::directory_entry> folders;
    for (const fs::directory_entry& item : items) {
        std::error_code kind;
        if (item.is_directory(kind)) {
            if (!item.is_symlink(kind))
                folders.push_back(item);
        } else if (item.is_regular_file(kind) &&
                   !temporary_names::isDropCopy(QString::fromUtf8(memberBytes(item.path().filename())))) {
            // A drop still being copied (or one a killed copy left) is no document yet.
            out.append({item.path(), prefix + memberBytes(item.path().filename())});
        }
    }
    for (const fs::directory_entry& sub : folders) {
        if (Result<> collected =
                collectFiles(sub.path(), prefix + memberBytes(sub.path().filename()) + '/', out);
            !collected.ok())
            return collected;
    }
    return {};
}

// Whether a document can be read now.
Result<> readable(const fs::path& path) {
    errno = 0;
#ifdef Q_OS_WIN
    std::ifstream file(path, std::ios::binary);
    if (file)
        return {};
#else
    // One call, not an open and close per document: exports hold tens of thousands of them.
    if (::access(path.c_str(), R_OK) == 0)
        return {};
#endif
    return Result<>::failure(QStringLiteral("Das Dokument %1 kann nicht gelesen werden: %2")
                                 .arg(shownPath(path), systemErrorText(errno ? errno : EIO)));
}

bool isUnixSymlink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

struct MemberPlan {
    zip_uint64_t index;
    QString name; // as shown in messages
    qint64 size;
    std::optional<time_t> modified;
    std::optional<fs::path> target; // nullopt: config.json
};

// Names without the UTF-8 flag are code page 437 to Windows. Linux takes names as bytes: such a
// name is restored under its bytes, and one that is valid UTF-8 is UTF-8, as archivers there write
// it. (macOS wants every name in UTF-8.)
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr bool kNamesAsBytes = false;
#else
constexpr bool kNamesAsBytes = true;
#endif

// Opens file for writing at path, also where the path is no text (a name's own bytes).
Result<> openForWriting(const fs::path& path, QFile& file) {
#ifdef Q_OS_WIN
    file.setFileName(QString::fromStdWString(path.native()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result<>::failure(file.errorString());
    return {};
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Result<>::failure(systemErrorText(errno));
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result<>::failure(file.errorString());
    }
    return {};
#endif
}

// Copies one member to a file, never more than the size the archive states.
// A cancel is no failure; progress tells it.
// buffer: one for all members; a fresh one each time costs a mapping of its own in every member.
// lastFolder: the folder the previous member went to.
Result<> extractMember(zip_t* archive, const MemberPlan& member, const fs::path& path, QByteArray& buffer,
                       fs::path& lastFolder, qint64& done, qint64 total, Progress& progress) {
    std::error_code ec;
    // Members of one folder follow each other: its folder is made (or looked for) once.
    if (path.parent_path() != lastFolder) {
        fs::create_directories(path.parent_path(), ec);
        if (!ec)
            lastFolder = path.parent_path();
    }
    if (ec)
        return Result<>::failure(
            QStringLiteral("Ordner kann nicht angelegt werden: %1").arg(shownPath(path.parent_path())));
    QFile out;
    if (const Result<> opened = openForWriting(path, out); !opened.ok())
        return Result<>::failure(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(shownPath(path), opened.error()));
    zip_file_t* in = zip_fopen_index(archive, member.index, 0);
    if (!in)
        return Result<>::failure(
            QStringLiteral("Eintrag %1 kann nicht gelesen werden: %2").arg(member.name, zipError(archive)));
    qint64 written = 0;
    QString error;
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (n < 0) {
            error = QStringLiteral("Eintrag %1 ist beschädigt: %2")
                        .arg(member.name, zipError(zip_file_get_error(in)));
            break;
        }
        if (n == 0)
            break;
        written += n;
        if (written > member.size) {
            error = QStringLiteral("Eintrag %1 ist größer als im Archiv angegeben.").arg(member.name);
            break;
        }
        if (out.write(buffer.constData(), n) != n) {
            error = QStringLiteral("%1 kann nicht geschrieben werden: %2")
                        .arg(shownPath(path), out.errorString());
            break;
        }
        done += n;
        if (progress.report && *progress.report && total > 0 &&
            !(*progress.report)(double(done) / double(total))) {
            progress.cancelled = true;
            break;
        }
    }
    zip_fclose(in);
    if (error.isEmpty() && !progress.cancelled && out.flush() && member.modified) {
#ifdef Q_OS_WIN
        out.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(*member.modified)),
                        QFileDevice::FileModificationTime);
#else
        // Straight from the archive's seconds: no local time is worked out for each member.
        const timespec times[2] = {{0, UTIME_OMIT}, {*member.modified, 0}};
        futimens(out.handle(), times);
#endif
    }
    out.close();
    if (!error.isEmpty())
        return Result<>::failure(error);
    return {};
}

Result<BackupContent> readArchive(zip_t* archive, qint64 archiveSize, const QString& stagingDir,
                                  bool windowsRules, const ArchiveProgress& report) {
    BackupContent content;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    QList<MemberPlan> plan;
    std::optional<MemberPlan> config;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_flags_t nameFlags = kNamesAsBytes && !windowsRules ? ZIP_FL_ENC_RAW : 0;
        if (zip_stat_index(archive, index, nameFlags, &stat) != 0) {
            return Result<BackupContent>::failure(
                QStringLiteral("Das Archiv ist beschädigt: %1").arg(zipError(archive)));
        }
        const QByteArray stored =
            (stat.valid & ZIP_STAT_NAME) && stat.name ? QByteArray(stat.name) : QByteArray();
        const QString name = QString::fromUtf8(stored);
        if (isUnixSymlink(archive, index)) {
            return Result<BackupContent>::failure(
                QStringLiteral(
                    "Das Archiv enthält eine symbolische Verknüpfung (%1) und wird nicht importiert.")
                    .arg(name));
        }
        const qint64 size =
            (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX / 4)) : 0;
        const std::optional<time_t> modified =
            (stat.valid & ZIP_STAT_MTIME) ? std::optional<time_t>(stat.mtime) : std::nullopt;
        if (stored == BACKUP_CONFIG_MEMBER.toUtf8()) {
            // The last of several members of the name wins, as it would when written out in order.
            if (config)
                total -= config->size;
            config = MemberPlan{index, name, size, modified, std::nullopt};
            total += size;
            continue;
        }
        if (stored.endsWith('/') || (windowsRules && stored.endsWith('\\')))
            continue;
        const std::optional<QByteArray> target = documentMemberTargetBytes(stored, windowsRules);
        if (!target)
            continue;
        plan.append(MemberPlan{index, name, size, modified, memberPath(*target)});
        total += size;
    }
    if (!config) {
        return Result<BackupContent>::failure(QStringLiteral("Das Archiv enthält keine config.json."));
    }
    if (config->size > kMaxConfigSize) {
        return Result<BackupContent>::failure(
            QStringLiteral("Die config.json im Archiv ist zu groß (%1 Bytes).").arg(config->size));
    }
    if (double(total) > double(archiveSize) * kMaxInflateRatio + double(kRatioSlack)) {
        return Result<BackupContent>::failure(
            QStringLiteral("Das Archiv gibt ausgepackt %1 Bytes an, bei %2 Bytes Archivgröße: "
                           "das ist kein gültiges Backup.")
                .arg(total)
                .arg(archiveSize));
    }
    if (!stagingDir.isEmpty()) {
        const QStorageInfo volume(stagingDir);
        if (volume.isValid() && volume.bytesAvailable() >= 0 && total > volume.bytesAvailable()) {
            return Result<BackupContent>::failure(
                QStringLiteral("Nicht genug freier Speicherplatz: %1 Bytes nötig, %2 Bytes frei.")
                    .arg(total)
                    .arg(volume.bytesAvailable()));
        }
    }

    Progress progress{&report, false};
    qint64 done = 0;

    // config.json into memory, bounded by its stated size.
    QString error;
    if (zip_file_t* in = zip_fopen_index(archive, config->index, 0)) {
        content.configText.reserve(qsizetype(config->size));
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (n < 0) {
                error =
                    QStringLiteral("config.json ist beschädigt: %1").arg(zipError(zip_file_get_error(in)));
                break;
            }
            if (n == 0)
                break;
            if (content.configText.size() + n > config->size) {
                error = QStringLiteral("config.json ist größer als im Archiv angegeben.");
                break;
            }
            content.configText.append(buffer.constData(), qsizetype(n));
            done += n;
        }
        zip_fclose(in);
    } else {
        error = QStringLiteral("config.json kann nicht gelesen werden: %1").arg(zipError(archive));
    }
    if (!error.isEmpty())
        return Result<BackupContent>::failure(error);
    if (stagingDir.isEmpty())
        return content;

    const fs::path staging = fsPath(stagingDir);
    // The names staged so far: a later member of the same name replaces the earlier one's file and
    // keeps its place in the list. A set, because archives hold hundreds of thousands of members.
    std::unordered_set<fs::path::string_type> staged;
    staged.reserve(std::size_t(plan.size()));
    content.documents.reserve(plan.size());
    QByteArray buffer(kChunk, Qt::Uninitialized);
    fs::path lastFolder;
    for (const MemberPlan& member : std::as_const(plan)) {
        const fs::path path = staging / *member.target;
        const Result<> extracted =
            extractMember(archive, member, path, buffer, lastFolder, done, total, progress);
        if (progress.cancelled) {
            content.cancelled = true;
            return content;
        }
        if (!extracted.ok())
            return Result<BackupContent>::failure(extracted.error());
        if (staged.insert(member.target->native()).second)
            content.documents.append({*member.target, path});
    }
    return content;
}

Result<ArchiveWrite> writeArchive(const QString& targetPath, const Json& config, const QString& documentsDir,
                                  const QDateTime& now, const ArchiveProgress& report) {
    const KeptHeap keptHeap;
    const auto failed = [&](const QString& why) {
        return Result<ArchiveWrite>::failure(
            QStringLiteral("Das Backup %1 konnte nicht geschrieben werden: %2")
                .arg(shownPath(targetPath), why));
    };

    QList<DocumentFile> files;
    if (!documentsDir.isEmpty() && QFileInfo(documentsDir).isDir()) {
        const Result<> collected =
            collectFiles(fsPath(documentsDir), BACKUP_DOCUMENTS_MEMBER.toUtf8() + '/', files);
        if (!collected.ok())
            return failed(collected.error());
    }

    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* target = fileSource(targetPath, &ze);
    if (!target) {
        const QString error = zipError(&ze);
        zip_error_fini(&ze);
        return failed(error);
    }
    zip_error_fini(&ze);
    const Result<zip_t*> opened = openOnSource(target, ZIP_CREATE | ZIP_TRUNCATE);
    if (!opened.ok())
        return failed(opened.error());
    zip_t* archive = opened.value();

    const auto abandon = [&](const QString& why) {
        zip_discard(archive); // nothing is written: the target stays as it was
        return failed(why);
    };

    // libzip reads from the buffer only at zip_close; the text lives until then.
    const QByteArray configText = backupConfigText(config);
    zip_source_t* configSource =
        zip_source_buffer(archive, configText.constData(), zip_uint64_t(configText.size()), 0);
    if (!configSource)
        return abandon(zipError(archive));
    const zip_int64_t configIndex =
        zip_file_add(archive, BACKUP_CONFIG_MEMBER.toUtf8().constData(), configSource, ZIP_FL_ENC_UTF_8);
    if (configIndex < 0) {
        zip_source_free(configSource);
        return abandon(zipError(archive));
    }
    zip_set_file_compression(archive, zip_uint64_t(configIndex), ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(archive, zip_uint64_t(configIndex), time_t(now.toSecsSinceEpoch()), 0);

    for (const auto& [path, member] : std::as_const(files)) {
        if (const Result<> canRead = readable(path); !canRead.ok())
            return abandon(canRead.error());
        zip_error_init(&ze);
        zip_source_t* source = fileSource(path, &ze);
        if (!source) {
            const QString why = QStringLiteral("%1: %2").arg(shownPath(path), zipError(&ze));
            zip_error_fini(&ze);
            return abandon(why);
        }
        zip_error_fini(&ze);
        // UTF-8 names get the language-encoding flag when they are not ASCII; any other name is
        // stored as its bytes without the flag, as older systems write them.
        const zip_int64_t index = zip_file_add(archive, member.constData(), source,
                                               isUtf8(member) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            return abandon(QStringLiteral("%1: %2").arg(shownPath(path), zipError(archive)));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        std::error_code timeError;
        const auto modified = fs::last_write_time(path, timeError);
        if (!timeError)
            zip_file_set_mtime(
                archive, zip_uint64_t(index),
                std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(modified)), 0);
    }

    Progress progress{&report, false};
    if (report) {
        zip_register_progress_callback_with_state(archive, 0.001, progressCallback, nullptr, &progress);
        zip_register_cancel_callback_with_state(archive, cancelCallback, nullptr, &progress);
    }
    if (zip_close(archive) != 0) {
        const zip_error_t* closeError = zip_get_error(archive);
        const bool cancelled = progress.cancelled || zip_error_code_zip(closeError) == ZIP_ER_CANCELLED;
        QString why = zipError(archive);
        zip_discard(archive);
        if (cancelled)
            return ArchiveWrite::Cancelled;
        // libzip does not say which document it could not read; the first that cannot be read now.
        for (const DocumentFile& file : std::as_const(files)) {
            if (const Result<> canRead = readable(file.disk); !canRead.ok()) {
                why = canRead.error();
                break;
            }
        }
        return failed(why);
    }
    return ArchiveWrite::Complete;
}

// Opens the archive on a source (taken over, freed on failure) and reads it whole.
Result<BackupContent> readFromSource(zip_source_t* source, const QString& archivePath, qint64 archiveSize,
                                     const QString& stagingDir, bool windowsRules,
                                     const ArchiveProgress& progress) {
    // An inflate state per member, as the export has its deflate states.
    const KeptHeap keptHeap;
    const Result<zip_t*> archive = openOnSource(source, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!archive.ok()) {
        const QString& error = archive.error();
        return Result<BackupContent>::failure(
            archivePath.isEmpty() ? QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv: %1").arg(error)
                                  : QStringLiteral("Die Datei %1 ist kein lesbares ZIP-Archiv: %2")
                                        .arg(shownPath(archivePath), error));
    }
    Result<BackupContent> content =
        readArchive(archive.value(), archiveSize, stagingDir, windowsRules, progress);
    zip_discard(archive.value());
    return content;
}

Result<BackupContent> readArchiveFile(const QString& archivePath, const QString& stagingDir,
                                      bool windowsRules, const ArchiveProgress& progress) {
    const QFileInfo info(archivePath);
    if (!info.isFile()) {
        return Result<BackupContent>::failure(
            QStringLiteral("Datei nicht gefunden: %1").arg(shownPath(archivePath)));
    }
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = fileSource(archivePath, &ze);
    if (!source) {
        const QString why = zipError(&ze);
        zip_error_fini(&ze);
        return Result<BackupContent>::failure(
            QStringLiteral("%1 kann nicht gelesen werden: %2").arg(shownPath(archivePath), why));
    }
    zip_error_fini(&ze);
    return readFromSource(source, archivePath, info.size(), stagingDir, windowsRules, progress);
}

Result<BackupContent> readArchiveBytes(const QByteArray& archiveBytes, const QString& stagingDir,
                                       bool windowsRules, const ArchiveProgress& progress) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source =
        zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &ze);
    if (!source) {
        const QString why = zipError(&ze);
        zip_error_fini(&ze);
        return Result<BackupContent>::failure(why);
    }
    zip_error_fini(&ze);
    return readFromSource(source, QString(), archiveBytes.size(), stagingDir, windowsRules, progress);
}

const BackupArchiveCalls calls{BACKUP_ARCHIVE_CALLS_VERSION, writeArchive, readArchiveFile, readArchiveBytes};

} // namespace

extern "C" Q_DECL_EXPORT const BackupArchiveCalls* dashboard_backup_archive_calls() {
    return &calls;
}
