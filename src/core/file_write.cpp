// SPDX-License-Identifier: MIT
#include "core/file_write.h"

#include "core/system_error_text.h"

#include <QSaveFile>
#include <cerrno>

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
            return Result<>::failure(systemErrorText(reason));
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
