// SPDX-License-Identifier: MIT
#include "core/zip_check.h"

#include <QtEndian>

namespace {

// Checks an archive from back to front: the end record, or its ZIP64 counterpart, tells where the
// central directory lies, and each directory entry tells where its local header and data lie.
// Reader's number methods do not check their range, so a range check has to come before each read.
// The first check that fails ends the run with a German reason; an empty Result means that all of
// them held.
constexpr quint32 LOCAL_HEADER = 0x04034b50;
constexpr quint32 CENTRAL_HEADER = 0x02014b50;
constexpr quint32 END_RECORD = 0x06054b50;
constexpr quint32 ZIP64_END_RECORD = 0x06064b50;
constexpr quint32 ZIP64_LOCATOR = 0x07064b50;
constexpr qint64 END_RECORD_SIZE = 22;
constexpr qint64 ZIP64_LOCATOR_SIZE = 20;
constexpr qint64 ZIP64_END_RECORD_SIZE = 56;
constexpr qint64 CENTRAL_HEADER_SIZE = 46;
constexpr qint64 LOCAL_HEADER_SIZE = 30;
// The comment's length is a 16-bit field, so this bounds how far back from the end the search has
// to go.
constexpr qint64 MAX_COMMENT = 0xFFFF;

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    qint64 size() const { return m_bytes.size(); }
    // Subtracting from the size keeps a huge offset from overflowing, as at + length could. With
    // 100 bytes and a length of 30, offset 70 passes and 71 fails.
    bool has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= size() - length; }
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(m_bytes.data() + at); }
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(m_bytes.data() + at); }
    quint64 u64(qint64 at) const { return qFromLittleEndian<quint64>(m_bytes.data() + at); }

private:
    QByteArrayView m_bytes;
};

Result<> fail(const char* what) {
    return Result<>::failure(QString::fromUtf8(what));
}

// The end record whose comment reaches exactly to the end: a signature that only happens to stand
// in the data of a cut-off file does not.
qint64 findEndRecord(const Reader& in) {
    // Negative for fewer than 22 bytes; the loop then does not run and the result is -1.
    const qint64 last = in.size() - END_RECORD_SIZE;
    for (qint64 at = last; at >= 0 && at >= last - MAX_COMMENT; --at) {
        // Offset 20 holds the comment's length. In a file of 1000 bytes without a comment the
        // record is found at 978, as 978 + 22 + 0 = 1000.
        if (in.u32(at) == END_RECORD && at + END_RECORD_SIZE + in.u16(at + 20) == in.size())
            return at;
    }
    return -1;
}

} // namespace

Result<> checkCompleteZip(QByteArrayView bytes) {
    const Reader in(bytes);
    const qint64 end = findEndRecord(in);
    if (end < 0)
        return fail("das Ende des Inhaltsverzeichnisses fehlt");
    // The number of this disk, the disk on which the directory starts, then the entries on this
    // disk against the entries in total.
    if (in.u16(end + 4) != 0 || in.u16(end + 6) != 0 || in.u16(end + 8) != in.u16(end + 10))
        return fail("ein mehrteiliges Archiv");

    quint64 entries = in.u16(end + 10);
    quint64 directorySize = in.u32(end + 12);
    quint64 directoryOffset = in.u32(end + 16);
    qint64 directoryLimit = end; // the central directory ends before the records that describe it
    // A field with all bits set says that the real value stands in the ZIP64 end record. One such
    // field is enough: all three values are then taken from there.
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        const qint64 locator = end - ZIP64_LOCATOR_SIZE;
        if (!in.has(locator, ZIP64_LOCATOR_SIZE) || in.u32(locator) != ZIP64_LOCATOR)
            return fail("das Ende des Inhaltsverzeichnisses fehlt");
        const quint64 record = in.u64(locator + 8);
        // Compared as unsigned first, so that the casts to qint64 after it cannot give a negative
        // offset.
        if (record > quint64(locator) || !in.has(qint64(record), ZIP64_END_RECORD_SIZE) ||
            in.u32(qint64(record)) != ZIP64_END_RECORD)
            return fail("das Ende des Inhaltsverzeichnisses fehlt");
        entries = in.u64(qint64(record) + 32);
        directorySize = in.u64(qint64(record) + 40);
        directoryOffset = in.u64(qint64(record) + 48);
        directoryLimit = qint64(record);
    }
    // Once the offset is known to be within the limit, the subtraction cannot wrap, while offset +
    // size could. Both values then fit into qint64.
    if (directoryOffset > quint64(directoryLimit) ||
        directorySize > quint64(directoryLimit) - directoryOffset)
        return fail("das Inhaltsverzeichnis liegt nicht in der Datei");

    const qint64 directoryStart = qint64(directoryOffset);
    const qint64 directoryEnd = directoryStart + qint64(directorySize);
    qint64 at = directoryStart;
    for (quint64 i = 0; i < entries; ++i) {
        // The entry count comes from the file and may be huge, but each pass either fails or moves
        // on by at least 46 bytes, so the directory's size bounds the loop.
        if (at > directoryEnd - CENTRAL_HEADER_SIZE || in.u32(at) != CENTRAL_HEADER)
            return fail("das Inhaltsverzeichnis ist unvollständig");
        const qint64 length = CENTRAL_HEADER_SIZE + in.u16(at + 28) + in.u16(at + 30) + in.u16(at + 32);
        if (at > directoryEnd - length)
            return fail("das Inhaltsverzeichnis ist unvollständig");
        // Sizes and offsets beyond 4 GiB stand in the entry's extra field; their data is not checked.
        const quint32 compressed = in.u32(at + 20);
        const quint32 local = in.u32(at + 42);
        if (local != 0xFFFFFFFF) {
            if (!in.has(local, LOCAL_HEADER_SIZE) || qint64(local) + LOCAL_HEADER_SIZE > directoryStart ||
                in.u32(local) != LOCAL_HEADER)
                return fail("ein Eintrag fehlt");
            // The name and extra lengths are the local header's own, as its extra field may differ
            // from the directory's. A header at 0 with a name of 5 bytes, no extra field and 100
            // bytes of data ends at 135; ending exactly at the directory's start is allowed.
            const qint64 dataEnd = qint64(local) + LOCAL_HEADER_SIZE + in.u16(local + 26) +
                                   in.u16(local + 28) + (compressed != 0xFFFFFFFF ? qint64(compressed) : 0);
            if (dataEnd > directoryStart)
                return fail("ein Eintrag ist unvollständig");
        }
        at += length;
    }
    // Bytes left over after the last entry mean that count and size disagree.
    if (at != directoryEnd)
        return fail("das Inhaltsverzeichnis ist unvollständig");
    return {};
}
