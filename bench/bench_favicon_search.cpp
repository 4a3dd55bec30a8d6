// SPDX-License-Identifier: MIT
// The icon link search over the pages that made a backtracking engine slow: unfinished link tags
// filling the searched text, and a real link behind near misses. Median of several runs each, and
// the same pages at a tenth of the size to show the growth.
#include "core/entry_icons.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString repeated(const QString& piece, int size) {
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

double medianMs(const QString& page, int runs, bool expectLink) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const bool found = findFaviconHref(page).has_value();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (found != expectLink) {
            std::fprintf(stderr, "bench_favicon_search: falsches Ergebnis\n");
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const QString unfinished = QStringLiteral("<link rel='icon' ");
    const QString nearMiss = QStringLiteral(R"(<link rel="icon" hre )");
    const QString real = QStringLiteral(R"(><link rel="icon" href="/real.png">)");
    for (const int size : {25000, 250000}) {
        const int kb = size / 1000;
        std::printf("favicon_search_unfinished_%dk %.2f ms\n", kb,
                    medianMs(repeated(unfinished, size), 15, false));
        std::printf("favicon_search_near_misses_%dk %.2f ms\n", kb,
                    medianMs(repeated(nearMiss, size - int(real.size())) + real, 15, true));
    }
    // An ordinary page of the same size with its link at the end, for comparison.
    const QString ordinary =
        repeated(QStringLiteral("<p class=\"text\">Inhalt der Seite</p>\n"), 249950) + real;
    std::printf("favicon_search_ordinary_250k %.2f ms\n", medianMs(ordinary, 15, true));
    return 0;
}
