// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <zip.h>

// Reads the central directory of a ZIP file as it is on disk, to check what a writer put there.
struct ZipMemberInfo {
    QByteArray rawName;
    quint16 flags = 0;      // general purpose bits of the central header
    quint16 localFlags = 0; // the same bits of the local header
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 localOffset = 0;
    qsizetype centralOffset = 0;
};

inline quint16 zipU16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}
inline quint32 zipU32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

inline QList<ZipMemberInfo> zipMembers(const QByteArray& data) {
    QList<ZipMemberInfo> members;
    const qsizetype end = data.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + 22 > data.size())
        return members;
    const quint16 count = zipU16(data, end + 10);
    qsizetype at = zipU32(data, end + 16);
    for (int i = 0; i < count && at + 46 <= data.size(); ++i) {
        if (zipU32(data, at) != 0x02014b50)
            break;
        ZipMemberInfo m;
        m.centralOffset = at;
        m.flags = zipU16(data, at + 8);
        m.method = zipU16(data, at + 10);
        m.dosTime = zipU16(data, at + 12);
        m.dosDate = zipU16(data, at + 14);
        m.compressedSize = zipU32(data, at + 20);
        m.size = zipU32(data, at + 24);
        const quint16 nameLength = zipU16(data, at + 28);
        const quint16 extraLength = zipU16(data, at + 30);
        const quint16 commentLength = zipU16(data, at + 32);
        m.localOffset = zipU32(data, at + 42);
        m.rawName = data.mid(at + 46, nameLength);
        if (m.localOffset + 30 <= quint32(data.size()))
            m.localFlags = zipU16(data, m.localOffset + 6);
        members << m;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return members;
}

// The archive with the UTF-8 flag cleared in every header, as archivers write that store names as
// bytes (libzip sets it for any name that reads as UTF-8).
inline QByteArray withoutUtf8Flags(QByteArray zip) {
    for (const ZipMemberInfo& m : zipMembers(zip)) {
        qToLittleEndian<quint16>(m.flags & ~0x0800, zip.data() + m.centralOffset + 8);
        qToLittleEndian<quint16>(m.localFlags & ~0x0800, zip.data() + m.localOffset + 6);
    }
    return zip;
}

// Bytes that do not compress, the same for the same seed.
inline QByteArray noiseBytes(qsizetype size, quint32 seed = 7) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Builds a ZIP in memory with libzip: members as given (a name ending in "/" is a folder),
// symbolic links as Unix link entries, names taken as raw bytes.
struct ZipInput {
    QByteArray name;
    QByteArray content;
    bool symlink = false;
    bool utf8 = true;
};

inline QByteArray makeZip(const QList<ZipInput>& inputs) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const ZipInput& input : inputs) {
        const zip_flags_t encoding = input.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
        zip_int64_t index;
        if (input.name.endsWith('/')) {
            index = zip_dir_add(archive, input.name.constData(), encoding);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, input.content.constData(), zip_uint64_t(input.content.size()), 0);
            index = zip_file_add(archive, input.name.constData(), source, encoding | ZIP_FL_OVERWRITE);
        }
        if (index >= 0 && input.symlink)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(0120777) << 16);
    }
    zip_close(archive);
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_source_read(buffer, bytes.data(), stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// libzip's own English failure texts, none of which may reach a message.
inline QStringList libzipTexts() {
    QStringList texts;
    for (int code = 1; code <= ZIP_ER_CANCELLED; ++code) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Only the part before a system error's ": ...".
        texts << QString::fromUtf8(zip_error_strerror(&error)).section(QStringLiteral(": "), 0, 0);
        zip_error_fini(&error);
    }
    return texts;
}

// The first of libzip's texts that a message holds; empty when it holds none.
inline QString libzipTextIn(const QString& message) {
    for (const QString& text : libzipTexts())
        if (message.contains(text))
            return text;
    return {};
}
