// SPDX-License-Identifier: MIT
// Whether a file holds a whole ZIP archive: archives written by libzip, and the ways a download
// ends short or brings something else.
#include "core/zip_check.h"

#include "support/zip_bytes.h"

#include <QTest>

namespace {

// Feeds checkCompleteZip() whole and damaged archives and compares the exact German error text,
// which is empty for a whole one. package() builds the base archive, withComment() extends it, and
// check_data() derives most rows from copies that are cut short or patched at fixed places.
// check() then runs once for each row.
QByteArray package() {
    return makeZip({{"Dashboard/dashboard.exe", noiseBytes(200000)},
                    {"Dashboard/assets/", {}},
                    {"Dashboard/Lies mich.txt", "Installation: entpacken und starten."}});
}

// Needs an archive without a comment, whose last two bytes are then the comment length. The patch
// goes into the by-value copy, so the caller's archive keeps its bytes.
QByteArray withComment(QByteArray zip, const QByteArray& comment) {
    qToLittleEndian<quint16>(quint16(comment.size()), zip.data() + zip.size() - 2);
    return zip + comment;
}

} // namespace

class TestZipCheck : public QObject {
    Q_OBJECT
private slots:
    void check_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: a whole archive

        const QByteArray zip = package();
        const QString noEnd = QStringLiteral("das Ende des Inhaltsverzeichnisses fehlt");
        QTest::newRow("whole archive") << zip << "";
        QTest::newRow("with an archive comment") << withComment(zip, "Version 2.2") << "";
        // A bare end record: 4 signature bytes and 18 zero bytes make 22.
        QTest::newRow("empty archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << "";
        QTest::newRow("nothing") << QByteArray() << noEnd;
        QTest::newRow("no archive at all") << QByteArray("paket") << noEnd;
        QTest::newRow("half of it") << zip.left(zip.size() / 2) << noEnd;
        QTest::newRow("all but the last byte") << zip.chopped(1) << noEnd;
        // The length field says 11, but only 8 comment bytes follow.
        QTest::newRow("comment cut short") << withComment(zip, "Version 2.2").chopped(3) << noEnd;
        // The end record of a member that is itself an archive, where the outer file was cut off.
        QTest::newRow("an archive at the end of cut-off data")
            << noiseBytes(5000) + zip << QStringLiteral("das Inhaltsverzeichnis ist unvollständig");
        // The directory and the end record stay intact, so the damage shows only when an entry is
        // followed to its header.
        QByteArray lostMember = zip;
        lostMember.replace(0, 4, "XXXX");
        QTest::newRow("first member's header overwritten")
            << lostMember << QStringLiteral("ein Eintrag fehlt");
        QByteArray shortDirectory = zip;
        // Without a comment the end record is the last 22 bytes; it holds the directory's size at
        // 12 and its start at 16.
        const qsizetype end = zip.size() - 22;
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(zip.constData() + end + 12) - 1,
                                 shortDirectory.data() + end + 12);
        QTest::newRow("directory size one short")
            << shortDirectory << QStringLiteral("das Inhaltsverzeichnis ist unvollständig");
        // The directory now starts at the file's size, just past the last byte.
        QByteArray outside = zip;
        qToLittleEndian<quint32>(quint32(zip.size()), outside.data() + end + 16);
        QTest::newRow("directory beyond the end")
            << outside << QStringLiteral("das Inhaltsverzeichnis liegt nicht in der Datei");
    }
    void check() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const Result<> result = checkCompleteZip(bytes);
        QCOMPARE(result.error(), error);
        QCOMPARE(result.ok(), error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestZipCheck)
#include "test_zip_check.moc"
