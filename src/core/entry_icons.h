// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class Platform;

// Entry icons without widgets: the icon kind of an entry, the drawn file-type icons, and the pure
// steps of the favicon search (finding the icon link in a page, the fallback address, decoding and
// shrinking the downloaded bytes). Fetching and caching live with the link page.

// ---------------------------------------------------------------------------------------------
// Icon kinds and drawn icons

// "pdf", "text", "word", "excel", "powerpoint", "image", "archive", "program", "web" or "file".
// The trimmed, lower-cased "type" decides websites and programs; otherwise the lower-cased
// extension of the path's last component (from its last dot) decides; "file" when nothing fits.
QString get_entry_icon_kind(const Json& entry);
// What a screen reader says of an entry besides its name: its kind in words and its path or address
// ("Website: https://…", "PDF-Dokument: /home/…"); a tab's note is "Notiz".
QString entryDescription(const Json& entry, bool isNote);

// A size × size ARGB32 picture of the kind, transparent around the drawn shape: a page with a
// coloured, labelled band for documents, a play button for programs, a globe for websites and a
// framed landscape for images. Unknown kinds draw the "file" page without a label. Null for a
// size below 1. For a scaled screen (ratio above 1) the same shapes are drawn in its own pixels:
// size × ratio pixels with ratio as the picture's device pixel ratio.
QImage create_file_icon_image(const QString& kind, int size = 24, qreal ratio = 1.0);

// The icon shown while no favicon is there and for files and programs: on Windows the shell's icon
// for the trimmed path, scaled to max(16, size) px square (in the screen's pixels at ratio),
// otherwise, or when the shell gives none, the drawn icon.
QImage get_default_entry_icon(const Json& entry, int size, const Platform& platform, qreal ratio = 1.0);

// ---------------------------------------------------------------------------------------------
// Favicon search

// Only this many characters of a page are searched for its icon link.
constexpr int FAVICON_PAGE_SEARCH_CHARS = 250000;
// Icon bodies above this size are not decoded; a favicon is a few kilobytes.
constexpr qsizetype MAX_ICON_BYTES = 1024 * 1024;
// Declared image dimensions above this are refused before any pixel memory is allocated.
constexpr int MAX_ICON_SIDE = 2048;

// The href of a page's icon link as written: the first <link> whose rel (containing "icon") comes
// before its href, else the first with href before rel; quotes may be single or double, letter
// case is ignored, values may hold '>'. Searches the first FAVICON_PAGE_SEARCH_CHARS characters,
// in time linear in their number; unpaired surrogates in the page do not hide a link.
std::optional<QString> findFaviconHref(const QString& pageText);

// The icon link of findFaviconHref, trimmed and resolved against pageUrl (relative, root-relative
// and absolute alike). nullopt when there is no link or it is no valid address.
std::optional<QUrl> findFaviconLink(const QString& pageText, const QUrl& pageUrl);

// The text of a page in the charset its Content-Type names: Qt's own encodings and, through ICU,
// the legacy ones (windows-1252, ISO-8859-15, Shift_JIS, ...); UTF-8 when none or an unknown one
// is named.
QString decodeFaviconPage(const QByteArray& body, const QByteArray& contentType);

// The bytes of a "data:" address ("data:[<type>][;base64],<data>"); nullopt for anything else.
std::optional<QByteArray> dataUrlBytes(const QUrl& url);

// "/favicon.ico" on the address's origin (scheme, host and port); nullopt without scheme or host.
std::optional<QUrl> faviconFallbackUrl(const QUrl& url);

// The addresses to try in order: the page's icon link when the page text is known and names one,
// then the fallback. An icon link equal to the fallback is tried once.
QList<QUrl> faviconCandidates(const QUrl& pageUrl, const std::optional<QString>& pageText);

// Decodes icon bytes (ICO, PNG, GIF, JPEG, BMP and whatever else the installed image plugins read)
// into an ARGB32 image that fits into size × size, keeping its proportions; a smaller image is
// not enlarged. From a file with several images (ICO) the smallest one that fills the box is
// taken, else the largest. Null for an empty, oversized (MAX_ICON_BYTES), undecodable or
// truncated body and for declared dimensions above MAX_ICON_SIDE.
QImage decodeIcon(const QByteArray& bytes, int size);
