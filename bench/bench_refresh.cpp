// SPDX-License-Identifier: MIT
// refresh_link_tab with 100 and 1,000 entries in each view mode, on the real main window offscreen.
#include "bench_app.h"
#include "core/platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Json entriesFor(int count) {
    Json entries = Json::array();
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            entries.push_back({{"type", "website"},
                               {"name", "Seite " + std::to_string(i)},
                               {"path", "https://example" + std::to_string(i) + ".invalid/"}});
        else
            entries.push_back({{"type", "file"},
                               {"name", "Bericht " + std::to_string(i)},
                               {"path", "/srv/akten/Bericht " + std::to_string(i) + ".pdf"}});
    }
    return entries;
}

double measure(DashboardApp& app, const QString& mode, int count) {
    app.config_data["tabs"]["Start"] = entriesFor(count);
    app.config_data["settings"]["tab_view_modes"]["Start"] = mode.toStdString();
    app.rebuild_all_tabs(QStringLiteral("Start"));
    QApplication::processEvents();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        app.refresh_link_tab(QStringLiteral("Start"));
        // Until the new content is laid out and painted.
        app.root->repaint();
        QApplication::processEvents();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    BenchApp bench;
    DashboardApp& app = *bench.app;

    const QStringList modes = {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole"),
                               QString::fromUtf8("Große Symbole")};
    const QStringList keys = {QStringLiteral("list"), QStringLiteral("small_icons"),
                              QStringLiteral("large_icons")};
    for (int m = 0; m < modes.size(); ++m) {
        const double small = measure(app, modes[m], 100);
        const double large = measure(app, modes[m], 1000);
        const QByteArray key = keys[m].toUtf8();
        std::printf("refresh_link_tab_%s_100 %.1f ms\n", key.constData(), small);
        std::printf("refresh_link_tab_%s_1000 %.1f ms\n", key.constData(), large);
        std::printf("refresh_link_tab_%s_ratio_1000_100 %.1f x\n", key.constData(), large / small);
    }
    return 0;
}
