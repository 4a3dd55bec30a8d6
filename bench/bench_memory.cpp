// SPDX-License-Identifier: MIT
// Peak memory of the program with one tab of 10,000 entries shown, each view mode in a fresh
// process of its own, beside the peak of the same window with an empty tab.
#include "app/tab_strip.h"
#include "bench_app.h"
#include "bench_entries.h"

#include <QApplication>
#include <QProcess>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// One run: the window with `count` entries in `mode`; prints the peak in MB.
int showOne(const QString& mode, int count) {
    BenchApp bench;
    DashboardApp& app = *bench.app;
    app.config().replaceEntries(QStringLiteral("Start"), benchEntries(count));
    app.config().setViewMode(QStringLiteral("Start"), mode);
    app.tabs().rebuild_all_tabs(QStringLiteral("Start"));
    app.rootWidget()->repaint();
    QApplication::processEvents();
    std::printf("%.1f\n", peakMb());
    return 0;
}

double runChild(const QString& mode, int count) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--one"), mode, QString::number(count)});
    if (!child.waitForFinished(120000))
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--one"))
        return showOne(args[2], args[3].toInt());

    const double empty = runChild(QStringLiteral("Liste"), 0);
    const QStringList modes = {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole"),
                               QString::fromUtf8("Große Symbole")};
    const char* keys[] = {"list", "small_icons", "large_icons"};
    for (int m = 0; m < modes.size(); ++m) {
        const double shown = runChild(modes[m], 10000);
        std::printf("memory_10000_entries_%s_peak %.1f MB (goal <= 60)\n", keys[m], shown);
        std::printf("memory_10000_entries_%s_ratio_to_empty_tab %.2f x\n", keys[m], shown / empty);
    }
    std::printf("memory_reference_empty_tab %.1f MB\n", empty);
    return 0;
}
