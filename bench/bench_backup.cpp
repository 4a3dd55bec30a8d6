// SPDX-License-Identifier: MIT
// Backups and the update download against the standard tools on the same data in the same run:
// the export of 2,000 files (500 MiB) against `zip -r -6`, its import against `unzip`, exports of
// many small files against `zip -r -9` (the level libzip deflates at) and their imports against
// `unzip`, and a 200 MiB download from a local server through the HTTP client against `curl`, in
// rounds (BENCH_DOWNLOAD_ROUNDS, 5 unless set). BENCH_BACKUP_SMALL_COUNTS (default
// "1000,10000,100000") names the small-file cases; BENCH_BACKUP_SMALL_ONLY=1 runs only those,
// BENCH_BACKUP_ONLY_DOWNLOAD=1 only the download.
#include "core/backup_archive.h"
#include "core/http_client.h"
#include "local_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {

// Each backup case does a job with the program's own archive code, then has a command-line tool do
// it on the same documents, and the download case does the same for the HTTP client. The times go
// through ratio, which prints both and their quotient; a tool that is missing or fails shows up
// there as -1. Within a case the export comes first, because both import timings read the archive
// it wrote. Inputs and outputs live in a QTemporaryDir of the case and disappear with it. The
// download case also runs its own HTTP server on a second thread, which has to be stopped and
// joined before the case returns.
double runTool(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // waitForFinished is false after ten minutes and also when the program could not be started; a
    // tool still running then is killed by the destructor of process.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    // Starting the process is part of the tool's time, a cost the in-process side does not have.
    return timer.nsecsElapsed() / 1e6;
}

// zip's time for the folder "Dokumente" of work at the given level; -1 without zip.
double zipDocuments(const QString& zip, const QTemporaryDir& work, const QString& level) {
    if (zip.isEmpty())
        return -1;
    // Run from inside work, so the archive holds relative names below Dokumente; tool.zip lies
    // beside that folder and is not packed into itself. zip adds to an archive that already
    // exists, so each work folder should see one call.
    return runTool(zip,
                   {QStringLiteral("-q"), QStringLiteral("-r"), level,
                    work.filePath(QStringLiteral("tool.zip")), QStringLiteral("Dokumente")},
                   work.path());
}

// 300 ms against a reference of 200 ms prints a ratio of 1.50 x, so values above 1 mean slower
// than the tool. A reference of -1 is still printed as a time, but gets no ratio line.
void ratio(const char* name, double ours, double reference, const char* tool) {
    std::printf("%s %.0f ms\n", name, ours);
    std::printf("%s_%s %.0f ms\n", name, tool, reference);
    if (reference > 0)
        std::printf("%s_ratio %.2f x\n", name, ours / reference);
}

// 2,000 files of 250 KiB in 20 tab folders: half compressible text, half random bytes.
void fillDocuments(const QString& documents) {
    // The fixed seed gives the same random bytes on each run, so results of different runs are for
    // the same data.
    QRandomGenerator random(7);
    for (int tab = 0; tab < 20; ++tab) {
        const QString folder = QDir(documents).filePath(QStringLiteral("Tab %1").arg(tab));
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i) {
            // 20 folders of 100 files at 256 KiB each make the 2,000 files and 500 MiB in the
            // names of the results.
            QByteArray bytes(256 * 1024, Qt::Uninitialized);
            if (i % 2 == 0) {
                const QByteArray line =
                    QByteArrayLiteral("Bericht über die Sitzung, Punkt ") + QByteArray::number(i) + "\n";
                // Repeats the line byte by byte and cuts it off where the buffer ends, so the size
                // stays exact whatever the length of the line.
                for (qsizetype at = 0; at < bytes.size(); ++at)
                    bytes[at] = line.at(at % line.size());
            } else {
                // fillRange counts in 32-bit values: 262,144 bytes are 65,536 of them. The size
                // must stay divisible by 4, or the last bytes would remain uninitialised.
                random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            }
            QFile file(QDir(folder).filePath(QStringLiteral("datei_%1.bin").arg(i)));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }
}

// One archive, ours.dash, runs through the whole case: written by writeBackupArchive, read back by
// readBackupArchive and unpacked by unzip. Both import times are thus for identical input, while
// the two exports write separate archives from the same folder.
void backupAgainstZip() {
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    QTemporaryDir work;
    const QString documents = work.filePath(QStringLiteral("Dokumente"));
    fillDocuments(documents);
    const Json config = {{"tabs", Json::object()}, {"settings", Json::object()}};

    const QString ours = work.filePath(QStringLiteral("ours.dash"));
    QElapsedTimer timer;
    timer.start();
    const Result<ArchiveWrite> written =
        writeBackupArchive(ours, config, documents, QDateTime::currentDateTime());
    const double exportMs = timer.nsecsElapsed() / 1e6;
    if (!written.ok())
        std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error()));
    const double zipMs = zipDocuments(zip, work, QStringLiteral("-6"));
    ratio("backup_export_2000_files_500mib", exportMs, zipMs, "zip");

    const QString staging = work.filePath(QStringLiteral("staging"));
    QDir().mkpath(staging);
    timer.restart();
    const Result<BackupContent> content = readBackupArchive(ours, staging, false);
    const double importMs = timer.nsecsElapsed() / 1e6;
    if (!content.ok())
        std::fprintf(stderr, "import failed: %s\n", qPrintable(content.error()));
    // A fresh folder, because unzip asks before it overwrites files, and nobody would answer here.
    const QString unpacked = work.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    const double unzipMs =
        unzip.isEmpty()
            ? -1
            : runTool(unzip, {QStringLiteral("-q"), ours, QStringLiteral("-d"), unpacked}, work.path());
    ratio("backup_import_2000_files_500mib", importMs, unzipMs, "unzip");
}

// Starts the download, then waits in a local event loop until the result callback quits it.
// Returns the whole time in milliseconds, or -1 when the download failed, which the caller uses to
// leave the round out of the ratios.
double downloadOurs(HttpClient& http, const QString& url, const QString& target) {
    HttpRequest request = httpRequest(QUrl(url), 60000);
    request.deadlineMs = -1;
    // 2 GiB, well above the 200 MiB body, so the cap plays no part in the measurement.
    request.maxBodyBytes = qint64(1) << 31;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    double firstByte = -1, lastByte = 0, longestGap = 0;
    http.download(
        request, target, &loop,
        [&](qint64, qint64) {
            // Progress calls at 12, 15 and 40 ms give a first byte of 12, a last byte of 40 and a
            // longest gap of 25. The first call only sets firstByte, so the wait for the server
            // does not count as a gap.
            const double now = timer.nsecsElapsed() / 1e6;
            if (firstByte < 0)
                firstByte = now;
            else
                longestGap = std::max(longestGap, now - lastByte);
            lastByte = now;
        },
        [&](const HttpResult& result) {
            ok = result.ok();
            loop.quit();
        });
    // The callbacks hold references to locals of this function, so it must not return before the
    // result has arrived.
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Goes to stderr, which keeps stdout to the result lines.
    std::fprintf(
        stderr,
        "  ours: first byte %.0f ms, last byte %.0f ms, put in place %.0f ms later, longest gap %.0f ms\n",
        firstByte, lastByte, ms - lastByte, longestGap);
    if (!ok) {
        std::fprintf(stderr, "download failed\n");
        return -1;
    }
    return ms;
}

// Rounds in turn, the order swapped each round, so that neither side always meets a warm server
// or a warm page cache; the ratio must hold in every round, so the worst one is printed too.

long minorFaults() {
#ifndef Q_OS_WIN
    // The count covers all threads of the process since its start, so only the difference of two
    // readings says anything about one step. Child processes such as zip are not in it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    // Callers then print a difference of 0 faults.
    return 0;
#endif
}

// count files of 1 to 4 KiB of text in 20 tab folders, as notes and small documents are.
void fillSmallDocuments(const QString& documents, int count) {
    for (int tab = 0; tab < 20; ++tab)
        QDir().mkpath(QDir(documents).filePath(QStringLiteral("Tab %1").arg(tab)));
    for (int i = 0; i < count; ++i) {
        const QByteArray line = QByteArrayLiteral("Notiz Nummer ") + QByteArray::number(i) + " über Ärzte\n";
        // Files go round the folders: number 23 becomes "Tab 3/notiz_23.txt". As 20 is divisible
        // by 4, all files of one folder share the same i % 4 and so have about the same size.
        QFile file(QDir(documents).filePath(QStringLiteral("Tab %1/notiz_%2.txt").arg(i % 20).arg(i)));
        // Integer division decides the number of lines. For i = 3 the line has 28 bytes, 3 * 1024
        // / 28 is 109, and 110 lines make 3,080 bytes; for i = 0 the leading 1 leaves a single
        // line instead of an empty file.
        if (file.open(QIODevice::WriteOnly))
            file.write(line.repeated(1 + (i % 4) * 1024 / line.size()));
    }
}

// Export and import of count files, each with its page faults. A failed step ends the case before
// its result lines are printed, and a failed export skips the import as well, since there would be
// no archive to read.
void smallFilesAgainstZip(int count) {
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    QTemporaryDir work;
    const QString documents = work.filePath(QStringLiteral("Dokumente"));
    fillSmallDocuments(documents, count);
    const Json config = {{"tabs", Json::object()}, {"settings", Json::object()}};
    const QByteArray name = QByteArray::number(count) + "_small_files";

    const QString ours = work.filePath(QStringLiteral("ours.dash"));
    const long faultsBefore = minorFaults();
    QElapsedTimer timer;
    timer.start();
    const Result<ArchiveWrite> written =
        writeBackupArchive(ours, config, documents, QDateTime::currentDateTime());
    const double exportMs = timer.nsecsElapsed() / 1e6;
    // Read directly after the export, so that handling the result and running zip add nothing to
    // the count.
    const long faults = minorFaults() - faultsBefore;
    if (!written.ok()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error()));
        return;
    }
    const double zipMs = zipDocuments(zip, work, QStringLiteral("-9"));
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // ratio to print it.
    ratio(("backup_export_" + name).constData(), exportMs, zipMs, "zip");
    std::printf("backup_export_%s_page_faults %ld faults\n", name.constData(), faults);

    const QString staging = work.filePath(QStringLiteral("staging"));
    QDir().mkpath(staging);
    const long importFaultsBefore = minorFaults();
    timer.restart();
    const Result<BackupContent> content = readBackupArchive(ours, staging, false);
    const double importMs = timer.nsecsElapsed() / 1e6;
    const long importFaults = minorFaults() - importFaultsBefore;
    // The number of documents is checked too, so that an import which left files out cannot pass
    // as a fast one.
    if (!content.ok() || content.value().documents.size() != count) {
        std::fprintf(stderr, "import failed: %s\n",
                     content.ok() ? "documents missing" : qPrintable(content.error()));
        return;
    }
    const QString unpacked = work.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    const double unzipMs =
        unzip.isEmpty()
            ? -1
            : runTool(unzip, {QStringLiteral("-q"), ours, QStringLiteral("-d"), unpacked}, work.path());
    ratio(("backup_import_" + name).constData(), importMs, unzipMs, "unzip");
    std::printf("backup_import_%s_page_faults %ld faults\n", name.constData(), importFaults);
}

void downloadAgainstCurl() {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // The handler refers to this string from the server's thread, so it must live until serving is
    // joined.
    const std::string body(200 * 1024 * 1024, 'D');
    httplib::Server server;
    // Served from the one body: a copy per request took the server 150-350 ms before the first
    // byte under load, which spread both sides' rounds and was no client's doing.
    server.Get("/Dashboard-v9.9.zip", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            body.size(), "application/zip", [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                // Hands out at most 1 MiB per call; the server calls again with the next offset
                // until the length is reached, 200 times for the whole body.
                return sink.write(body.data() + offset, std::min<size_t>(length, 1 << 20));
            });
    });
    server.Get("/version.json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    std::thread serving;
    const QString base = listenOnLoopback(server, serving).toString();
    const QString url = base + QStringLiteral("/Dashboard-v9.9.zip");

    QTemporaryDir work;
    HttpClient http;
    // In the program the download follows the version check on the same client: its network
    // thread is running by then. The first round timed that start-up, which curl never pays twice.
    {
        QEventLoop loop;
        http.get(httpRequest(QUrl(base + QStringLiteral("/version.json")), 10000), &loop,
                 [&](const HttpResult&) { loop.quit(); });
        loop.exec();
    }
    bool roundsSet = false;
    // Five rounds run when the variable is unset or not a number, because roundsSet is then false.
    // A set value below 1 counts as 1.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_DOWNLOAD_ROUNDS", &roundsSet));
    std::vector<double> ours, tool, ratios;
    for (int round = 0; round < (roundsSet ? rounds : 5); ++round) {
        const QString oursFile = work.filePath(QStringLiteral("ours-%1.zip").arg(round));
        const QString curlFile = work.filePath(QStringLiteral("curl-%1.zip").arg(round));
        const auto runCurl = [&] {
            return curl.isEmpty() ? -1
                                  : runTool(curl, {QStringLiteral("-s"), QStringLiteral("-o"), curlFile, url},
                                            work.path());
        };
        double o = 0, c = 0;
        if (round % 2 == 0) {
            o = downloadOurs(http, url, oursFile);
            c = runCurl();
        } else {
            c = runCurl();
            o = downloadOurs(http, url, oursFile);
        }
        // Removed after each round, so that no more than two copies of 200 MiB lie on the disk at
        // a time.
        QFile::remove(oursFile);
        QFile::remove(curlFile);
        std::fprintf(stderr, "download round %d: ours %.0f ms, curl %.0f ms\n", round, o, c);
        ours.push_back(o);
        tool.push_back(c);
        // A side that failed is -1, so only rounds in which both succeeded have a ratio.
        if (o > 0 && c > 0)
            ratios.push_back(o / c);
    }
    // Takes a copy, since it sorts. An even count gives the mean of the middle two: 10, 20, 30 and
    // 40 give 25. No values give -1.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? -1.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    // The ratio printed here is the quotient of the two medians, not the median of the rounds'
    // ratios.
    ratio("update_download_200mib", median(ours), median(tool), "curl");
    if (!ratios.empty()) {
        std::printf("update_download_200mib_ratio_worst_round %.2f x (goal <= 1.1)\n",
                    *std::max_element(ratios.begin(), ratios.end()));
        std::printf("update_download_200mib_ratio_best_round %.2f x\n",
                    *std::min_element(ratios.begin(), ratios.end()));
    }
    // stop makes the listening call return, without which join would wait forever. The join is
    // needed as well: destroying a std::thread that is still joinable ends the program.
    server.stop();
    serving.join();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // This switch needs the value 1, whereas the one for the download counts as on with whatever
    // value it is set to.
    const bool smallOnly = qEnvironmentVariable("BENCH_BACKUP_SMALL_ONLY") == QLatin1String("1");
    // BENCH_BACKUP_ONLY_DOWNLOAD=1: the download alone, for working on it.
    const bool downloadOnly = qEnvironmentVariableIsSet("BENCH_BACKUP_ONLY_DOWNLOAD");
    if (!smallOnly && !downloadOnly)
        backupAgainstZip();
    if (!downloadOnly) {
        {
            // The module is loaded (and its libraries) before the first small case is timed.
            QTemporaryDir warm;
            writeBackupArchive(warm.filePath(QStringLiteral("warm.dash")), Json::object(), QString(),
                               QDateTime::currentDateTime());
        }
        const QByteArray counts = qEnvironmentVariableIsSet("BENCH_BACKUP_SMALL_COUNTS")
                                      ? qgetenv("BENCH_BACKUP_SMALL_COUNTS")
                                      : QByteArray("1000,10000,100000");
        // Parts that are not positive numbers are skipped: "1000,,x" runs the case of 1,000 files
        // only, and a variable set to nothing runs none.
        for (const QByteArray& count : counts.split(','))
            if (count.toInt() > 0)
                smallFilesAgainstZip(count.toInt());
    }
    if (!smallOnly)
        downloadAgainstCurl();
    return 0;
}
