// SPDX-License-Identifier: MIT
// Dropping 1,000 small files in one gesture, and copying one 1 GiB file against cp in the same run.
#include "app/entry_drops.h"
#include "bench_app.h"
#include "core/platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>

// Times a drop of 1,000 small files, then a 1 GiB import against cp, and prints one line per
// figure. Both parts run on the same BenchApp and take their sources from one temporary directory.
// The drop comes first, so the large file is not yet written while it is timed.
int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    QTemporaryDir sources;
    BenchApp bench;
    DashboardApp& app = *bench.app;

    QList<QUrl> urls;
    for (int i = 0; i < 1000; ++i) {
        QFile file(sources.filePath(QStringLiteral("Datei %1.txt").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(2048, 'x'));
        urls << QUrl::fromLocalFile(file.fileName());
    }
    QMimeData mime;
    mime.setUrls(urls);
    // Saves made before the drop are subtracted below, so only those during the drop and the event
    // pass count.
    const int savesBefore = app.config().saveCount();
    QElapsedTimer timer;
    timer.start();
    app.drops().handle_root_drop(mime);
    // One pass over the pending events belongs to the measured time; work that becomes due later
    // does not.
    QApplication::processEvents();
    std::printf("drop_1000_files %.1f ms\n", timer.nsecsElapsed() / 1e6);
    std::printf("drop_1000_files_config_saves %d count\n", app.config().saveCount() - savesBefore);

    // One large file: our copy (chunks, temporary name, rename) against cp.
    const QString big = sources.filePath(QStringLiteral("Gross.bin"));
    {
        // The inner scope closes the file, flushing its buffer, before anything copies it.
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 20, 'g');
        for (int i = 0; i < 1024; ++i)
            file.write(chunk);
    }
    // Alternating runs, each after a sync, so that neither side pays for the other's write-back.
    double cpMs = 1e12;
    // The start value lies above any real time, so the first round replaces it and the faster
    // round remains.
    double ourMs = 1e12;
    bool copied = true;
    for (int round = 0; round < 2; ++round) {
        QProcess::execute(QStringLiteral("sync"), {});
        timer.restart();
        const FileImport imported = app.drops().import_file_into_tab(QStringLiteral("Start"), big);
        ourMs = std::min(ourMs, timer.nsecsElapsed() / 1e6);
        // One failed import marks the printed result as failed, even if the other round succeeded.
        copied = copied && imported.entry.has_value();
        if (imported.entry)
            QFile::remove(imported.path);
        QProcess::execute(QStringLiteral("sync"), {});
        timer.restart();
        QProcess::execute(QStringLiteral("cp"), {big, sources.filePath(QStringLiteral("Kopie.bin"))});
        cpMs = std::min(cpMs, timer.nsecsElapsed() / 1e6);
        QFile::remove(sources.filePath(QStringLiteral("Kopie.bin")));
    }
    std::printf("copy_1gib_cp %.1f ms\n", cpMs);
    std::printf("copy_1gib_dashboard %.1f ms%s\n", ourMs, copied ? "" : " (failed)");
    // Above 1 means slower than cp: 1500 ms against 1000 ms gives 1.50.
    std::printf("copy_1gib_ratio %.2f x\n", ourMs / cpMs);
    return 0;
}
