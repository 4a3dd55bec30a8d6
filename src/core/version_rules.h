// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <compare>
#include <optional>
#include <vector>

// A version split into whole numbers: "2.10.1" gives (2, 10, 1). The numbers are kept as decimal
// digits without leading zeros, so a version part of any length compares correctly.
class VersionTuple {
public:
    VersionTuple() = default;
    explicit VersionTuple(std::vector<QString> parts) : m_parts(std::move(parts)) {}

    bool isEmpty() const { return m_parts.empty(); }
    const std::vector<QString>& parts() const { return m_parts; }
    // "(2, 10, 1)"; "()" for the empty tuple.
    QString toString() const;

    // Element by element from the left; a leading part is smaller than the whole: (2, 1) < (2, 1, 0).
    std::strong_ordering operator<=>(const VersionTuple& other) const;
    bool operator==(const VersionTuple& other) const = default;

private:
    std::vector<QString> m_parts;
};

// The text trimmed and split at "."; each part a decimal whole number, blanks around it allowed.
// Any part that is not (an empty part included) gives the empty tuple, smaller than every other.
VersionTuple parse_version_tuple(const QString& text);

inline const QString UPDATE_FILE_PREFIX = QStringLiteral("Dashboard-v");
inline const QString UPDATE_FILE_SUFFIX = QStringLiteral(".zip");

// What the update endpoint's listing offers.
struct UpdateListing {
    QString version;     // the highest version named in the listing, as written there
    QString downloadUrl; // endpoint address + "Dashboard-v" + version + ".zip"
};

struct UpdateListingResult {
    std::optional<UpdateListing> listing;
    QString error; // set when the listing names no package
};

// Every version named by a package file name "Dashboard-v<a>.<b>[.<c>].zip" (any letter case) in
// the body, each distinct text once, in the order first found.
QStringList packageVersionsInListing(const QString& body);

// The newest package of a listing body and its download address. The body's format is not read
// beyond the package file names in it.
UpdateListingResult latestVersionFromListing(const QString& body, const QString& endpointUrl);

// endpoint + "Dashboard-v" + version + ".zip", with no "/" put between.
QString updateDownloadUrl(const QString& endpointUrl, const QString& version);

// Whether version is newer than the running one.
bool isNewerVersion(const QString& version, const QString& running);
