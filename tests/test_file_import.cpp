// SPDX-License-Identifier: MIT
#include "core/file_import.h"
#include "support/fake_platform.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Every name in the folder, hidden ones included, so a left-over temporary file shows up.
QStringList namesIn(const QString& folder) {
    // QDir::System also lists broken links, which Qt otherwise leaves out. A folder that does not
    // exist gives an empty list, and sorting by name lets callers compare against a fixed list.
    return QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// at() throws when the key is missing, so a half-filled entry ends the test instead of comparing
// as an empty string.
QString jsonText(const Json& value, const char* key) {
    return QString::fromStdString(value.at(key).get<std::string>());
}

// Mixed content so that a copy with a shifted or repeated chunk would not compare equal.
QByteArray patterned(qint64 size) {
    // The bytes start undefined, which is fine because the loop sets each one.
    QByteArray data(size, Qt::Uninitialized);
    // i * 131 alone repeats every 256 bytes, so i / 4099 adds one more per 4099-byte stretch: byte
    // 3 is 137, but byte 4099, at the same place in its block of 256, is 138. The whole pattern
    // comes round again after 256 * 4099 = 1049344 bytes, so a chunk size that is a multiple of
    // this would hide swapped chunks.
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 4099) & 0xff);
    return data;
}

// Qt also reports what the current user may do as separate flags. Masking leaves the nine owner,
// group and other bits that a Unix mode sets.
constexpr QFileDevice::Permissions MODE_MASK =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

} // namespace

// Qt Test runs the private slots as tests and calls init() before each one, and again before each
// row of a test that has a _data partner. The rows share this one object, so state that must not
// leak between them has to be reset in init().
class TestFileImport : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it, so the folders of earlier rows stay
    // on disk until the end of the run.
    QTemporaryDir m_dir;
    QString m_sources; // where dropped files come from
    QString m_tab;     // the tab's documents folder
    // Supplies the home folder and variables for path expansion and can make the kernel copy fail
    // on request.
    FakePlatform m_platform;
    // Raised by init() so that no two rows share folder names.
    int m_run = 0;

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // The temporary folder may be reached through a link. Resolving it here lets the tests
        // compare result paths with m_tab as plain strings.
        const QString root = QDir(m_dir.path()).canonicalPath();
        // A fresh pair of folders per test row.
        const QString run = QString::number(++m_run);
        m_sources = root + "/quelle-" + run;
        // Just a path at this point. The folder is not created here, so a test that starts
        // importing straight away also checks that the import creates it, parents included.
        m_tab = root + "/Dokumente-" + run + "/Projekte";
        QVERIFY(QDir().mkpath(m_sources));
        // Drops the variables and refusals set by the previous row; home has to be set again
        // afterwards.
        m_platform = FakePlatform();
        m_platform.home = m_sources;
    }

    void sameNameThreeTimes() {
        const QString source = m_sources + "/Bericht.pdf";
        writeFile(source, "%PDF-1.4 Bericht");
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const FileImport result = import_file_into_tab(source, m_tab, m_platform);
            QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
            QVERIFY(result.entry && result.copied);
            QCOMPARE(jsonText(*result.entry, "type"), QString("file"));
            QCOMPARE(jsonText(*result.entry, "path"), QDir::toNativeSeparators(result.path));
            QCOMPARE(QFileInfo(result.path).path(), m_tab);
            QCOMPARE(readFile(result.path), QByteArray("%PDF-1.4 Bericht"));
            names << jsonText(*result.entry, "name");
        }
        const QStringList expected{"Bericht.pdf", "Bericht (2).pdf", "Bericht (3).pdf"};
        QCOMPARE(names, expected);
        // A space sorts before a dot, so the numbered copies come ahead of "Bericht.pdf". An exact
        // list also rules out left-over temporary files.
        QCOMPARE(namesIn(m_tab), (QStringList{"Bericht (2).pdf", "Bericht (3).pdf", "Bericht.pdf"}));
        // The import copies and must leave the source where it was.
        QCOMPARE(readFile(source), QByteArray("%PDF-1.4 Bericht"));
    }

    void freeNames_data() {
        // "taken" holds names already in the tab folder, "copy" the name the import must choose,
        // and "type" the type stored in the entry.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("type");

        // Just the last suffix is split off, so the number goes between "Daten.tar" and ".gz".
        QTest::newRow("two suffixes") << QStringList{"Daten.tar.gz"} << "Daten.tar.gz"
                                      << "Daten.tar (2).gz"
                                      << "file";
        QTest::newRow("note file taken") << QStringList{"Notiz.txt"} << "Notiz.txt"
                                         << "Notiz (2).txt"
                                         << "file";
        // Counting starts at 2 and goes on until a name is free: 2 and 3 are taken here, which
        // gives 4.
        QTest::newRow("counter skips taken numbers")
            << QStringList{"Bericht.pdf", "Bericht (2).pdf", "Bericht (3).pdf"} << "Bericht.pdf"
            << "Bericht (4).pdf"
            << "file";
        QTest::newRow("no suffix") << QStringList{"readme"} << "readme"
                                   << "readme (2)"
                                   << "file";
        // Splitting at this dot would leave an empty base name and give " (2).env".
        QTest::newRow("leading dot is no suffix") << QStringList{".env"} << ".env"
                                                  << ".env (2)"
                                                  << "file";
        // The suffix is matched without regard to case for the type, yet the copy keeps its
        // capitals.
        QTest::newRow("program in capitals, suffix as written") << QStringList{"SETUP.EXE"} << "SETUP.EXE"
                                                                << "SETUP (2).EXE"
                                                                << "program";
        // A numbered sibling does not matter as long as the plain name itself is free.
        QTest::newRow("free name kept") << QStringList{"Bericht (2).pdf"} << "Bericht.pdf"
                                        << "Bericht.pdf"
                                        << "file";
        QTest::newRow("program free") << QStringList{} << "SETUP.EXE"
                                      << "SETUP.EXE"
                                      << "program";
        QTest::newRow("blank in name") << QStringList{"Mein Plan.xlsx"} << "Mein Plan.xlsx"
                                       << "Mein Plan (2).xlsx"
                                       << "file";
    }
    void freeNames() {
        QFETCH(QStringList, taken);
        QFETCH(QString, source);
        QFETCH(QString, copy);
        QFETCH(QString, type);
        // Old files contain "alt" and the source "neu", so an overwritten file shows up in its
        // content and not just in the count.
        for (const QString& name : taken)
            writeFile(m_tab + "/" + name, "alt");
        writeFile(m_sources + "/" + source, "neu");

        // Asked before the import, this must name the file the import then uses. It must not
        // create that file either, or the import would move on to the next number.
        QCOMPARE(nextFreeFileName(m_tab, source), copy);
        const FileImport result = import_file_into_tab(m_sources + "/" + source, m_tab, m_platform);
        QVERIFY2(result.entry, qPrintable(result.error));
        QCOMPARE(jsonText(*result.entry, "name"), copy);
        QCOMPARE(jsonText(*result.entry, "type"), type);
        QCOMPARE(readFile(m_tab + "/" + copy), QByteArray("neu"));
        for (const QString& name : taken)
            QCOMPARE(readFile(m_tab + "/" + name), QByteArray("alt"));
        QCOMPARE(namesIn(m_tab).size(), taken.contains(copy) ? taken.size() : taken.size() + 1);
    }

    void fileFromTheTabFolderIsNotCopied() {
        const QString inside = m_tab + "/Bericht.pdf";
        writeFile(inside, "schon da");
        // Reached through another spelling of the same folder.
        const QString spelled = m_tab + "/../Projekte/./Bericht.pdf";
        for (const QString& path : {inside, spelled}) {
            const FileImport result = import_file_into_tab(path, m_tab, m_platform);
            QVERIFY2(result.entry, qPrintable(result.error));
            QVERIFY(!result.copied);
            // Both spellings must come back as the same plain path, without the "..".
            QCOMPARE(result.path, QDir::toNativeSeparators(inside));
            QCOMPARE(jsonText(*result.entry, "name"), QString("Bericht.pdf"));
        }
        QCOMPARE(namesIn(m_tab), QStringList{"Bericht.pdf"});
    }

    void notAFile_data() {
        // Qt Test fills the rows before init() runs for them, so m_sources does not yet hold this
        // row's folder. The @SRC@ mark is replaced inside the test.
        QTest::addColumn<QString>("source");
        QTest::newRow("folder") << "@SRC@/Ordner";
        QTest::newRow("missing") << "@SRC@/fehlt.pdf";
        QTest::newRow("blank") << "   ";
        QTest::newRow("dangling link") << "@SRC@/kaputt.lnk";
    }
    void notAFile() {
        QFETCH(QString, source);
        QVERIFY(QDir().mkpath(m_sources + "/Ordner"));
        writeFile(m_sources + "/Ordner/innen.txt", "x");
        // The target is never created, so the link exists but leads nowhere.
        QVERIFY(QFile::link(m_sources + "/weg.pdf", m_sources + "/kaputt.lnk"));
        const FileImport result =
            import_file_into_tab(QString(source).replace("@SRC@", m_sources), m_tab, m_platform);
        // A source that is no file is an outcome of its own, separate from cancelling.
        QVERIFY(result.notAFile());
        QVERIFY(!result.entry && !result.copied && !result.cancelled);
        QVERIFY(!QFileInfo::exists(m_tab + "/Ordner"));
        QVERIFY(!QFileInfo::exists(m_tab + "/innen.txt"));
    }

    // Surrounding blanks and the line break are dropped, then "~" becomes the home folder and
    // ${QUELLE} the variable's value. Both spellings lead to the same file, so the second copy has
    // to be named "Plan (2).xlsx".
    void expandsAndTrimsTheSource() {
        writeFile(m_sources + "/Plan.xlsx", "plan");
        m_platform.env = {{"QUELLE", m_sources}};
        const FileImport viaHome = import_file_into_tab("  ~/Plan.xlsx\n", m_tab, m_platform);
        const FileImport viaVariable = import_file_into_tab("${QUELLE}/Plan.xlsx", m_tab, m_platform);
        QVERIFY2(viaHome.entry && viaVariable.entry, qPrintable(viaHome.error + viaVariable.error));
        QCOMPARE(jsonText(*viaHome.entry, "name"), QString("Plan.xlsx"));
        QCOMPARE(jsonText(*viaVariable.entry, "name"), QString("Plan (2).xlsx"));
    }

    void keepsModificationTimeAndMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644") << 0644;
        QTest::newRow("0755 program") << 0755;
        QTest::newRow("0400 read-only") << 0400;
        QTest::newRow("0660") << 0660;
    }
    void keepsModificationTimeAndMode() {
        QFETCH(int, mode);
        const QString source = m_sources + "/start.sh";
        writeFile(source, "#!/bin/sh\necho hallo\n");
        // The half second shows whether the copy keeps fractions of a second.
        const QDateTime modified = QDateTime(QDate(2019, 3, 14), QTime(9, 26, 53, 500), Qt::UTC);
        {
            // setFileTime() needs an open file. This has to happen before the permissions are set,
            // since a 0400 file may refuse to open for writing, and the block closes the file
            // before it is copied.
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QFileDevice::Permissions permissions;
        // Ordered from the lowest mode bit up, so index n belongs to 1 << n. 0644 has bits 2, 5, 7
        // and 8 set, giving ReadOther, ReadGroup, WriteOwner and ReadOwner.
        const QFileDevice::Permission bits[] = {
            QFileDevice::ExeOther, QFileDevice::WriteOther, QFileDevice::ReadOther,
            QFileDevice::ExeGroup, QFileDevice::WriteGroup, QFileDevice::ReadGroup,
            QFileDevice::ExeOwner, QFileDevice::WriteOwner, QFileDevice::ReadOwner};
        for (int bit = 0; bit < 9; ++bit) {
            if (mode & (1 << bit))
                permissions |= bits[bit];
        }
        QVERIFY(QFile::setPermissions(source, permissions));
        // Confirms that the file system really took the mode, otherwise the later comparison would
        // prove nothing.
        QCOMPARE(QFileInfo(source).permissions() & MODE_MASK, permissions);

        const FileImport result = import_file_into_tab(source, m_tab, m_platform);
        QVERIFY2(result.entry, qPrintable(result.error));
        // Expected for 0644 as well, so a script counts as a program without any execute bit.
        QCOMPARE(jsonText(*result.entry, "type"), QString("program"));
        const QFileInfo copy(result.path);
        QCOMPARE(copy.lastModified().toUTC(), modified);
        QCOMPARE(copy.permissions() & MODE_MASK, permissions);
        QCOMPARE(readFile(result.path), QByteArray("#!/bin/sh\necho hallo\n"));
    }

    // The kernel copies the chunks; where it refuses (another file system, an old kernel, files it
    // cannot copy), at once or part-way, the program copies the rest with the same chunks.
    void copiesInChunksWithProgress_data() {
        // "refuseWith" is the errno the kernel copy fails with, 0 for no failure; "refuseAfter" is
        // how many calls succeed first.
        QTest::addColumn<int>("refuseWith");
        QTest::addColumn<int>("refuseAfter");
        QTest::newRow("in the kernel") << 0 << 0;
        QTest::newRow("refused: another file system") << EXDEV << 0;
        QTest::newRow("refused: no such call") << ENOSYS << 0;
        QTest::newRow("refused: not for these files") << EINVAL << 0;
        QTest::newRow("refused after the first chunk") << EXDEV << 1;
    }
    void copiesInChunksWithProgress() {
        QFETCH(int, refuseWith);
        QFETCH(int, refuseAfter);
        m_platform.refuseKernelCopyWith = refuseWith;
        m_platform.refuseKernelCopyAfter = refuseAfter;
        // Three full chunks and a short one, so the last, partial chunk is covered too.
        const qint64 size = 3 * COPY_CHUNK_SIZE + 12345;
        const QByteArray content = patterned(size);
        writeFile(m_sources + "/Video.mp4", content);
        QList<qint64> reported;
        QStringList seenDuringCopy;
        const FileImport result =
            import_file_into_tab(m_sources + "/Video.mp4", m_tab, m_platform, [&](qint64 done, qint64 total) {
                // A wrong total adds -1 to the list, which makes the comparison of the reports
                // below fail.
                if (total != size)
                    reported << -1;
                reported << done;
                seenDuringCopy << namesIn(m_tab);
                return true;
            });
        QVERIFY2(result.entry, qPrintable(result.error));
        // One report comes before any data and one after each chunk. The list is the same for all
        // rows, so a switch away from the kernel copy part-way must neither repeat nor skip a
        // report.
        QCOMPARE(reported,
                 (QList<qint64>{0, COPY_CHUNK_SIZE, 2 * COPY_CHUNK_SIZE, 3 * COPY_CHUNK_SIZE, size}));
        // While the data is written only a hidden temporary file exists; the real name comes last.
        QCOMPARE(seenDuringCopy.size(), reported.size());
        QVERIFY(!seenDuringCopy.contains("Video.mp4"));
        // One distinct name over all reports means the same temporary file is used from start to
        // end.
        QCOMPARE(QSet<QString>(seenDuringCopy.begin(), seenDuringCopy.end()).size(), 1);
        QVERIFY(seenDuringCopy.first().startsWith('.'));
        QVERIFY(readFile(result.path) == content);
        QCOMPARE(namesIn(m_tab), QStringList{"Video.mp4"});
#ifdef Q_OS_LINUX
        // Four chunks and the end; or the calls up to the first refusal.
        QCOMPARE(m_platform.kernelCopyCalls(), refuseWith == 0 ? 5 : refuseAfter + 1);
#endif
    }

    void cancelLeavesNothing_data() {
        // The callback returns false on this call. As the first call comes before any data, 1
        // stops with nothing copied and 3 stops after two of the four chunks.
        QTest::addColumn<int>("stopAfterCalls");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<int>("refuseKernelCopy");
        QTest::newRow("before the first chunk") << 1 << false << 0;
        QTest::newRow("mid-copy") << 3 << false << 0;
        QTest::newRow("mid-copy, name taken") << 2 << true << 0;
        QTest::newRow("mid-copy, copied by the program") << 3 << false << EXDEV;
    }
    void cancelLeavesNothing() {
        QFETCH(int, stopAfterCalls);
        QFETCH(bool, nameTaken);
        QFETCH(int, refuseKernelCopy);
        m_platform.refuseKernelCopyWith = refuseKernelCopy;
        writeFile(m_sources + "/Gross.iso", patterned(4 * COPY_CHUNK_SIZE));
        if (nameTaken)
            writeFile(m_tab + "/Gross.iso", "alt");
        // Without a taken name the tab folder may not exist yet; that lists as empty, just like a
        // folder that was created and left empty.
        const QStringList before = namesIn(m_tab);
        int calls = 0;
        const FileImport result =
            import_file_into_tab(m_sources + "/Gross.iso", m_tab, m_platform,
                                 [&](qint64, qint64) { return ++calls < stopAfterCalls; });
        // Once the callback has said stop, it must not be called again.
        QCOMPARE(calls, stopAfterCalls);
        QVERIFY(result.cancelled);
        QCOMPARE(result.error, QStringLiteral("Kopieren abgebrochen."));
        QVERIFY(!result.entry && !result.copied);
        QCOMPARE(namesIn(m_tab), before);
        if (nameTaken)
            QCOMPARE(readFile(m_tab + "/Gross.iso"), QByteArray("alt"));
    }

    void fullDiskGivesTheSystemsReason_data() {
        QTest::addColumn<int>("refuseKernelCopy");
        QTest::newRow("copied by the kernel") << 0;
        QTest::newRow("copied by the program") << EXDEV;
    }
    void fullDiskGivesTheSystemsReason() {
#ifdef Q_OS_UNIX
        QFETCH(int, refuseKernelCopy);
        m_platform.refuseKernelCopyWith = refuseKernelCopy;
        // Written before the limit is lowered, because the source itself is larger than the limit.
        writeFile(m_sources + "/Gross.iso", patterned(3 * COPY_CHUNK_SIZE + 123));
        QVERIFY(QDir().mkpath(m_tab));
        const QStringList before = namesIn(m_tab);
        // A file size limit makes writing fail part-way, like a full disk.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Lowering just the soft limit lets the process raise it again without special rights.
        rlimit small = saved;
        // The first chunk fits and the second crosses the limit, so the failure comes after data
        // has been written.
        small.rlim_cur = COPY_CHUNK_SIZE + 1000;
        // By default this signal ends the process. When it is ignored, the write fails with EFBIG
        // and the import can report it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const FileImport result = import_file_into_tab(m_sources + "/Gross.iso", m_tab, m_platform);
        // Limit and signal handler are restored before the first check, since a failing QVERIFY
        // leaves the function at once and later tests would run with the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!result.entry && !result.copied && !result.cancelled);
        QVERIFY2(result.error.startsWith(QString::fromUtf8("Schreiben in „") +
                                         QDir::toNativeSeparators(m_tab) +
                                         QString::fromUtf8("“ fehlgeschlagen: ")),
                 qPrintable(result.error));
        QVERIFY2(result.error.endsWith(QString::fromUtf8("Die Datei ist zu groß")), qPrintable(result.error));
        QVERIFY2(!result.error.contains("Unknown error"), qPrintable(result.error));
        // The partly written temporary file must be gone after the failure.
        QCOMPARE(namesIn(m_tab), before);
#else
        QSKIP("needs a file size limit");
#endif
    }

    void folderThatCannotBeCreated() {
        writeFile(m_sources + "/Bericht.pdf", "x");
        // A regular file stands where a parent folder is needed, so creating the tab folder has to
        // fail.
        const QString blocker = m_sources + "/keinOrdner";
        writeFile(blocker, "ich bin eine Datei");
        const FileImport result =
            import_file_into_tab(m_sources + "/Bericht.pdf", blocker + "/Projekte", m_platform);
        QVERIFY(!result.entry);
        // The source is fine here, so a problem with the target must not be reported as "not a
        // file".
        QVERIFY(!result.notAFile());
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(blocker + "/Projekte")),
                 qPrintable(result.error));
        // The import must not replace the blocking file to make room for the folder.
        QCOMPARE(readFile(blocker), QByteArray("ich bin eine Datei"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFileImport)
#include "test_file_import.moc"
