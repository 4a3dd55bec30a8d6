// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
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

// A path as messages show it: with the system's own separators.
inline QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}
inline QString shownPath(const std::filesystem::path& path) {
    return shownPath(fromFsPath(path));
}

// A file name as a backup member stores it: UTF-8 where the system gives names as text (always on
// Windows), else the name's own bytes (a Latin-1 name on an older Unix system or a USB stick).
inline QByteArray memberBytes(const std::filesystem::path& name) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.native()).toUtf8();
#else
    return QByteArray::fromStdString(name.native());
#endif
}

// The reverse of memberBytes: a member's name (or a part of it, "/" separated) as a path.
inline std::filesystem::path memberPath(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    return std::filesystem::path(QString::fromUtf8(bytes).toStdWString());
#else
    return std::filesystem::path(bytes.toStdString());
#endif
}
