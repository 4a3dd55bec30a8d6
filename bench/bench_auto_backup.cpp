// SPDX-License-Identifier: MIT
// The daily automatic backup of a dashboard of 2,000 documents, 500 MiB in all, on the real main
// window: the largest gap between ticks of a 5 ms timer while it is written (goal: below 30 ms),
// how long it takes, and how long switching the setting on holds the window (its save). HOME points at a
// temporary folder, so nothing lands in the user's backups.
#include "app/auto_backup.h"
#include "bench_app.h"
#include "tick_gap.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

constexpr int FILES = 2000;
constexpr qint64 TOTAL_BYTES = 500LL * 1024 * 1024;

// Documents that do not shrink (pictures, PDFs): the slowest case for the archive.
bool writeDocuments(const QString& documents, Json& entries) {
    const qint64 size = TOTAL_BYTES / FILES;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (int i = 0; i < FILES; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString path =
            QStringLiteral("%1/Archiv/Ordner %2/Dokument %3.pdf").arg(documents).arg(i / 100).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        entries.push_back(Json{{"type", "file"},
                               {"name", QStringLiteral("Dokument %1").arg(i).toStdString()},
                               {"path", path.toStdString()}});
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", benchOffscreenPlatform);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);

    ServiceAddresses addresses;
    for (const Service service : ServiceAddresses::allServices())
        addresses.setBase(service, QUrl(QStringLiteral("http://127.0.0.1:9")));
    BenchApp bench(addresses);
    DashboardApp& app = *bench.app;
    Json entries = Json::array();
    if (!writeDocuments(app.folders().documentsDir, entries)) {
        std::fprintf(stderr, "documents not written\n");
        return 1;
    }
    app.config().addTab(QStringLiteral("Archiv"), QStringLiteral("#2563EB"));
    app.config().replaceEntries(QStringLiteral("Archiv"), entries);
    QApplication::processEvents();
    // The 500 MiB just written would otherwise still be on their way to the disk meanwhile.
#ifndef Q_OS_WIN
    ::sync();
#endif
    AutoBackup& automatic = app.autoBackup();
    QElapsedTimer waited;
    waited.start();
    while (!automatic.idle() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    QString written;
    QString failure;
    QObject::connect(&automatic, &AutoBackup::autoBackupWritten,
                     [&written](const QString& path) { written = path; });
    QObject::connect(&automatic, &AutoBackup::autoBackupFailed,
                     [&failure](const QString& why) { failure = why; });
    // The setting is saved as in the settings, held back from starting the backup; the measurement
    // covers the backup from its start (the copy of the configuration) to its end.
    automatic.pause();
    QElapsedTimer switching;
    switching.start();
    app.config().setAutoBackupDaily(true);
    const double switchMs = switching.nsecsElapsed() / 1e6;
    TickGap gap;
    QElapsedTimer took;
    gap.start();
    took.start();
    automatic.resume();
    while (written.isEmpty() && failure.isEmpty() && took.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    gap.stop();
    const double seconds = took.nsecsElapsed() / 1e9;
    if (written.isEmpty()) {
        std::fprintf(stderr, "no automatic backup: %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("auto_backup_2000_files_500mib_tick_gap %.1f ms\n", gap.largestMs());
    std::printf("auto_backup_2000_files_500mib_switch_on %.1f ms\n", switchMs);
    std::printf("auto_backup_2000_files_500mib_duration %.2f s\n", seconds);
    std::printf("auto_backup_2000_files_500mib_archive %.1f MiB\n", QFileInfo(written).size() / 1048576.0);
    return 0;
}
