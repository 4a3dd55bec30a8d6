// SPDX-License-Identifier: MIT
// The favicon link search. Input: the page address on the first line, the page text after it.
#include "core/entry_icons.h"
#include "fuzz_check.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = fuzzText(data, size);
    const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
    const QUrl pageUrl(lineEnd < 0 ? input : input.left(lineEnd));
    const QString page = lineEnd < 0 ? QString() : input.mid(lineEnd + 1);

    const std::optional<QUrl> link = findFaviconLink(page, pageUrl);
    // Pages are only searched when they were fetched, so from an address with a host.
    if (link && pageUrl.isValid() && !pageUrl.host().isEmpty())
        FUZZ_CHECK_WITH(link->isValid(), link->toString());

    const QList<QUrl> candidates = faviconCandidates(pageUrl, page);
    FUZZ_CHECK(candidates.size() <= 2);
    FUZZ_CHECK(QSet<QUrl>(candidates.begin(), candidates.end()).size() == candidates.size());
    if (const std::optional<QUrl> fallback = faviconFallbackUrl(pageUrl)) {
        FUZZ_CHECK(fallback->path() == QLatin1String("/favicon.ico"));
        FUZZ_CHECK(fallback->host() == pageUrl.host() && fallback->scheme() == pageUrl.scheme());
        FUZZ_CHECK(!candidates.isEmpty() && candidates.last() == *fallback);
    }
    return 0;
}
