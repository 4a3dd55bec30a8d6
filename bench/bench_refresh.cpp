// SPDX-License-Identifier: MIT
// refresh_link_tab with 1,000 and 10,000 entries in each view mode, on the real main window
// offscreen, beside a plain QListView over a model of the same rows drawn in a window of the same
// size: the reference the ratio is taken against.
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "bench_app.h"
#include "bench_entries.h"
#include "core/platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the runs by value, so sorting leaves the caller's order alone. At least one run is
// required. With the five runs used here it picks index 2, the third smallest, so one slow outlier
// doesn't move the result.
double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// The same rows (icon, name, path as tooltip) in a plain list view, refilled and painted.
double measureReference(const QSize& size, int count, bool icons) {
    QWidget window;
    window.resize(size);
    auto* view = new QListView(&window);
    view->resize(size);
    // The two symbol modes are compared with wrapped names in a fixed grid of 125 x 94 cells; the
    // list mode keeps the view's default rows.
    if (icons) {
        view->setViewMode(QListView::IconMode);
        view->setGridSize(QSize(125, 94));
        view->setWordWrap(true);
    }
    // Shown and settled before the first timer starts, so creating the window is not part of any
    // run.
    window.show();
    QApplication::processEvents();
    const Json entries = benchEntries(count);
    const QIcon icon = window.style()->standardIcon(QStyle::SP_FileIcon);
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Building the model belongs to the timed part, since a refresh of the dashboard's tab
        // also starts from the entries. The view is its parent, so the last model goes with the
        // window.
        auto* model = new QStandardItemModel(view);
        for (const Json& entry : entries) {
            auto* item = new QStandardItem(icon, QString::fromStdString(entry.value("name", std::string())));
            item->setToolTip(QString::fromStdString(entry.value("path", std::string())));
            model->appendRow(item);
        }
        // setModel() does not delete the model it replaces, so the old one is kept here and freed
        // after the switch. In the first run it is null, and deleting null does nothing.
        QAbstractItemModel* old = view->model();
        view->setModel(model);
        delete old;
        view->scrollToTop();
        window.repaint();
        QApplication::processEvents();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

// The rebuild puts the tab into the wanted mode untimed; the five runs then time only
// refresh_link_tab() on a tab that already stands.
double measure(DashboardApp& app, const QString& mode, int count) {
    app.config().replaceEntries(QStringLiteral("Start"), benchEntries(count));
    app.config().setViewMode(QStringLiteral("Start"), mode);
    app.tabs().rebuild_all_tabs(QStringLiteral("Start"));
    QApplication::processEvents();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        app.linkPages().refresh_link_tab(QStringLiteral("Start"));
        // Until the new content is laid out and painted.
        app.rootWidget()->repaint();
        QApplication::processEvents();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    BenchApp bench;
    DashboardApp& app = *bench.app;

    const QStringList modes = {QStringLiteral("Liste"), QStringLiteral("Kleine Symbole"),
                               QString::fromUtf8("Große Symbole")};
    const QStringList keys = {QStringLiteral("list"), QStringLiteral("small_icons"),
                              QStringLiteral("large_icons")};
    for (int m = 0; m < modes.size(); ++m) {
        const QByteArray key = keys[m].toUtf8();
        double at1000 = 0;
        for (const int count : {1000, 10000}) {
            const double ours = measure(app, modes[m], count);
            // Read after measure(), when the page exists in this mode, so the reference fills the
            // same area. Only index 0 is the plain list; the others use the icon grid.
            const QSize area = app.linkPages().linkPage(QStringLiteral("Start"))->canvas->size();
            const double reference = measureReference(area, count, m > 0);
            std::printf("refresh_link_tab_%s_%d %.1f ms\n", key.constData(), count, ours);
            std::printf("refresh_link_tab_%s_%d_reference_qlistview %.1f ms\n", key.constData(), count,
                        reference);
            std::printf("refresh_link_tab_%s_%d_ratio %.2f x (goal <= 2)\n", key.constData(), count,
                        ours / reference);
            // The smaller count runs first, so at1000 is set before it divides. With 5 ms for
            // 1,000 entries and 50 ms for 10,000 the growth is 10.0, within the goal of 12.
            if (count == 1000)
                at1000 = ours;
            else
                std::printf("refresh_link_tab_%s_ratio_10000_1000 %.1f x (goal <= 12)\n", key.constData(),
                            ours / at1000);
        }
    }
    return 0;
}
