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

// A std::filesystem path back as a QString (a name that is not UTF-8 is shown with stand-in marks).
inline QString fromFsPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}
