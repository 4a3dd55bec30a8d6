// SPDX-License-Identifier: MIT
#include "core/background_work.h"

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

void endProgramNow(int code, const std::function<void()>& lastDuties) {
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->clear();
    if (lastDuties)
        lastDuties();
    std::fflush(nullptr);
    // No destructors and no exit handlers: they could run while the work still uses what they take down.
    std::_Exit(code);
}
