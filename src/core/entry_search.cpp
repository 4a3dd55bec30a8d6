// SPDX-License-Identifier: MIT
#include "core/entry_search.h"

#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/shown_text.h"
#include "core/tab_rules.h"
#include "core/webcam_rules.h"

#include <algorithm>

namespace {

// The order carries meaning: searchEntries sorts by ascending rank and adds the 0, 1 or 2 of
// placeIn to NameStart or PathStart. Each group of three must therefore stay consecutive, in the
// order start, word start, inside. A word start in the path gives 3 + 1 = 4, which is
// PathWordStart.
enum Rank {
    NameStart,
    NameWordStart,
    NameInside,
    PathStart,
    PathWordStart,
    PathInside,
    AllWords,
    InNoteText,
    NoMatch,
};

// Where the text occurs in the haystack: at its start, at the start of a word, inside a word.
// Returns the offset of 0 for start, 1 for a word start and 2 for inside, -1 when absent.
int placeOf(const QString& haystack, const QString& needle) {
    int at = haystack.indexOf(needle);
    if (at < 0)
        return -1;
    if (at == 0)
        return 0;
    int best = 2;
    // The first occurrence may lie inside a word while a later one starts a word. For "bahn" in
    // "autobahn bahnhof", offset 4 follows the letter "o", but offset 9 follows a blank, so the
    // result is 1. The loop also ends when indexOf returns -1, which leaves best at 2.
    while (at > 0) {
        if (!haystack.at(at - 1).isLetterOrNumber()) {
            best = 1;
            break;
        }
        at = haystack.indexOf(needle, at + 1);
    }
    return best;
}

// The best place of the needle in either spelling.
int placeIn(const FoldedText& haystack, const FoldedText& needle) {
    const int spelled = placeOf(haystack.spelled, needle.spelled);
    const int plain = placeOf(haystack.plainForm(), needle.plainForm());
    // -1 means absent but is the smallest value, so it has to be sorted out before std::min picks
    // the better place. For "koln" in "Köln" the spelled forms give -1 and the plain forms 0, so
    // the result is 0.
    return spelled < 0 ? plain : plain < 0 ? spelled : std::min(spelled, plain);
}

bool holds(const FoldedText& haystack, const FoldedText& needle) {
    return haystack.spelled.contains(needle.spelled) || haystack.plainForm().contains(needle.plainForm());
}

// The words of a folded text, each in both spellings (folding adds and drops no blank, so the
// words of the two spellings pair up).
QList<FoldedText> wordsOf(const FoldedText& text) {
    const QStringList spelled = text.spelled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList plain = text.plainForm().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<FoldedText> words;
    // An equal plain word is stored as an empty string, the same convention foldForSearch follows
    // and plainForm() relies on.
    for (qsizetype i = 0; i < spelled.size() && i < plain.size(); ++i)
        words.push_back({spelled.at(i), plain.at(i) == spelled.at(i) ? QString() : plain.at(i)});
    return words;
}

// Folds line by line again, because the folded note text in the index has its line breaks turned
// into blanks and no longer shows where a line ends.
QString noteLineWith(const QString& text, const FoldedText& foldedNeedle) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (holds(foldForSearch(line), foldedNeedle))
            return line.trimmed().left(120);
    }
    // A match can span a line break: "Milch\nBrot" folds to "milch brot", which that search text
    // matches although neither line holds it. The first line then serves as the snippet.
    return lines.isEmpty() ? QString() : lines.first().trimmed().left(120);
}

// How a German letter is typed without it: its base letter, or two letters.
struct Spelling {
    char16_t letter;
    const char* plain;
    const char* spelled;
};
// Both letter cases are listed because the lookup takes the character before it is lowered.
constexpr Spelling GERMAN_SPELLINGS[] = {
    {u'ä', "a", "ae"}, {u'Ä', "a", "ae"}, {u'ö', "o", "oe"},  {u'Ö', "o", "oe"},
    {u'ü', "u", "ue"}, {u'Ü', "u", "ue"}, {u'ß', "ss", "ss"}, {u'ẞ', "ss", "ss"},
};

const Spelling* germanSpelling(QChar c) {
    for (const Spelling& spelling : GERMAN_SPELLINGS) {
        if (spelling.letter == c.unicode())
            return &spelling;
    }
    return nullptr;
}

} // namespace

FoldedText foldForSearch(const QString& text) {
    QString spelled;
    QString plain;
    spelled.reserve(text.size() + 8);
    plain.reserve(text.size());
    bool differ = false;
    // Appends to both spellings alike. Blanks go through here too, which keeps the words of the
    // two spellings in step for wordsOf.
    const auto add = [&](QChar c) {
        spelled += c;
        plain += c;
    };
    bool blank = true; // drops leading blanks and collapses runs
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            if (!blank)
                add(QLatin1Char(' '));
            blank = true;
            continue;
        }
        blank = false;
        if (c.unicode() < 0x80) {
            add(c.toLower());
            continue;
        }
        // Must come before the decomposition below: "ö" also decomposes into "o" and a mark, which
        // would put "o" in both spellings, and "koeln" would no longer find "Köln".
        if (const Spelling* spelling = germanSpelling(c)) {
            spelled += QLatin1String(spelling->spelled);
            plain += QLatin1String(spelling->plain);
            differ = differ || qstrcmp(spelling->plain, spelling->spelled) != 0;
            continue;
        }
        // é -> e and the like: the base letter of a decomposable character.
        const QString decomposed = c.decomposition();
        // Only canonical decompositions are taken apart; a compatibility one, such as that of "²",
        // leaves the character as it is.
        if (!decomposed.isEmpty() && c.decompositionTag() == QChar::Canonical) {
            for (const QChar part : decomposed) {
                if (!part.isMark())
                    add(part.toLower());
            }
            continue;
        }
        add(c.toLower());
    }
    // Runs are collapsed, so at most one blank is left at the end, and it stands in both strings.
    if (spelled.endsWith(QLatin1Char(' '))) {
        spelled.chop(1);
        plain.chop(1);
    }
    if (!differ)
        plain.clear();
    return {spelled, plain};
}

void addTabToIndex(QList<SearchItem>& index, const QString& tabName, const Json& entries, bool windowsRules) {
    Json shown = displayEntries(entries, windowsRules);
    index.reserve(index.size() + static_cast<qsizetype>(shown.size()));
    int position = 0;
    for (Json& entry : shown) {
        SearchItem item;
        item.kind = SearchItem::Kind::Link;
        item.tabName = tabName;
        // Counts places in the list displayEntries returned, which is the index SearchItem
        // promises, not places in the saved entries.
        item.index = position++;
        const QString name = safe_string(entry.value("name", Json()));
        item.name = name.isEmpty() ? QStringLiteral("Ohne Name") : name;
        item.path = safe_string(entry.value("path", Json()));
        // The record is moved out of the local list, so name and path have to be read from it
        // before this line.
        item.entry = std::move(entry);
        item.foldedName = foldForSearch(textAsShown(item.name));
        item.foldedPath = foldForSearch(textAsShown(item.path));
        index.push_back(std::move(item));
    }
}

void addWebcamsToIndex(QList<SearchItem>& index, const QString& tabName, const Json& webcams) {
    if (!webcams.is_array())
        return;
    int position = 0;
    for (const Json& webcam : webcams) {
        SearchItem item;
        item.kind = SearchItem::Kind::Webcam;
        item.tabName = tabName;
        // Items that are not objects use up a place too, so the positions stay those of the
        // webcams array.
        item.index = position++;
        const QString name = webcam.is_object() ? safe_string(webcam.value("name", Json())) : QString();
        item.name = name.isEmpty() ? QStringLiteral("Webcam") : name;
        item.path = webcamCardAddress(webcam);
        item.foldedName = foldForSearch(textAsShown(item.name));
        item.foldedPath = foldForSearch(textAsShown(item.path));
        index.push_back(std::move(item));
    }
}

void addNoteToIndex(QList<SearchItem>& index, const QString& tabName, const QString& notePath,
                    const QString& noteText) {
    if (noteText.trimmed().isEmpty())
        return;
    SearchItem item;
    item.kind = SearchItem::Kind::Note;
    item.tabName = tabName;
    // Only for showing: searchEntries looks at foldedText alone for notes, so the folded name and
    // path stay empty.
    item.name = NOTE_ENTRY_NAME;
    item.path = notePath;
    item.text = noteText;
    item.foldedText = foldForSearch(noteText);
    index.push_back(std::move(item));
}

QList<SearchHit> searchEntries(const QList<SearchItem>& index, const QString& text, int maxHits,
                               SearchMemory* typed) {
    const FoldedText needle = foldForSearch(text.left(MAX_SEARCH_LENGTH));
    QList<SearchHit> hits;
    if (needle.spelled.isEmpty() || maxHits <= 0) {
        // Forgets the previous matches, so the next text scans the whole index again.
        if (typed)
            *typed = {};
        return hits;
    }
    const QList<FoldedText> words = wordsOf(needle);
    // A match of the longer text holds the shorter one (each of its words lies within a word of the
    // longer text, in both spellings), so it matched before.
    const bool narrowing = typed && !typed->needle.spelled.isEmpty() &&
                           needle.spelled.contains(typed->needle.spelled) &&
                           needle.plainForm().contains(typed->needle.plainForm());
    // Collects every match before the cut to maxHits; an item cut off now may still be among the
    // best for a longer text.
    QList<int> matches;

    const auto consider = [&](int i) {
        if (i < 0 || i >= index.size())
            return;
        const SearchItem& item = index.at(i);
        int rank = NoMatch;
        if (item.kind == SearchItem::Kind::Note) {
            if (holds(item.foldedText, needle))
                rank = InNoteText;
        } else if (const int inName = placeIn(item.foldedName, needle); inName >= 0) {
            rank = NameStart + inName;
        } else if (const int inPath = placeIn(item.foldedPath, needle); inPath >= 0) {
            rank = PathStart + inPath;
        } else if (words.size() > 1 && std::all_of(words.cbegin(), words.cend(), [&](const FoldedText& word) {
                       return holds(item.foldedName, word) || holds(item.foldedPath, word);
                   })) {
            rank = AllWords;
        }
        if (rank != NoMatch) {
            hits.push_back({i, rank, {}});
            matches.push_back(i);
        }
    };
    // Typing "kol" after "ko" looks only at the remembered matches; going back from "kol" to "ko"
    // scans everything, since the shorter text can match more.
    if (narrowing) {
        for (const int i : std::as_const(typed->matches))
            consider(i);
    } else {
        for (int i = 0; i < index.size(); ++i)
            consider(i);
    }
    // Replaced only after the loop above has finished reading the old matches.
    if (typed)
        *typed = {needle, std::move(matches)};
    const auto better = [](const SearchHit& a, const SearchHit& b) {
        // The item position breaks ties, because neither std::sort nor std::partial_sort keeps the
        // order of equal elements.
        return a.rank != b.rank ? a.rank < b.rank : a.item < b.item;
    };
    if (hits.size() > maxHits) {
        std::partial_sort(hits.begin(), hits.begin() + maxHits, hits.end(), better);
        hits.resize(maxHits);
    } else {
        std::sort(hits.begin(), hits.end(), better);
    }
    // Snippets are made after the cut, so notes that are not returned are not split and folded
    // again.
    for (SearchHit& hit : hits) {
        const SearchItem& item = index.at(hit.item);
        if (item.kind == SearchItem::Kind::Note)
            hit.snippet = noteLineWith(item.text, needle);
    }
    return hits;
}
