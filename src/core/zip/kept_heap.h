// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// While an export or import runs, glibc keeps the memory it gets back instead of handing it to the
// system: libzip makes and frees a deflate state (about 300 KB) for every member, and with glibc's
// defaults each one is trimmed away and faulted in again, which made exports of many small files
// several times slower than zip. The defaults (or what MALLOC_TRIM_THRESHOLD_ / MALLOC_TOP_PAD_
// named) come back when the last one ends; glibc's moving mmap threshold stays where it was then.
// Elsewhere this does nothing.
class KeptHeap {
public:
    KeptHeap() {
#if defined(__GLIBC__)
        const std::lock_guard lock(mutex());
        if (users()++ == 0) {
            mallopt(M_TRIM_THRESHOLD, kKeptBytes);
            mallopt(M_TOP_PAD, kPadBytes);
        }
#endif
    }
    ~KeptHeap() {
#if defined(__GLIBC__)
        const std::lock_guard lock(mutex());
        if (--users() == 0) {
            mallopt(M_TRIM_THRESHOLD, fromEnvironment("MALLOC_TRIM_THRESHOLD_", kGlibcDefault));
            mallopt(M_TOP_PAD, fromEnvironment("MALLOC_TOP_PAD_", kGlibcDefault));
        }
#endif
    }
    KeptHeap(const KeptHeap&) = delete;
    KeptHeap& operator=(const KeptHeap&) = delete;

private:
    static constexpr int kKeptBytes = 64 * 1024 * 1024;
    static constexpr int kPadBytes = 1024 * 1024;
    static constexpr int kGlibcDefault = 128 * 1024;

    static int fromEnvironment(const char* name, int fallback) {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue(name, &ok);
        return ok && value >= 0 ? value : fallback;
    }
    // Exports may run on several threads at once; the settings are the whole process's.
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    static int& users() {
        static int count = 0;
        return count;
    }
};
