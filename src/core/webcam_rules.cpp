// SPDX-License-Identifier: MIT
#include "core/webcam_rules.h"

#include "core/helpers.h"

#include <QUrl>

namespace {

Json record(const QString& name, const QString& url) {
    return Json{{"name", name.toStdString()}, {"url", url.toStdString()}};
}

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
        if (!is_probable_url(item))
            continue;
        const QString url = normalize_url(item);
        // Without a host there is no name, and the next start would drop the record silently.
        const QString name = safe_string(clean_domain(url));
        if (name.isEmpty())
            continue;
        added.push_back(record(name, url));
    }
    return added;
}

std::optional<Json> webcamsWithout(const Json& webcams, qsizetype index) {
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
    return searchBase + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QString webcamCardTitle(const Json& webcam) {
    const QString name = field(webcam, "name");
    return QString::fromUtf8("📷 ") + (name.isEmpty() ? QStringLiteral("Webcam") : name);
}

QString webcamCardAddress(const Json& webcam) {
    return field(webcam, "url");
}
