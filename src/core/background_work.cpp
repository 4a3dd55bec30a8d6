// SPDX-License-Identifier: MIT
#include "core/background_work.h"

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

void endNowIfBackgroundWorkRuns(int code, const std::function<void()>& lastDuties) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    pool->clear();
    if (pool->activeThreadCount() == 0)
        return;
    if (lastDuties)
        lastDuties();
    std::fflush(nullptr);
    // No destructors and no exit handlers: they could run while the work still uses what they take down.
    std::_Exit(code);
}
