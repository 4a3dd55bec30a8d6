// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

// Writes a file with its folders; a failure fails the calling test.
inline void writeFile(const QString& path, const QByteArray& content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A file's bytes; a marker text when it cannot be read, so that it never equals expected content.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Everything below a folder: relative path -> bytes for a file, "<folder>" for a folder, so that
// a comparison also sees folders added or removed.
inline QMap<QString, QByteArray> treeBelow(const QString& folder) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(folder).relativeFilePath(path),
                    it.fileInfo().isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return tree;
}

// Files under names that are not UTF-8, which Qt cannot name: the path is the system's bytes.
inline void writeNativeFile(const QByteArray& path, const QByteArray& content) {
    const std::filesystem::path native(path.toStdString());
    std::error_code ec;
    std::filesystem::create_directories(native.parent_path(), ec);
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(content.constData(), content.size());
    QVERIFY2(out.good(), path.constData());
}

inline QByteArray readNativeFile(const QByteArray& path) {
    std::ifstream in(std::filesystem::path(path.toStdString()), std::ios::binary);
    if (!in)
        return QByteArray("<unreadable>");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// Empties a folder by the bytes of its names, which QTemporaryDir cannot do for names Qt cannot see.
inline void removeBelow(const QString& folder) {
    std::error_code ec;
    const std::filesystem::path root(QFile::encodeName(folder).toStdString());
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
    }
}
