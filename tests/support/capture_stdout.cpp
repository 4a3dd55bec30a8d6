// SPDX-License-Identifier: MIT
#include "support/capture_stdout.h"

#include <QTemporaryFile>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

// Points the stdout descriptor at a temporary file while fn runs, then restores it and returns
// what was written.
QByteArray captureStdout(const std::function<void()>& fn) {
    QTemporaryFile sink;
    if (!sink.open())
        return "<kein Mitschnitt>";
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    dup2(sink.handle(), fileno(stdout));
    fn();
    // Text still buffered must reach the file before the descriptor is switched back.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    sink.seek(0);
    return sink.readAll();
}
