// SPDX-License-Identifier: MIT
#pragma once

#include <QTest>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

// Runs fn while no file may grow beyond `bytes`, as on a full disk: a write past it fails instead of
// ending the process.
inline void withFileSizeLimit(rlim_t bytes, const std::function<void()>& fn) {
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = bytes;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    fn();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}
#endif
