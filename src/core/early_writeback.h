// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QtGlobal>

// Starts writing a large file's pages to disk while the file is still being written, from a
// worker, so that the final sync before the rename has little left to do (a 200 MiB download
// otherwise waited 60-180 ms for it, longer on a busy disk). Only a hint: the final sync stays.
// Does nothing outside Linux.
class EarlyWriteback {
public:
    // Every this many bytes written one writeback is started; one runs at a time.
    static constexpr qint64 STEP_BYTES = 16 * 1024 * 1024;

    // fd has been written up to end.
    void wrote(int fd, qint64 end);
    // Waits for the running writeback; to be called before the file is closed (on a worker).
    void finish();

private:
    QFuture<void> m_running;
    qint64 m_started = 0; // bytes handed to writeback so far
};
