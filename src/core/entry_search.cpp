// SPDX-License-Identifier: MIT
#include "core/entry_search.h"

#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/tab_rules.h"
#include "core/webcam_rules.h"

#include <algorithm>

namespace {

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
    while (at > 0) {
        if (!haystack.at(at - 1).isLetterOrNumber()) {
            best = 1;
            break;
        }
        at = haystack.indexOf(needle, at + 1);
    }
    return best;
}

QString noteLineWith(const QString& text, const QString& foldedNeedle) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (foldForSearch(line).contains(foldedNeedle))
            return line.trimmed().left(120);
    }
    return lines.isEmpty() ? QString() : lines.first().trimmed().left(120);
}

} // namespace

QString foldForSearch(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    bool blank = true; // drops leading blanks and collapses runs
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            if (!blank)
                out += QLatin1Char(' ');
            blank = true;
            continue;
        }
        blank = false;
        switch (c.unicode()) {
        case 0x00C4:
        case 0x00E4:
            out += QLatin1String("ae");
            continue; // Ä ä
        case 0x00D6:
        case 0x00F6:
            out += QLatin1String("oe");
            continue; // Ö ö
        case 0x00DC:
        case 0x00FC:
            out += QLatin1String("ue");
            continue; // Ü ü
        case 0x00DF:
        case 0x1E9E:
            out += QLatin1String("ss");
            continue; // ß ẞ
        default:
            break;
        }
        if (c.unicode() < 0x80) {
            out += c.toLower();
            continue;
        }
        // é -> e and the like: the base letter of a decomposable character.
        const QString decomposed = c.decomposition();
        if (!decomposed.isEmpty() && c.decompositionTag() == QChar::Canonical) {
            for (const QChar part : decomposed) {
                if (!part.isMark())
                    out += part.toLower();
            }
            continue;
        }
        out += c.toLower();
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

void addTabToIndex(QList<SearchItem>& index, const QString& tabName, const Json& entries, bool windowsRules) {
    Json shown = displayEntries(entries, windowsRules);
    index.reserve(index.size() + static_cast<qsizetype>(shown.size()));
    int position = 0;
    for (Json& entry : shown) {
        SearchItem item;
        item.kind = SearchItem::Kind::Link;
        item.tabName = tabName;
        item.index = position++;
        const QString name = safe_string(entry.value("name", Json()));
        item.name = name.isEmpty() ? QStringLiteral("Ohne Name") : name;
        item.path = safe_string(entry.value("path", Json()));
        item.entry = std::move(entry);
        item.foldedName = foldForSearch(item.name);
        item.foldedPath = foldForSearch(item.path);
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
        item.index = position++;
        const QString name = webcam.is_object() ? safe_string(webcam.value("name", Json())) : QString();
        item.name = name.isEmpty() ? QStringLiteral("Webcam") : name;
        item.path = webcamCardAddress(webcam);
        item.foldedName = foldForSearch(item.name);
        item.foldedPath = foldForSearch(item.path);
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
    item.name = NOTE_ENTRY_NAME;
    item.path = notePath;
    item.text = noteText;
    item.foldedText = foldForSearch(noteText);
    index.push_back(std::move(item));
}

QList<SearchHit> searchEntries(const QList<SearchItem>& index, const QString& text, int maxHits,
                               SearchMemory* typed) {
    const QString needle = foldForSearch(text.left(MAX_SEARCH_LENGTH));
    QList<SearchHit> hits;
    if (needle.isEmpty() || maxHits <= 0) {
        if (typed)
            *typed = {};
        return hits;
    }
    const QStringList words = needle.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A match of the longer text holds the shorter one (each of its words lies within a word of the
    // longer text), so it matched before.
    const bool narrowing = typed && !typed->needle.isEmpty() && needle.contains(typed->needle);
    QList<int> matches;

    const auto consider = [&](int i) {
        if (i < 0 || i >= index.size())
            return;
        const SearchItem& item = index.at(i);
        int rank = NoMatch;
        if (item.kind == SearchItem::Kind::Note) {
            if (item.foldedText.contains(needle))
                rank = InNoteText;
        } else if (const int inName = placeOf(item.foldedName, needle); inName >= 0) {
            rank = NameStart + inName;
        } else if (const int inPath = placeOf(item.foldedPath, needle); inPath >= 0) {
            rank = PathStart + inPath;
        } else if (words.size() > 1 && std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
                       return item.foldedName.contains(word) || item.foldedPath.contains(word);
                   })) {
            rank = AllWords;
        }
        if (rank != NoMatch) {
            hits.push_back({i, rank, {}});
            matches.push_back(i);
        }
    };
    if (narrowing) {
        for (const int i : std::as_const(typed->matches))
            consider(i);
    } else {
        for (int i = 0; i < index.size(); ++i)
            consider(i);
    }
    if (typed)
        *typed = {needle, std::move(matches)};
    const auto better = [](const SearchHit& a, const SearchHit& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.item < b.item;
    };
    if (hits.size() > maxHits) {
        std::partial_sort(hits.begin(), hits.begin() + maxHits, hits.end(), better);
        hits.resize(maxHits);
    } else {
        std::sort(hits.begin(), hits.end(), better);
    }
    for (SearchHit& hit : hits) {
        const SearchItem& item = index.at(hit.item);
        if (item.kind == SearchItem::Kind::Note)
            hit.snippet = noteLineWith(item.text, needle);
    }
    return hits;
}
