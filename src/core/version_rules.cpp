// SPDX-License-Identifier: MIT
#include "core/version_rules.h"

#include "core/helpers.h"

#include <QRegularExpression>
#include <QSet>

// Reads versions as tuples of numbers, picks the highest one an update listing names and tells
// whether one version is newer than another. latestVersionFromListing collects the version texts
// from the body, compares them as tuples and builds the address from the winner's original text.
// Parts stay digit strings, so a long number cannot overflow, but their ordering relies on
// wholeNumber having stripped the leading zeros.
QString VersionTuple::toString() const {
    QStringList parts;
    for (const QString& part : m_parts)
        parts << part;
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

std::strong_ordering VersionTuple::operator<=>(const VersionTuple& other) const {
    const std::size_t common = std::min(m_parts.size(), other.m_parts.size());
    for (std::size_t i = 0; i < common; ++i) {
        const QString& a = m_parts[i];
        const QString& b = other.m_parts[i];
        // Both are digits without leading zeros: the longer is the greater number.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // At equal length, text order is number order. "10" against "9" never gets here: the
        // length test has already ranked it higher.
        const int order = a.compare(b);
        if (order != 0)
            return order <=> 0;
    }
    return m_parts.size() <=> other.m_parts.size();
}

namespace {

// QChar::isDigit would also accept digits of other scripts, which the text comparison of parts
// could not order by value.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<QString> wholeNumber(const QString& part) {
    const QString digits = part.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    qsizetype first = 0;
    // Stops before the last digit, so "007" becomes "7" and "000" becomes "0" rather than an empty
    // part.
    while (first + 1 < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

} // namespace

VersionTuple parse_version_tuple(const QString& text) {
    const QString cleaned = safe_string(text);
    if (cleaned.isEmpty())
        return {};
    std::vector<QString> parts;
    for (const QString& part : cleaned.split(QLatin1Char('.'))) {
        std::optional<QString> number = wholeNumber(part);
        if (!number)
            return {};
        parts.push_back(std::move(*number));
    }
    return VersionTuple(std::move(parts));
}

QStringList packageVersionsInListing(const QString& body) {
    // Linear: no nested repetition, so a huge body cannot make the matcher give up silently. Built
    // per call, not shared: two checks may read their listings on two workers at once.
    const QRegularExpression pattern(QStringLiteral("Dashboard-v(\\d+\\.\\d+(?:\\.\\d+)?)\\.zip"),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList versions;
    QSet<QString> seen;
    auto matches = pattern.globalMatch(body);
    while (matches.hasNext()) {
        const QString version = matches.next().captured(1);
        // The set answers whether a text was seen; the list keeps the order of discovery.
        if (!seen.contains(version)) {
            seen.insert(version);
            versions << version;
        }
    }
    return versions;
}

QString updateDownloadUrl(const QString& endpointUrl, const QString& version) {
    return endpointUrl + UPDATE_FILE_PREFIX + version + UPDATE_FILE_SUFFIX;
}

UpdateListingResult latestVersionFromListing(const QString& body, const QString& endpointUrl) {
    const QStringList versions = packageVersionsInListing(body);
    if (versions.isEmpty())
        return {std::nullopt, QString::fromUtf8("Keine Dashboard ZIP-Datei im Update-Verzeichnis gefunden.")};
    QString best = versions.first();
    VersionTuple bestTuple = parse_version_tuple(best);
    for (const QString& version : versions) {
        VersionTuple tuple = parse_version_tuple(version);
        // Strictly greater, so of two equal tuples the one found first stays. With 2.9 and 2.10
        // the second parts are "9" and "10", and 2.10 wins.
        if (tuple > bestTuple) {
            best = version;
            bestTuple = std::move(tuple);
        }
    }
    return {UpdateListing{best, updateDownloadUrl(endpointUrl, best)}, QString()};
}

bool isNewerVersion(const QString& version, const QString& running) {
    // An unreadable version gives the empty tuple and is therefore never newer; any readable
    // version is newer than an unreadable running one.
    return parse_version_tuple(version) > parse_version_tuple(running);
}
