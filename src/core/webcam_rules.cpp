// SPDX-License-Identifier: MIT
#include "core/webcam_rules.h"

#include "core/helpers.h"

#include <QUrl>

namespace {

// Turns typed or dropped addresses into name/url records and builds the search address and card
// texts. Both ways of adding normalise the address first and yield no record without a name. No
// state is kept here: removal works on a copy, so the caller has to store what it gets back.
Json record(const QString& name, const QString& url) {
    return Json{{"name", name.toStdString()}, {"url", url.toStdString()}};
}

// A file URI, or a path on a drive with forward slashes (as a Windows file drop delivers it):
// normalised, these would pass for addresses named "file" or "C".
bool isLocalFileItem(const QString& item) {
    const QString text = safe_string(item);
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    const auto isDriveLetter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    return text.size() >= 3 && isDriveLetter(text[0]) && text[1] == QLatin1Char(':') &&
           (text[2] == QLatin1Char('/') || text[2] == QLatin1Char('\\'));
}

// A missing key and a webcam that is no object both give an empty string, which the card title
// replaces by "Webcam".
QString field(const Json& webcam, const char* key) {
    if (!webcam.is_object())
        return {};
    const auto it = webcam.find(key);
    return it == webcam.end() ? QString() : safe_string(*it);
}

} // namespace

std::optional<Json> newWebcamRecord(const QString& typedName, const QString& typedUrl) {
    const QString name = safe_string(typedName);
    const QString url = normalize_url(typedUrl);
    if (name.isEmpty() || url.isEmpty())
        return std::nullopt;
    return record(name, url);
}

Json webcamsFromDrop(const QStringList& items) {
    Json added = Json::array();
    for (const QString& item : items) {
        if (!is_probable_url(item) || isLocalFileItem(item))
            continue;
        const QString url = normalize_url(item);
        // Without a host there is no name, and the next start would drop the record silently.
        const QString name = safe_string(clean_domain(url));
        if (name.isEmpty())
            continue;
        // An address dropped twice gives two records; nothing here compares them.
        added.push_back(record(name, url));
    }
    return added;
}

std::optional<Json> webcamsWithout(const Json& webcams, qsizetype index) {
    // An index equal to the size is refused too, since end() must not be erased.
    if (!webcams.is_array() || index < 0 || index >= static_cast<qsizetype>(webcams.size()))
        return std::nullopt;
    Json rest = webcams;
    rest.erase(rest.begin() + index);
    return rest;
}

QString nearbySearchPlace(const QString& city) {
    const QString place = safe_string(city);
    return place.isEmpty() ? QStringLiteral("meine Umgebung") : place;
}

QString nearbyWebcamSearchUrl(const QString& searchBase, const QString& city) {
    const QString query = QStringLiteral("Webcams ") + nearbySearchPlace(city);
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing: "Köln" gives
    // "Webcams%20K%C3%B6ln". searchBase is used as given.
    return searchBase + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QString webcamCardTitle(const Json& webcam) {
    const QString name = field(webcam, "name");
    return QString::fromUtf8("📷 ") + (name.isEmpty() ? QStringLiteral("Webcam") : name);
}

QString webcamCardAddress(const Json& webcam) {
    return field(webcam, "url");
}
