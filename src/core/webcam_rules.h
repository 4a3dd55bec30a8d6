// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// Rules for the webcam list of the configuration (a list of {"name", "url"} records); no widgets.

// The record for what was typed into the webcam dialog: the name trimmed, the address trimmed and
// given "https://" when it has no scheme. nullopt when either is empty ("Unvollständig").
std::optional<Json> newWebcamRecord(const QString& typedName, const QString& typedUrl);

// The records for the items of one drop, in order: every item is_probable_url accepts becomes the
// normalised address named after its domain; other items, addresses without a host (a local
// path, "http://") and local files ("file:" URIs, "C:/..." paths) are skipped, so no record has an
// empty or made-up name. An empty list means the drop is refused ("Nicht erkannt").
Json webcamsFromDrop(const QStringList& items);

// The list without the record at `index`; nullopt when the index is outside the list, so the
// caller neither saves nor redraws. Later records move up by one.
std::optional<Json> webcamsWithout(const Json& webcams, qsizetype index);

// The place the nearby search looks for: the city, or "meine Umgebung" when none is known.
QString nearbySearchPlace(const QString& city);
// The web search for webcams near the place: base + "/search?q=" + "Webcams <place>",
// percent-encoded as UTF-8.
QString nearbyWebcamSearchUrl(const QString& searchBase, const QString& city);

// What a card shows: "📷 " and the name ("Webcam" when it has none), and the address (may be empty).
QString webcamCardTitle(const Json& webcam);
QString webcamCardAddress(const Json& webcam);
