// SPDX-License-Identifier: MIT
#include "core/entry_search.h"

#include <QTest>

namespace {

// Only the file rows name a type; the default covers web addresses. The name may be empty, which
// the unnamed row of the index makes use of.
Json entryRecord(const char* name, const char* path, const char* type = "website") {
    return Json{{"name", name}, {"path", path}, {"type", type}};
}

// Two tabs, the webcams and one note: the world every search row below runs against.
QList<SearchItem> sampleIndex() {
    // Hits refer to positions in this list, so a caller has to search and look up in the same
    // copy. Positions stored in an item count within its tab instead.
    QList<SearchItem> index;
    addTabToIndex(index, QStringLiteral("Büro"),
                  Json::array({entryRecord("Ärztekammer", "https://aerzte.example"),
                               entryRecord("Hauptstraße 5", "/srv/plan/Lageplan.pdf", "file"),
                               entryRecord("Wiki", "https://intranet.example/strasse"),
                               entryRecord("Portal Kasse", "https://kasse.example")}),
                  false);
    // Kassenbuch is record 0 of this tab although four records of the other tab were added before
    // it; hitsKeepWhereTheyAre() relies on that. The empty name below it turns up in results as
    // "Ohne Name".
    addTabToIndex(index, QStringLiteral("Privat"),
                  Json::array({entryRecord("Kassenbuch", "/home/u/kassenbuch.ods", "file"),
                               entryRecord("", "https://leer.example"),
                               entryRecord("Köln Müngersdorf", "https://bahn.example/k")}),
                  false);
    addWebcamsToIndex(index, QStringLiteral("Webcams"),
                      Json::array({Json{{"name", "Zugspitze"}, {"url", "https://cam.example/zug"}}}));
    // The note is expected under the name Notiz, without folder and extension. Its text has two
    // lines so that a test can tell a snippet of the matching line from the whole text.
    addNoteToIndex(index, QStringLiteral("Büro"), QStringLiteral("/d/Büro/Notiz.txt"),
                   QStringLiteral("Einkauf\nTelefonnummer Müller: 123\n"));
    return index;
}

// Joins the hits as "tab/name | tab/name" in the order given, so one string comparison checks
// which items were found, how many and in what rank. No hits give an empty string.
QString describe(const QList<SearchItem>& index, const QList<SearchHit>& hits) {
    QStringList out;
    for (const SearchHit& hit : hits)
        out << index.at(hit.item).tabName + QLatin1Char('/') + index.at(hit.item).name;
    return out.join(QStringLiteral(" | "));
}

} // namespace

// Checks the search from the inside out: first the folding of text, then the order of hits, the
// data each hit carries, narrowing while typing, and the limit on results. Tests with
// sampleIndex() build their own copy, and SearchMemory lives within one row, so no test depends on
// another having run.
class TestEntrySearch : public QObject {
    Q_OBJECT
private slots:
    // Each text has two folded forms: "spelled" writes an umlaut as two letters, "plain" as its
    // base letter. Having both lets a search for koeln and one for koln find the same entry.
    void folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("plain");
        QTest::newRow("case") << "WiKi"
                              << "wiki"
                              << "wiki";
        QTest::newRow("umlauts") << QString::fromUtf8("ÄÖÜäöü") << "aeoeueaeoeue"
                                 << "aouaou";
        QTest::newRow("sharp s") << QString::fromUtf8("Straße ẞ") << "strasse ss"
                                 << "strasse ss";
        // Only the ö separates the two forms here. The marks on é, É and Å are dropped in both, so
        // Ångström gives angstroem and angstrom, not aangstroem.
        QTest::newRow("accents") << QString::fromUtf8("Café Élan Ångström") << "cafe elan angstroem"
                                 << "cafe elan angstrom";
        QTest::newRow("blanks") << "  a \t\n  b  "
                                << "a b"
                                << "a b";
        // The literal is split before the b because a hex escape takes in every hex digit that
        // follows; unsplit, the compiler would read \x7fb. The two control characters together
        // count as one blank.
        QTest::newRow("control characters") << QString::fromUtf8("a\x01\x7f"
                                                                 "b")
                                            << "a b"
                                            << "a b";
        QTest::newRow("only blanks") << "   \t "
                                     << ""
                                     << "";
    }
    void folding() {
        QFETCH(QString, text);
        QFETCH(QString, spelled);
        QFETCH(QString, plain);
        const FoldedText folded = foldForSearch(text);
        QCOMPARE(folded.spelled, spelled);
        QCOMPARE(folded.plainForm(), plain);
    }

    // The hits column holds the exact output of describe(), so the order of the names in it is
    // part of the expectation.
    void ranking_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("hits");
        QTest::newRow("umlaut typed as digraph") << "aerzte" << QString::fromUtf8("Büro/Ärztekammer");
        QTest::newRow("umlaut typed as umlaut")
            << QString::fromUtf8("ÄRZTE") << QString::fromUtf8("Büro/Ärztekammer");
        // The name hit comes before the one found only in the address.
        QTest::newRow("sharp s, name before path")
            << "strasse" << QString::fromUtf8("Büro/Hauptstraße 5 | Büro/Wiki");
        // Start of the name, then start of a word, then inside a word.
        QTest::newRow("start before word before inside")
            << "kasse" << QString::fromUtf8("Privat/Kassenbuch | Büro/Portal Kasse");
        QTest::newRow("inside a word") << "assenb"
                                       << "Privat/Kassenbuch";
        QTest::newRow("path only") << "lageplan" << QString::fromUtf8("Büro/Hauptstraße 5");
        // The entry has no name to match, so the hit can come only from its address, leer.example.
        QTest::newRow("unnamed entry by address") << "leer"
                                                  << "Privat/Ohne Name";
        QTest::newRow("webcam") << "zug"
                                << "Webcams/Zugspitze";
        // The address of this entry, bahn.example/k, contains neither spelling, so these rows can
        // succeed only through the folded name.
        QTest::newRow("umlaut typed as its base letter")
            << "koln" << QString::fromUtf8("Privat/Köln Müngersdorf");
        QTest::newRow("umlaut typed as two letters")
            << "koeln" << QString::fromUtf8("Privat/Köln Müngersdorf");
        // The first word fits the plain form and the second the spelled one, so each word must be
        // allowed to match in a form of its own.
        QTest::newRow("both spellings in one search")
            << "koln muengersdorf" << QString::fromUtf8("Privat/Köln Müngersdorf");
        // Folding widens an umlaut to two letters but never shrinks two typed letters to one:
        // Kasse stays kasse in both forms, and kaesse is not in it.
        QTest::newRow("two letters typed are no umlaut") << "kaesse"
                                                         << "";
        QTest::newRow("note text, base letter") << "muller" << QString::fromUtf8("Büro/Notiz");
        QTest::newRow("note text") << QString::fromUtf8("müller") << QString::fromUtf8("Büro/Notiz");
        // The first word is in the name and the second only in the address, so the words of a
        // query need not be found in the same field.
        QTest::newRow("words anywhere") << "portal kasse.example" << QString::fromUtf8("Büro/Portal Kasse");
        QTest::newRow("blanks around") << "  WIKI  " << QString::fromUtf8("Büro/Wiki");
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("control characters only") << QString::fromUtf8("\x01\x02") << "";
        QTest::newRow("no match") << "xyz"
                                  << "";
        QTest::newRow("10000 characters") << QString(10000, QLatin1Char('k')) << "";
    }
    void ranking() {
        QFETCH(QString, query);
        QFETCH(QString, hits);
        const QList<SearchItem> index = sampleIndex();
        // A limit of 50 lies well above the nine records of the index, so a missing hit cannot be
        // blamed on the cap.
        QCOMPARE(describe(index, searchEntries(index, query, 50)), hits);
    }

    void hitsKeepWhereTheyAre() {
        const QList<SearchItem> index = sampleIndex();
        const QList<SearchHit> hits = searchEntries(index, QStringLiteral("kassenbuch"), 10);
        QCOMPARE(hits.size(), 1);
        const SearchItem& item = index.at(hits.first().item);
        QCOMPARE(item.kind, SearchItem::Kind::Link);
        QCOMPARE(item.index, 0);
        QCOMPARE(item.path, QStringLiteral("/home/u/kassenbuch.ods"));
        QCOMPARE(QString::fromStdString(item.entry["path"].get<std::string>()), item.path);

        // The word stands in the second line of the note; the snippet must be that line alone,
        // without the line before it or the line break.
        const QList<SearchHit> note = searchEntries(index, QStringLiteral("telefon"), 10);
        QCOMPARE(note.size(), 1);
        QCOMPARE(note.first().snippet, QString::fromUtf8("Telefonnummer Müller: 123"));
    }

    // Typing on narrows the previous hits; the answer is the one a fresh search gives.
    void typingOnGivesWhatAFreshSearchGives_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("one word") << QStringList({"k", "ka", "kas", "kasse", "kassen"});
        QTest::newRow("into two words")
            << QStringList({"p", "po", "portal", "portal ", "portal k", "portal kasse.e"});
        // Going from wiki to wik, and from w to zu, the new text does not continue the old one.
        // Hits kept from before are then too few and must not be narrowed further.
        QTest::newRow("back and new") << QStringList({"wiki", "wik", "w", "zu", "zug"});
        // The blank folds to nothing and finds nothing. The next key must search the whole index
        // again instead of narrowing that empty result.
        QTest::newRow("blank between") << QStringList({"a", " ", "ae", "aerzte"});
        QTest::newRow("umlaut digraph across keys")
            << QStringList({"a", "ä", QString::fromUtf8("är"), "aerz"});
        // Replacing ko by kö changes the spelled form to koe while the plain form stays ko, so a
        // remembered result has to hold up for both forms.
        QTest::newRow("base letter, then the umlaut")
            << QStringList({"k", "ko", QString::fromUtf8("kö"), QString::fromUtf8("köl"), "koel", "koeln"});
    }
    void typingOnGivesWhatAFreshSearchGives() {
        QFETCH(QStringList, typed);
        const QList<SearchItem> index = sampleIndex();
        // One memory lives through all the steps of a row, while the call it is compared with gets
        // none and searches from scratch.
        SearchMemory memory;
        for (const QString& text : typed) {
            const QString remembered = describe(index, searchEntries(index, text, 50, &memory));
            QCOMPARE(remembered, describe(index, searchEntries(index, text, 50)));
        }
    }

    void cappedBestFirst() {
        QList<SearchItem> index;
        Json entries = Json::array();
        for (int i = 0; i < 500; ++i)
            entries.push_back(entryRecord(("x" + std::to_string(i) + " a").c_str(), "https://b.example"));
        // The best match is added last, behind 500 entries that match only at their second word.
        // Cutting the list at 20 before ranking it would lose this one.
        entries.push_back(entryRecord("a first", "https://b.example"));
        addTabToIndex(index, QStringLiteral("T"), entries, false);
        const QList<SearchHit> hits = searchEntries(index, QStringLiteral("a"), 20);
        QCOMPARE(hits.size(), 20);
        QCOMPARE(index.at(hits.first().item).name, QStringLiteral("a first"));
        // The other names match equally well, and the one that comes first in the index takes the
        // next place.
        QCOMPARE(index.at(hits.at(1).item).name, QStringLiteral("x0 a"));
        QCOMPARE(searchEntries(index, QStringLiteral("a"), 0).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEntrySearch)
#include "test_entry_search.moc"
