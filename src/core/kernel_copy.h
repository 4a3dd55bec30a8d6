// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// One step of a file copy that the kernel does itself, from in's position to out's, both moved on
// by what was copied; the data never passes through the program.
struct KernelCopyStep {
    qint64 copied = 0; // 0 with no error: in is at its end
    int error = 0;     // the system's errno when nothing was copied (ENOSYS where there is no such call)
};
KernelCopyStep copyChunkInKernel(int inFd, int outFd, qint64 maxBytes);
