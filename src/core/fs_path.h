// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

// A path for std::filesystem in the system's own encoding (wide on Windows, the locale's bytes elsewhere).
inline std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
