// SPDX-License-Identifier: MIT
#include "core/early_writeback.h"

#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

void EarlyWriteback::wrote(int fd, qint64 end) {
#ifdef Q_OS_LINUX
    if (fd < 0 || end - m_started < STEP_BYTES || (m_running.isValid() && !m_running.isFinished()))
        return;
    const qint64 from = m_started;
    m_started = end;
    // Even this call waits when the disk's queue is full, which is why it runs on a worker.
    m_running = QtConcurrent::run(
        [fd, from, end] { ::sync_file_range(fd, from, end - from, SYNC_FILE_RANGE_WRITE); });
#else
    Q_UNUSED(fd);
    Q_UNUSED(end);
#endif
}

void EarlyWriteback::finish() {
    if (m_running.isValid())
        m_running.waitForFinished();
}
