// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>

class Platform;

// What arrives by drag and drop, taken apart without widgets: the drop data text split into items,
// file URIs turned into paths, web addresses found in browser data, and entry records made from
// single dropped values. EntryDrops gathers the data from the drop event and applies the result.

// ---------------------------------------------------------------------------------------------
// Splitting drop data

// Words of a list in the toolkit's list syntax: separated by white space, a word wrapped in braces
// (nesting allowed, taken literally) or double quotes may contain blanks, a backslash outside
// braces takes the next character literally. nullopt when the text is no valid list (an unmatched
// brace or quote, or a closing brace or quote followed by something other than white space).
std::optional<QStringList> splitToolkitList(const QString& text);

// The words as one list that splitToolkitList gives back unchanged, whatever they hold: a word
// with blanks but no brace or backslash is wrapped in braces, any other word gets a backslash
// before each blank, brace, quote and backslash; an empty word is "{}".
QString toToolkitList(const QStringList& words);

// The dropped items: the list's trimmed non-empty words; when the text is no valid list or gives no
// word, the braced contents, quoted runs and non-blank runs found by a scan; when even that finds
// nothing, the whole trimmed text as the only item. Blank data gives no item.
QStringList parse_drop_data(const QString& data);

// ---------------------------------------------------------------------------------------------
// File URIs

// True for "file:///..." and "file://localhost/..." in any letter case.
bool isFileUri(const QString& value);

// The local path of a file URI, percent escapes decoded (as UTF-8); under Windows rules
// "/C:/x" loses its first "/" and every "/" becomes "\". Any other value comes back unchanged.
QString fileUriToPath(const QString& value, bool windowsRules);
QString fileUriToPath(const QString& value, const Platform& platform);

// ---------------------------------------------------------------------------------------------
// Paths and web addresses

// A leading "~" (alone or before a separator) becomes the home folder; "$NAME" and "${NAME}" and,
// under Windows rules, "%NAME%" become the variable's value. Unknown variables stay as written.
QString expandUserAndVariables(const QString& path, const Platform& platform);

// The web-address test for dropped values: is_url, or is_probable_url while the value (expanded)
// does not name an existing file or folder, so "/home/anna/a.pdf" from a file manager is a path.
// A file URI is tested as the path it names, so it is never an address.
bool isDropWebAddress(const QString& value, const Platform& platform);

// The web address in what a browser dropped: the whole text, else the first address line of a URI
// list ("#" lines are comments), else the first http(s) run in the text (HTML) without trailing
// ".,;)". Normalised with normalize_url; nullopt when there is none.
std::optional<QString> extract_browser_url_from_drop(const QString& data, const Platform& platform);

// ---------------------------------------------------------------------------------------------
// Entry records

// "program" when the last suffix of the path's file name, in lower case, is one of
// PROGRAM_EXTENSIONS, otherwise "file". Under Windows rules "\" also separates components.
QString entryTypeForPath(const QString& path, bool windowsRules);

// {"type": "website", "name": domain (the whole address when it has none), "path": address}
// for an address already normalised.
Json websiteEntry(const QString& address);

// {"type": by suffix, "name": name, "path": path}
Json fileEntry(const QString& name, const QString& path, bool windowsRules);

// The entry for one dropped value without copying anything (a file URI counts as its path): a
// website for a web address; an entry pointing in place to an existing file or folder (absolute
// path); a drive ("X:...") or network ("\\...") path kept as written even when it does not
// exist; nullopt for anything else.
std::optional<Json> build_entry_from_drop(const QString& value, const Platform& platform);

// Console form of an entry: type="file" name="Bericht" path="/home/anna/Bericht.pdf".
QString entryLogText(const Json& entry);
