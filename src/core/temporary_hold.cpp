// SPDX-License-Identifier: MIT
#include "core/temporary_hold.h"

#include <QFile>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// O_NONBLOCK keeps the open from waiting when the name belongs to a pipe without a writer.
int openForLock(const QString& path) {
    // Never through a link: what is held or removed is the name itself.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}
#endif

} // namespace

TemporaryHold::TemporaryHold(const QString& path) {
#ifndef Q_OS_WIN
    m_fd = openForLock(path);
    // Shared locks coexist, so several holds on one path are possible. If an exclusive lock is in
    // the way, the object does not wait and ends up holding nothing.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
#else
    Q_UNUSED(path);
#endif
}

TemporaryHold::~TemporaryHold() {
#ifndef Q_OS_WIN
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

TemporaryHold::TemporaryHold(TemporaryHold&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

TemporaryHold& TemporaryHold::operator=(TemporaryHold&& other) noexcept {
    if (this != &other) {
        // Takes over the old descriptor and closes it at the end of this block, which releases the
        // previous lock.
        TemporaryHold gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int TemporaryHold::lockExclusively(const QString& path) {
#ifndef Q_OS_WIN
    const int fd = openForLock(path);
    if (fd < 0)
        return NotLocked;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return NotLocked;
    }
    return fd;
#else
    Q_UNUSED(path);
    // Differs from NotLocked (-2), so on Windows whileFree still runs its remove step, and unlock
    // has nothing to close.
    return -1;
#endif
}

void TemporaryHold::unlock(int fd) {
#ifndef Q_OS_WIN
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(fd);
#endif
}
