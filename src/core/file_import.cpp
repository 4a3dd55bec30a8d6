// SPDX-License-Identifier: MIT
#include "core/file_import.h"

#include "core/drop_parsing.h"
#include "core/entry_rules.h"
#include "core/file_write.h"
#include "core/fs_path.h"
#include "core/helpers.h"
#include "core/kernel_copy.h"
#include "core/platform/platform.h"
#include "core/temporary_hold.h"
#include "core/temporary_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace {

// Same device and file id: catches the tab folder reached through a link or another spelling.
bool sameFile(const QString& a, const QString& b) {
    std::error_code code;
    const bool same = std::filesystem::equivalent(fsPath(a), fsPath(b), code);
    return !code && same;
}

// The mode bits only; the "User" flags describe what this process may do, not the file.
constexpr QFileDevice::Permissions MODE_BITS =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

struct TemporaryCopy {
    QString path; // set when the copy is complete
    QString error;
    bool cancelled = false;
};

// Writes the complete copy under a hidden name in folder; nothing remains there on failure.
TemporaryCopy copyToTemporary(const QString& source, const QString& folder, const Platform& platform,
                              const CopyProgress& progress) {
    QFile in(source);
    // Unbuffered: the kernel's copy moves the file position behind the file object's back.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {
            {},
            QStringLiteral("„%1“ kann nicht gelesen werden: %2").arg(shownPath(source), in.errorString())};

    // A fixed short pattern: the source name may already be as long as the file system allows.
    QFile out;
    for (int attempt = 0;; ++attempt) {
        const QString name = temporary_names::dropCopy(QRandomGenerator::global()->generate());
        out.setFileName(QDir(folder).filePath(name));
        // Unbuffered: every chunk goes to the system at once, so a full disk is seen with its reason.
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (attempt >= 20 || !QFileInfo::exists(out.fileName()))
            return {{},
                    QStringLiteral("In „%1“ kann keine Datei angelegt werden: %2")
                        .arg(shownPath(folder), out.errorString())};
    }

    // Until the copy is complete, the sweep of another start leaves it alone.
    const TemporaryHold held(out.fileName());
    const auto fail = [&out](const QString& error, bool cancelled = false) {
        out.close();
        out.remove();
        return TemporaryCopy{{}, error, cancelled};
    };

    const qint64 total = in.size();
    qint64 done = 0;
    if (progress && !progress(done, total))
        return fail(COPY_CANCELLED_TEXT, true);
    // The kernel copies where it can; where it refuses, or fails part-way, the copy goes on here
    // from the same place, and a real failure shows itself there with its reason.
    bool inKernel = true;
    QByteArray buffer;
    while (true) {
        if (inKernel) {
            const KernelCopyStep step = platform.copyFileChunk(in.handle(), out.handle(), COPY_CHUNK_SIZE);
            // Some file systems copy nothing and say nothing (files of /proc).
            const bool nothingAtAll = step.error == 0 && step.copied == 0 && done == 0 && total > 0;
            if (step.error == 0 && !nothingAtAll) {
                if (step.copied == 0)
                    break;
                done += step.copied;
                if (progress && !progress(done, total))
                    return fail(COPY_CANCELLED_TEXT, true);
                continue;
            }
            inKernel = false;
            if (!in.seek(done))
                return fail(QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                                .arg(shownPath(source), in.errorString()));
            if (!out.seek(done))
                return fail(QStringLiteral("Schreiben in „%1“ fehlgeschlagen: %2")
                                .arg(shownPath(folder), out.errorString()));
            buffer.resize(COPY_CHUNK_SIZE);
        }
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            return fail(QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                            .arg(shownPath(source), in.errorString()));
        if (got == 0)
            break;
        if (const Result<> written = writeAll(out, QByteArrayView(buffer.constData(), got)); !written)
            return fail(QStringLiteral("Schreiben in „%1“ fehlgeschlagen: %2")
                            .arg(shownPath(folder), written.error()));
        done += got;
        if (progress && !progress(done, total))
            return fail(COPY_CANCELLED_TEXT, true);
    }
    if (!out.flush())
        return fail(
            QStringLiteral("Schreiben in „%1“ fehlgeschlagen: %2").arg(shownPath(folder), out.errorString()));

    // Mode and times are worth keeping but not worth losing the copy over (FAT, network shares).
    const QFileInfo sourceInfo(source);
    out.setPermissions(in.permissions() & MODE_BITS);
    const QDateTime modified = sourceInfo.fileTime(QFileDevice::FileModificationTime);
    const QDateTime accessed = sourceInfo.fileTime(QFileDevice::FileAccessTime);
    if (accessed.isValid())
        out.setFileTime(accessed, QFileDevice::FileAccessTime);
    if (modified.isValid())
        out.setFileTime(modified, QFileDevice::FileModificationTime);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(
            QStringLiteral("Schreiben in „%1“ fehlgeschlagen: %2").arg(shownPath(folder), out.errorString()));
    return {out.fileName(), {}, false};
}

void removeTemporary(const QString& path) {
    // A read-only copy cannot be deleted on Windows.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
}

} // namespace

QString nextFreeFileName(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(fileName)))
        return fileName;
    const QString suffix = fileNameExtension(fileName);
    const QString stem = fileName.left(fileName.size() - suffix.size());
    for (qint64 counter = 2;; ++counter) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(counter).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

FileImport import_file_into_tab(const QString& sourcePath, const QString& tabDocumentsDir,
                                const Platform& platform, const CopyProgress& progress) {
    FileImport result;
    const QString source = expandUserAndVariables(safe_string(sourcePath), platform);
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || !sourceInfo.isFile())
        return result;

    std::error_code code;
    std::filesystem::create_directories(fsPath(tabDocumentsDir), code);
    if (code || !QFileInfo(tabDocumentsDir).isDir()) {
        const QString reason = code ? QString::fromLocal8Bit(code.message()) : QStringLiteral("kein Ordner");
        result.error = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden: %2")
                           .arg(shownPath(tabDocumentsDir), reason);
        return result;
    }

    const QDir folder(tabDocumentsDir);
    const bool windowsRules = platform.isWindows();
    const auto finish = [&](const QString& finalPath) {
        QString resolved = QFileInfo(finalPath).canonicalFilePath();
        if (resolved.isEmpty())
            resolved = QDir::cleanPath(QFileInfo(finalPath).absoluteFilePath());
        result.path = QDir::toNativeSeparators(resolved);
        result.entry = fileEntry(QFileInfo(finalPath).fileName(), result.path, windowsRules);
        return result;
    };

    const QString sameName = folder.filePath(sourceInfo.fileName());
    if (QFileInfo::exists(sameName) && sameFile(source, sameName))
        return finish(sameName);

    const TemporaryCopy temporary = copyToTemporary(source, tabDocumentsDir, platform, progress);
    if (temporary.path.isEmpty()) {
        result.error = temporary.error;
        result.cancelled = temporary.cancelled;
        return result;
    }

    // The free name is chosen only now, and again when another program takes it before the rename.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString target = folder.filePath(nextFreeFileName(tabDocumentsDir, sourceInfo.fileName()));
        QFile file(temporary.path);
        if (file.rename(target)) {
            result.copied = true;
            return finish(target);
        }
        if (!QFileInfo::exists(target)) {
            removeTemporary(temporary.path);
            result.error = QStringLiteral("„%1“ kann nicht angelegt werden: %2")
                               .arg(shownPath(target), file.errorString());
            return result;
        }
    }
    removeTemporary(temporary.path);
    result.error = QStringLiteral("In „%1“ ist kein freier Name für „%2“ zu finden.")
                       .arg(shownPath(tabDocumentsDir), sourceInfo.fileName());
    return result;
}
