// SPDX-License-Identifier: MIT
#include "core/query_url.h"

QUrl urlWithQuery(const QString& base, const QString& path, const QueryItems& query) {
    QString joined = base;
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    QUrl url(joined + path);
    if (query.isEmpty())
        return url;
    // QUrlQuery leaves "+" alone, which servers read as a blank; encode everything but the
    // unreserved characters ourselves. The commas of a value list may go as %2C.
    QString encoded;
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                   QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}
