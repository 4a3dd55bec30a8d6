// SPDX-License-Identifier: MIT
#include "core/kernel_copy.h"

#include <cerrno>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

KernelCopyStep copyChunkInKernel(int inFd, int outFd, qint64 maxBytes) {
#ifdef Q_OS_LINUX
    for (;;) {
        // Null offsets make the call use and advance the files' own positions, so the next call
        // carries on there. It may copy less than maxBytes.
        const ssize_t copied = copy_file_range(inFd, nullptr, outFd, nullptr, size_t(maxBytes), 0);
        if (copied >= 0)
            return {qint64(copied), 0};
        // Interrupted by a signal before anything was copied: try again.
        if (errno != EINTR)
            return {0, errno};
    }
#else
    Q_UNUSED(inFd);
    Q_UNUSED(outFd);
    Q_UNUSED(maxBytes);
    return {0, ENOSYS};
#endif
}
