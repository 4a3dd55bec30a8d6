// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every harness shares: the input as bytes or text, and invariant checks that stop the run
// like a crash, so that libFuzzer keeps the input as an artifact.

inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Text as it arrives from the toolkit: decoded UTF-8, broken sequences replaced.
inline QString fuzzText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

[[noreturn]] inline void fuzzFail(const char* condition, const char* file, int line, const QString& detail) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(condition) FUZZ_CHECK_WITH(condition, QString())
#define FUZZ_CHECK_WITH(condition, detail)                                                                   \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzzFail(#condition, __FILE__, __LINE__, (detail));                                              \
    } while (false)
