// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// The time as the program sees it; tests set it.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time (header clock, backup file names).
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps (deadlines such as a connection watcher's).
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_started.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};
