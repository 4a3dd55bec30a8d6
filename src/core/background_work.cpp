// SPDX-License-Identifier: MIT
#include "core/background_work.h"

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define DASHBOARD_LEAK_CHECK_AT_END
#endif
#endif

void endProgramNow(int code, const std::function<void()>& lastDuties) {
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->clear();
    if (lastDuties)
        lastDuties();
    std::fflush(nullptr);
#ifdef DASHBOARD_LEAK_CHECK_AT_END
    // _Exit skips the leak check that a sanitised build runs at exit: run it here.
    __lsan_do_leak_check();
#endif
    // No destructors and no exit handlers: they could run while the work still uses what they take down.
    std::_Exit(code);
}
