// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// A text as quick find compares it: lower case, accents dropped, control characters and runs of
// blanks as one blank, trimmed. A German umlaut is typed two ways, as its base letter ("koln") and
// as two letters ("koeln"), so the text is kept in both spellings; "ß" is "ss" in both.
struct FoldedText {
    QString spelled; // umlauts as two letters: "Köln" -> "koeln"
    QString plain;   // umlauts as their base letter: "koln"; empty when it is the same as spelled
    const QString& plainForm() const { return plain.isEmpty() ? spelled : plain; }
};
FoldedText foldForSearch(const QString& text);

// What quick find can reach: every entry of the link tabs, every webcam and the note text of each
// link tab. The index is built once from the configuration and searched on every key press, so
// the texts are folded when the index is built, not per search. Names and addresses are searched
// as they are shown (textAsShown).
struct SearchItem {
    enum class Kind { Link, Webcam, Note };
    Kind kind = Kind::Link;
    QString tabName; // the tab the hit is shown beside
    int index = -1;  // the entry's place in its tab as drawn, or the webcam's place; -1 for a note
    QString name;
    QString path; // address or file path; for a note the note file
    QString text; // the note text; empty for entries and webcams
    Json entry;   // the entry as drawn (links only): what opening it uses
    FoldedText foldedName;
    FoldedText foldedPath;
    FoldedText foldedText;
};

struct SearchHit {
    int item = -1;   // position in the index
    int rank = 0;    // lower is better
    QString snippet; // for note hits: the line of the note that matched
};

// One link tab's part of the index: the entries as drawn (windowsRules as for drawing).
void addTabToIndex(QList<SearchItem>& index, const QString& tabName, const Json& entries, bool windowsRules);
void addWebcamsToIndex(QList<SearchItem>& index, const QString& tabName, const Json& webcams);
void addNoteToIndex(QList<SearchItem>& index, const QString& tabName, const QString& notePath,
                    const QString& noteText);

// Longest search text looked at; the rest is ignored (no name is that long).
inline constexpr int MAX_SEARCH_LENGTH = 200;

// The hits for a search text, best first, at most maxHits of them. Ranks, best first: the name
// starts with the text, a word of the name starts with it, the name holds it, then the same three
// for the path, then every word of the text somewhere in name or path, then the note text. Equal
// ranks keep the index order (tab order, then entry order). Blank text: no hits.
//
// typed: optional memory of the previous search over the same index. While the user types on, the
// new text holds the old one, and only what matched before can match now, so only that is looked
// at again. Reset it (SearchMemory{}) whenever the index changes.
struct SearchMemory {
    FoldedText needle;
    QList<int> matches; // every item that matched needle, uncapped
};
QList<SearchHit> searchEntries(const QList<SearchItem>& index, const QString& text, int maxHits,
                               SearchMemory* typed = nullptr);
