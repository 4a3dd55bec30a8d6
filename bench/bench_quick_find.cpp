// SPDX-License-Identifier: MIT
// Quick find over 10,000 entries in 50 tabs on the real main window offscreen: from a key press
// in the search field to the hit list drawn anew; the opening also over 100,000 entries, and the
// first opening after the entries changed.
#include "app/quick_find.h"
#include "app/tab_strip.h"
#include "bench_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Json tabEntries(int tab, int count) {
    Json entries = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(tab * count + i);
        if (i % 2 == 0)
            entries.push_back({{"type", "website"},
                               {"name", "Seite " + n + " Straßenverkehr"},
                               {"path", "https://example" + n + ".invalid/ärzte/" + n}});
        else
            entries.push_back({{"type", "file"},
                               {"name", "Bericht " + n},
                               {"path", "/srv/akten/Übersicht/Bericht " + n + ".pdf"}});
    }
    return entries;
}

struct Stats {
    double median = 0;
    double worst = 0;
};

Stats stats(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.back()};
}

// Types the text one key at a time; each key is timed until the list is painted.
std::vector<double> typeTimed(QuickFind& find, const QString& text) {
    std::vector<double> runs;
    find.field()->clear();
    QApplication::processEvents();
    for (const QChar c : text) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(find.field(), c.toLatin1());
        find.hitList()->viewport()->repaint();
        QApplication::processEvents();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return runs;
}

// Closes and opens the field again, each opening timed until it is painted.
Stats timeOpenings(QuickFind& find, int runs) {
    std::vector<double> opens;
    for (int i = 0; i < runs; ++i) {
        find.close();
        QElapsedTimer timer;
        timer.start();
        find.open();
        find.repaint();
        QApplication::processEvents();
        opens.push_back(timer.nsecsElapsed() / 1e6);
    }
    return stats(opens);
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    BenchApp bench;
    DashboardApp& app = *bench.app;
    Json tabs = Json::object();
    for (int t = 0; t < 50; ++t)
        tabs["Reiter " + std::to_string(t)] = tabEntries(t, 200);
    Json document = app.config().config_data();
    document["tabs"] = tabs; // a copy: the search rules below are timed on it too
    app.config().replaceDocument(std::move(document));
    app.tabs().rebuild_all_tabs(QStringLiteral("Reiter 0"));
    // The start-up work on timers (status checks, VPN sync, failed lookups) is over before timing.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    QuickFind& find = app.quickFind();
    std::printf("quick_find_open_10000 %.2f ms\n", timeOpenings(find, 5).median);

    // Narrowing down to one entry, a text found everywhere (the list is full), and one found nowhere.
    std::vector<double> narrow, broad, none;
    for (int round = 0; round < 3; ++round) {
        const auto a = typeTimed(find, QStringLiteral("bericht 7777"));
        const auto b = typeTimed(find, QStringLiteral("strasse"));
        const auto c = typeTimed(find, QStringLiteral("qqqqqqq"));
        narrow.insert(narrow.end(), a.begin(), a.end());
        broad.insert(broad.end(), b.begin(), b.end());
        none.insert(none.end(), c.begin(), c.end());
    }
    const Stats n = stats(narrow), b = stats(broad), z = stats(none);
    std::printf("quick_find_key_narrowing_median %.2f ms\n", n.median);
    std::printf("quick_find_key_narrowing_worst %.2f ms\n", n.worst);
    std::printf("quick_find_key_full_list_median %.2f ms\n", b.median);
    std::printf("quick_find_key_full_list_worst %.2f ms\n", b.worst);
    std::printf("quick_find_key_no_hit_median %.2f ms\n", z.median);
    std::printf("quick_find_key_no_hit_worst %.2f ms\n", z.worst);
    // The rules alone, without the widgets: one search per prefix of the typed texts, as typed.
    QList<SearchItem> index;
    for (auto it = tabs.begin(); it != tabs.end(); ++it)
        addTabToIndex(index, QString::fromStdString(it.key()), it.value(), false);
    std::vector<double> rules;
    for (const QString& text :
         {QStringLiteral("bericht 7777"), QStringLiteral("strasse"), QStringLiteral("qqqqqqq")}) {
        SearchMemory typed;
        for (int n = 1; n <= text.size(); ++n) {
            QElapsedTimer timer;
            timer.start();
            const QList<SearchHit> hits = searchEntries(index, text.left(n), QuickFind::MAX_HITS, &typed);
            rules.push_back(timer.nsecsElapsed() / 1e6);
            if (hits.size() > QuickFind::MAX_HITS)
                return 1;
        }
    }
    const Stats r = stats(rules);
    std::printf("quick_find_rules_only_median %.2f ms\n", r.median);
    std::printf("quick_find_rules_only_worst %.2f ms\n", r.worst);

    // 100,000 entries: 50 tabs of 2,000.
    find.close();
    Json large = Json::object();
    for (int t = 0; t < 50; ++t)
        large["Reiter " + std::to_string(t)] = tabEntries(t, 2000);
    Json bigDocument = app.config().config_data();
    bigDocument["tabs"] = std::move(large);
    app.config().replaceDocument(std::move(bigDocument));
    app.tabs().rebuild_all_tabs(QStringLiteral("Reiter 0"));
    QApplication::processEvents();
    const Stats first = timeOpenings(find, 1);
    std::printf("quick_find_first_open_after_document_100000 %.2f ms\n", first.median);
    std::printf("quick_find_open_100000 %.2f ms\n", timeOpenings(find, 5).median);
    // One entry more in one tab: the opening after it.
    find.close();
    app.config().addEntries(
        QStringLiteral("Reiter 7"),
        Json::array({{{"type", "website"}, {"name", "Neu"}, {"path", "https://neu.invalid"}}}));
    QApplication::processEvents();
    std::printf("quick_find_first_open_after_entry_added_100000 %.2f ms\n", timeOpenings(find, 1).median);
    return 0;
}
