// SPDX-License-Identifier: MIT
// Loading (read, parse, normalise) and saving a configuration of 10,000 entries.
#include "core/config_store.h"
#include "core/credential_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Fills the default configuration with generated entries, saves it through a ConfigStore in a
// temporary folder, and then times loading and saving it in alternation. Each run saves the
// document it has just loaded, so the next run reads what the store itself wrote back. The fastest
// load and the fastest save are printed separately and may come from different runs. A failed save
// or a wrong number of entries ends the program with 1 before a result is printed.
constexpr int kTabs = 20;
constexpr int kEntriesPerTab = 500;
constexpr int kRuns = 7;

// A realistic mix: websites, files and programs with umlauts in names and paths.
Json buildDocument() {
    Json document = deep_copy_default();
    Json tabs = Json::object();
    for (int t = 0; t < kTabs; ++t) {
        Json entries = Json::array();
        for (int i = 0; i < kEntriesPerTab; ++i) {
            Json entry = Json::object();
            // Of the 500 entries of a tab 167 are websites, 167 files and 166 programs.
            switch (i % 3) {
            case 0:
                entry["type"] = "website";
                entry["name"] = "Seite " + std::to_string(i);
                entry["path"] = "https://www.beispiel-" + std::to_string(t) + ".de/pfad/" + std::to_string(i);
                break;
            case 1:
                entry["type"] = "file";
                entry["name"] = "Bericht Größe " + std::to_string(i);
                entry["path"] = "C:\\Users\\Jörg\\AppData\\Local\\Orvantis\\Dashboard\\Dokumente\\Reiter " +
                                std::to_string(t) + "\\Bericht Größe " + std::to_string(i) + ".docx";
                break;
            default:
                entry["type"] = "program";
                entry["name"] = "Werkzeug " + std::to_string(i);
                entry["path"] = "C:\\Program Files\\Werkzeug\\werkzeug" + std::to_string(i) + ".exe";
                break;
            }
            entries.push_back(std::move(entry));
        }
        tabs["Reiter " + std::to_string(t + 1)] = std::move(entries);
    }
    document["tabs"] = std::move(tabs);
    document["settings"]["dashboard_name_v21_migrated"] = true;
    return document;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_config: kein temporärer Ordner\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("dashboard_config.json"));
    MemoryCredentialStore credentials;
    ConfigStore store(path, credentials);

    const Json document = buildDocument();
    // Not timed: this save only creates the file that the first load needs.
    if (const QString error = store.save_config(document); !error.isEmpty()) {
        std::fprintf(stderr, "bench_config: %s\n", error.toUtf8().constData());
        return 1;
    }

    // Starts at the largest value so that the first run always replaces it. The minimum is kept
    // because other work on the machine can only lengthen a run.
    double bestLoad = std::numeric_limits<double>::max();
    double bestSave = std::numeric_limits<double>::max();
    std::size_t entries = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Json loaded = store.load_config();
        bestLoad = std::min(bestLoad, timer.nsecsElapsed() / 1e6);
        // Reset in each run; otherwise the check after the loop would see the sum of all seven
        // loads instead of 10,000.
        entries = 0;
        for (const auto& tab : loaded["tabs"])
            entries += tab.size();

        // Restarted here so that counting the entries is in neither time.
        timer.restart();
        const QString error = store.save_config(loaded);
        bestSave = std::min(bestSave, timer.nsecsElapsed() / 1e6);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_config: %s\n", error.toUtf8().constData());
            return 1;
        }
    }
    if (entries != std::size_t(kTabs) * kEntriesPerTab) {
        std::fprintf(stderr, "bench_config: %zu Einträge geladen statt %d\n", entries,
                     kTabs * kEntriesPerTab);
        return 1;
    }
    std::printf("config_load_10000 %.2f ms\n", bestLoad);
    std::printf("config_save_10000 %.2f ms\n", bestSave);
    return 0;
}
