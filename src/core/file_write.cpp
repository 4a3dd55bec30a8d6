// SPDX-License-Identifier: MIT
#include "core/file_write.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>

QString writeFailureReason(int systemError) {
    // The common causes of a full disk in the user's language; the rest as the system says them.
    switch (systemError) {
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Der Speicherplatz des Benutzers auf dem Datenträger ist erschöpft.");
#endif
    case EFBIG:
        return QStringLiteral("Die Datei ist für den Datenträger zu groß.");
    default:
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

Result<> writeAll(QFileDevice& file, QByteArrayView data) {
    qint64 done = 0;
    while (done < data.size()) {
        errno = 0;
        const qint64 written = file.write(data.data() + done, data.size() - done);
        if (written > 0) {
            done += written;
            continue;
        }
        // Nothing more went out: the next attempt would fail the same way, so ask why now.
        const int reason = errno;
        if (reason != 0)
            return Result<>::failure(writeFailureReason(reason));
        if (file.error() != QFileDevice::NoError)
            return Result<>::failure(file.errorString());
        return Result<>::failure(
            QStringLiteral("nur %1 von %2 Bytes geschrieben").arg(done).arg(data.size()));
    }
    return {};
}

Result<> writeFileAtomically(const QString& path, QByteArrayView data) {
    // Unbuffered, because the final flush inside commit() does not report a short write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result<>::failure(file.errorString());
    if (Result<> written = writeAll(file, data); !written) {
        file.cancelWriting();
        return written;
    }
    if (!file.commit())
        return Result<>::failure(file.errorString());
    return {};
}
