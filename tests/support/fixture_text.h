// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

// A fixture file below tests/fixtures as bytes, for a test server to answer with.
inline std::string fixtureText(const QString& relativePath) {
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fixture %s missing\n", qPrintable(relativePath));
        std::abort();
    }
    return file.readAll().toStdString();
}

// An answer of an outside service below tests/fixtures/live.
inline QByteArray liveFixture(const char* name) {
    return QByteArray::fromStdString(fixtureText(QStringLiteral("live/") + QLatin1String(name)));
}

// Valid JSON nested far deeper than any service answers; copying such a value would overflow the
// stack.
inline QByteArray deeplyNestedJson(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}
