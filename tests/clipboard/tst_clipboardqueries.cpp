/*
 * Tests the clipboard store for searching, filtering, sorting, counting, trimming and building its
 * full-text index. The tests act through the store in `f.db` and check the outcome through
 * `f.raw`, which runs SQL on the tables directly, so a wrong answer from the store cannot hide
 * itself. Larger histories are written as bare rows, after which the index is either rebuilt on
 * the spot or left behind on purpose. The trim and build tests reach into the store through a
 * friend struct, set small steps and hang hooks on them. Those hooks run in the middle of the
 * work, so what they capture must outlive it.
 */
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <thread>

#include "ClipboardTestSupport.h"
#include "clipboard/ClipboardContentDetector.h"
#include "support/GateTurns.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;
using test::idsOf;

// Lets the enum travel through a QVariant, which QTest::addColumn and QFETCH need for the `order`
// column of the sort tests. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(murmela::ClipboardSortOrder)

namespace {

// Sorts the texts, so a comparison says which entries were found and nothing about their order.
// Expected lists with more than one text must be sorted the same way.
QStringList textsOf(const QList<ClipboardEntry> &entries)
{
    QStringList texts;
    for (const ClipboardEntry &entry : entries)
        texts.append(entry.text);
    texts.sort();
    return texts;
}

// `count` entries "e0000" (newest, a minute apart) onwards written bare, every 40th from the 7th
// pinned; the ids a trim to `maxItems` keeps: the newest `maxItems` and every pinned one. Wordy
// entries hold eight more words of their own, so that their index segments span several pages.
QStringList fillHistory(ClipboardFixture &f, int count, int maxItems, bool wordy = false)
{
    // The first value bound is the number of rows, the second switches the extra words on. Four
    // digits make the ids sort as text in the order of their numbers. Row i is i + 1 minutes old,
    // so 1000 rows reach back less than 17 hours and the 30 day limit used by the trims never
    // touches them: what goes, goes by the item limit alone.
    f.raw.exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
               "INSERT INTO clipboard_entries (id, text, text_hash, copied_at, char_count, line_count, is_pinned) "
               "SELECT printf('e%04d', i), 'entry number ' || i || CASE WHEN ? THEN printf("
               "' alpha%d beta%d gamma%d delta%d epsilon%d zeta%d eta%d theta%d', i, i, i, i, i, i, i, i) "
               "ELSE '' END, printf('h%04d', i), "
               "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (i + 1) || ' minutes'), 16, 1, i % 40 = 7 FROM n"_qs,
        {count, qint64(wordy ? 1 : 0)});
    // The rows went in past the store and have no index rows yet, so the index is made here,
    // before a trim has to delete from it.
    f.db->rebuildFTSIndex();
    QStringList kept;
    for (int i = 0; i < count; ++i) {
        // Pinned entries among the newest use up places of the limit; those further back are kept
        // on top of it. With 1000 entries and a limit of 100, e0007, e0047 and e0087 lie within
        // the 100, while e0127 to e0967 add 22 more, which makes 122 kept.
        if (i < maxItems || i % 40 == 7)
            kept.append(QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    return kept;
}

bool holdsAll(const QStringList &stored, const QStringList &kept)
{
    // Further ids in `stored` are allowed, because in the middle of a trim many entries that have
    // yet to go are still there.
    return std::all_of(kept.begin(), kept.end(), [&](const QString &id) { return stored.contains(id); });
}

// FTS5's merge settings the file holds; none written reads as its defaults.
QString mergeSettings(test::RawClipboardDb &raw)
{
    // The MAX over a CASE gives one row even when neither setting is in the table, and COALESCE
    // then fills in 4 and 16. A store at rest therefore reads "4 16", and one in the middle of a
    // trim "0 1000".
    return raw.value(u"SELECT COALESCE(MAX(CASE k WHEN 'automerge' THEN v END), 4) || ' ' || "
                     "COALESCE(MAX(CASE k WHEN 'crisismerge' THEN v END), 16) FROM clipboard_fts_config"_qs);
}

// The index against what is stored: FTS5's own check, and a search for the word every entry holds
// finds each stored entry once.
void checkIndex(ClipboardDatabase &db, test::RawClipboardDb &raw)
{
    // A failed check in this helper returns from the helper alone and the calling test carries on.
    // A caller that loops has to ask QTest::currentTestFailed() itself.
    QVERIFY(raw.exec(u"INSERT INTO clipboard_fts(clipboard_fts, rank) VALUES('integrity-check', 1)"_qs));
    QStringList stored = raw.column(u"SELECT id FROM clipboard_entries"_qs);
    stored.sort();
    // The limit has to stay above the largest history a test writes, now 3000 entries, or the
    // search would be cut short and look like a gap in the index.
    QStringList found = idsOf(db.fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"entry"_qs, 5000));
    found.sort();
    QCOMPARE(found, stored);
    // Counts rows of the index instead of entries, so a second index row for the same entry shows
    // up here.
    QCOMPARE(raw.value(u"SELECT COUNT(*) FROM clipboard_fts WHERE clipboard_fts MATCH 'entry'"_qs),
        QString::number(stored.size()));
}

} // namespace

namespace murmela {

// The sidebar counts read from every entry, as the store reads them before its kept counts exist.
struct ClipboardDatabaseTestAccess
{
    static ClipboardFacets countedFacets(ClipboardDatabase &db)
    {
        // The limits of 50 must match those of the `facets(50, 50)` calls this is compared with,
        // since a list cut at another length would differ without any count being wrong.
        return db.onGate([&] { return db.countFacetsOnGate(50, 50); });
    }
    // This and the next two hand out references into the store, which end with it. After `f.db` is
    // reset and opened again they must be fetched anew, and hooks and step sizes set again.
    static ClipboardDatabase::Trims &trims(ClipboardDatabase &db) { return *db.m_trims; }
    static ClipboardDatabase::FullTextBuild &build(ClipboardDatabase &db) { return *db.m_build; }
    static GateStep &buildStep(ClipboardDatabase &db) { return db.m_ftsStep; }
};

} // namespace murmela

namespace {

// `count` entries "e0000" onwards written bare with no index rows, as a restored or imported
// file may hold them, every 500th from the 3rd holding "walrus"; opened again as at a start, the
// index is found out of step. The build's steps are `step` entries each.
void leaveIndexBehind(ClipboardFixture &f, int count, int step)
{
    // With 2000 entries "walrus" is in e0003, e0503, e1003 and e1503, spread out so that a build
    // stopped part of the way has some of them on each side.
    QVERIFY(f.raw.exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                       "INSERT INTO clipboard_entries (id, text, text_hash, copied_at, char_count, line_count) "
                       "SELECT printf('e%04d', i), 'entry number ' || i || CASE WHEN i % 500 = 3 THEN ' walrus' "
                       "ELSE '' END, printf('h%04d', i), "
                       "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-' || (i + 1) || ' minutes'), 16, 1 FROM n"_qs,
        {count}));
    // A row of another entry and one past the last entry, as an older version could leave them.
    QVERIFY(f.raw.exec(u"INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name) VALUES "
                       "(2, 'gone', 'stale walrus', ''), (999999, 'gone', 'stale walrus', '')"_qs));
    // The folder is read while the store is still open. The reset comes before the new store is
    // made because the assignment alone would construct the second store while the first one still
    // had the file open.
    const QString folder = QFileInfo(f.db->databasePath()).path();
    f.db.reset();
    f.db = std::make_unique<ClipboardDatabase>(folder, ClipboardDatabase::OpenMode::startup);
    // The step size belongs to the store object, so it is fixed after the reopening and before the
    // caller starts the maintenance that runs the build. 3000 entries in steps of 50 then take at
    // least 60 steps.
    ClipboardDatabaseTestAccess::buildStep(*f.db).fix(step);
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot of the same name ending
// in `_data`. A test that needs a store makes its own ClipboardFixture, so neither tests nor rows
// see each other's entries.
class TestClipboardQueries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        const QStringList all {u"Café au lait"_qs, u"He said \"hello world\" loudly"_qs, u"foo:bar (baz)"_qs,
            u"not today please"_qs, u"the NEAR future"_qs, QStringLiteral("Привет мир")};
        // `textsOf` returns its texts sorted, so the full list is sorted here as well.
        QStringList sorted = all;
        sorted.sort();
        // A query of blanks has no terms and counts as no search at all. A lone ":" further down
        // is a term, though one without a word in it, and finds nothing instead of everything.
        QTest::newRow("only spaces lists all") << "   " << sorted;
        QTest::newRow("diacritics ignored") << "cafe" << QStringList {u"Café au lait"_qs};
        QTest::newRow("accent typed") << "CAFÉ" << QStringList {u"Café au lait"_qs};
        QTest::newRow("prefix") << "lai" << QStringList {u"Café au lait"_qs};
        // Each term is put in quotation marks, so FTS5 reads NOT, NEAR and AND as words to look
        // for and not as its operators. No text has a word starting with "and", hence the empty
        // result for AND.
        QTest::newRow("NOT is a word") << "NOT" << QStringList {u"not today please"_qs};
        QTest::newRow("NEAR is a word") << "near" << QStringList {u"the NEAR future"_qs};
        QTest::newRow("AND finds nothing") << "AND" << QStringList {};
        // The quotation marks do not make a phrase. The query splits at the blank into two terms,
        // each with one mark in it, and the tokenizer drops the marks.
        QTest::newRow("quotation mark") << "\"hello world\"" << QStringList {u"He said \"hello world\" loudly"_qs};
        QTest::newRow("stray quote") << "said \"hel" << QStringList {u"He said \"hello world\" loudly"_qs};
        QTest::newRow("punctuation alone") << ":" << QStringList {};
        // There is no blank in this query, so it stays one term. The tokenizer splits it at the
        // colon, and it matches "foo" directly followed by a word that starts with "ba".
        QTest::newRow("phrase through punctuation") << "foo:ba" << QStringList {u"foo:bar (baz)"_qs};
        QTest::newRow("parenthesis and star") << "(baz)*" << QStringList {u"foo:bar (baz)"_qs};
        QTest::newRow("cyrillic in another case")
            << QStringLiteral("ПРИВ") << QStringList {QStringLiteral("Привет мир")};
        // "hello" and "cafe" each occur, but in different entries, and the terms are joined by
        // AND.
        QTest::newRow("every term must match") << "hello cafe" << QStringList {};
        // Every entry of this test is captured from Zotero, so a search that looked at the source
        // name would return all six.
        QTest::newRow("source name not searched") << "Zotero" << QStringList {};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        ClipboardFixture f;
        for (const char *text : {"Café au lait", "He said \"hello world\" loudly", "foo:bar (baz)", "not today please",
                 "the NEAR future", "Привет мир"})
            QVERIFY(f.capture(QString::fromUtf8(text), u"Zotero"_qs));
        QCOMPARE(textsOf(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, query, 100)), found);
        // Asks again in another sort order to show that the order does not change which entries
        // match. The order itself is tested in `sortOrders`.
        QCOMPARE(textsOf(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::ByApp, query, 100)), found);
    }

    void commonWordPagesKeepTheOrder()
    {
        ClipboardFixture f;
        QStringList newestFirst;
        for (int i = 0; i < 30; ++i) {
            // Two of every three entries hold "common", which gives 20 matches among 30 entries.
            // The limits below thus cover pages shorter than, equal to and longer than the list of
            // matches.
            const QString id = f.capture(i % 3 ? QStringLiteral("common word %1").arg(1000 + i)
                                               : QStringLiteral("rare text %1").arg(1000 + i))
                                   ->id;
            // A later entry gets a smaller age, from 1000 for the first down to 971 for the last,
            // so prepending the ids builds the list newest first.
            f.age(id, 1000 - i);
            if (i == 4)
                f.db->setPinned(id, true);
            if (i % 3)
                newestFirst.prepend(id);
        }
        // Pinned entries come before all others, whatever their age. Entry 4 is moved to the front
        // and the rest keep their order, so a page of 3 holds entries 4, 29 and 28.
        newestFirst.move(
            newestFirst.indexOf(
                f.db->fetch(ClipboardSidebarFilter::pinned(), ClipboardSortOrder::Newest, {}, 1).first().id),
            0);
        // Small pages of a word most entries hold walk the list; large ones join the matches.
        for (const int limit : {1, 3, 20, 100})
            QCOMPARE(idsOf(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"common"_qs, limit)),
                newestFirst.mid(0, limit));
        QCOMPARE(
            idsOf(f.db->fetch(ClipboardSidebarFilter::pinned(), ClipboardSortOrder::Newest, u"com"_qs, 1)).size(), 1);
        // A small page for a word no entry holds must come back empty, also when the list is
        // walked in search of it.
        QVERIFY(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"absent"_qs, 1).isEmpty());
    }

    void matchExpression()
    {
        // Text without any term gives no expression at all, which is different from an empty one:
        // FTS5 would refuse an empty string as a query.
        QVERIFY(!ClipboardDatabase::ftsMatchQuery(u" \n\t"_qs));
        // The text splits at runs of white space into a, "b and c. Each is quoted and followed by
        // a star for prefix search, and the mark inside the second is doubled, so that term
        // becomes three marks, b, one mark and the star.
        QCOMPARE(ClipboardDatabase::ftsMatchQuery(u" a \"b  c\n"_qs),
            std::optional<QString>(u"\"a\"* \"\"\"b\"* \"c\"*"_qs));
    }

    void filters()
    {
        ClipboardFixture f;
        const QString quoted
            = f.db->save(u"from an app with a quote"_qs, std::nullopt, u"O'Reilly's"_qs, false, 60)->id;
        // This entry and the next share the name Kate, but just this one has a bundle. The app
        // filter finds it by the bundle, and the filter for the name Kate returns the other one
        // alone.
        const QString bundled = f.db->save(u"bundled copy"_qs, u"org.kde.kate"_qs, u"Kate"_qs, false, 60)->id;
        const QString sameName = f.db->save(u"same name no bundle"_qs, std::nullopt, u"Kate"_qs, false, 60)->id;
        const QString link = f.capture(u"https://example.org"_qs)->id;
        const QString used = f.capture(u"used entry words"_qs)->id;
        f.db->incrementUseCount(used);
        f.db->setPinned(link, true);
        const QString collection = *f.db->upsertAutoCollection(u"recipes"_qs);
        // One call sets the tags, the collection and the language of the same entry, which is why
        // the language and the collection filter below both answer with it.
        f.db->applyClassification(used, u"gist"_qs, {u"t"_qs}, collection, u"xx"_qs);
        const auto ids = [&](const ClipboardSidebarFilter &filter) {
            QStringList list = idsOf(f.db->fetch(filter, ClipboardSortOrder::Newest, {}, 100));
            list.sort();
            return list;
        };
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"O'Reilly's"_qs)), QStringList {quoted});
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"org.kde.kate"_qs)), QStringList {bundled});
        QCOMPARE(ids(ClipboardSidebarFilter::app(u"Kate"_qs)), QStringList {sameName});
        QCOMPARE(ids(ClipboardSidebarFilter::contentKind(ClipboardContentKind::Link)), QStringList {link});
        QCOMPARE(ids(ClipboardSidebarFilter::pinned()), QStringList {link});
        QCOMPARE(ids(ClipboardSidebarFilter::recentlyUsed()), QStringList {used});
        QCOMPARE(ids(ClipboardSidebarFilter::language(u"xx"_qs)), QStringList {used});
        QCOMPARE(ids(ClipboardSidebarFilter::collection(collection)), QStringList {used});
        // An id that reads like SQL is compared as a plain value and matches no collection. Were
        // it pasted into the statement, the condition would hold for every entry.
        QCOMPARE(ids(ClipboardSidebarFilter::collection(u"' OR 1=1 --"_qs)), QStringList {});
        QCOMPARE(ids(ClipboardSidebarFilter::all()).size(), 5);
    }

    void sortOrders_data()
    {
        QTest::addColumn<ClipboardSortOrder>("order");
        QTest::addColumn<QStringList>("texts");
        // Copied in the order bb, a, cccc (oldest first); a is pinned and always first.
        QTest::newRow("newest") << ClipboardSortOrder::Newest << QStringList {u"a"_qs, u"cccc"_qs, u"bb"_qs};
        QTest::newRow("oldest") << ClipboardSortOrder::Oldest << QStringList {u"a"_qs, u"bb"_qs, u"cccc"_qs};
        QTest::newRow("most used") << ClipboardSortOrder::MostUsed << QStringList {u"a"_qs, u"bb"_qs, u"cccc"_qs};
        // "cccc" has four characters and "bb" two. The pinned "a" has one and still leads, so the
        // pin outranks the length.
        QTest::newRow("longest") << ClipboardSortOrder::Longest << QStringList {u"a"_qs, u"cccc"_qs, u"bb"_qs};
        QTest::newRow("shortest") << ClipboardSortOrder::Shortest << QStringList {u"a"_qs, u"bb"_qs, u"cccc"_qs};
        QTest::newRow("by app, no name first")
            << ClipboardSortOrder::ByApp << QStringList {u"a"_qs, u"cccc"_qs, u"bb"_qs};
        // The test sets "cccc" to the kind 'code', which comes before the text entry "bb" in this
        // order.
        QTest::newRow("by type") << ClipboardSortOrder::ByType << QStringList {u"a"_qs, u"cccc"_qs, u"bb"_qs};
    }
    void sortOrders()
    {
        QFETCH(ClipboardSortOrder, order);
        QFETCH(QStringList, texts);
        ClipboardFixture f;
        const QString bb = f.db->save(u"bb"_qs, std::nullopt, u"Zed"_qs, false, 60)->id;
        const QString a = f.db->save(u"a"_qs, std::nullopt, u"Alpha"_qs, false, 60)->id;
        const QString cccc = f.capture(u"cccc"_qs)->id;
        f.age(bb, 300);
        f.age(a, 200);
        f.db->setPinned(a, true);
        // One use puts "bb" ahead of the younger, unused "cccc" under most used.
        f.db->incrementUseCount(bb);
        // "bb" stays text; "cccc" becomes a number-like? No: letters, so both text; make cccc multiline-free.
        f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET content_kind = 'code' WHERE id = ?"), {cccc});
        QStringList listed;
        for (const ClipboardEntry &entry : f.db->fetch(ClipboardSidebarFilter::all(), order, {}, 10))
            listed.append(entry.text);
        QCOMPARE(listed, texts);
    }

    void facetsAndStats()
    {
        ClipboardFixture f;
        // An empty store must answer with default values, not fail: no counts, empty lists and no
        // oldest time.
        QCOMPARE(f.db->facets(12, 8), ClipboardFacets {});
        QCOMPARE(f.db->stats(), ClipboardStats {});
        const QString one = f.db->save(u"one two three"_qs, u"org.kde.kate"_qs, u"Kate"_qs, false, 60)->id;
        f.db->save(u"four five six"_qs, std::nullopt, u"Kate"_qs, false, 60);
        const QString link = f.capture(u"https://example.org"_qs)->id;
        f.db->setPinned(link, true);
        f.db->incrementUseCount(one);
        // Makes this entry the oldest of the three, so the oldest time in the statistics must be
        // its own.
        f.age(one, 500);
        const QString recipes = *f.db->upsertAutoCollection(u"recipes"_qs);
        // This collection gets no entry and must be left out of the facets, which is why one
        // collection is expected there and not two.
        f.db->upsertAutoCollection(u"empty_one"_qs);
        f.db->applyClassification(one, {}, {}, recipes, u"en"_qs);
        const ClipboardFacets facets = f.db->facets(12, 8);
        QCOMPARE(facets.total, 3);
        QCOMPARE(facets.pinned, 1);
        QCOMPARE(facets.recentlyUsed, 1);
        QCOMPARE(facets.byKind.value(ClipboardContentKind::Text), 2);
        QCOMPARE(facets.byKind.value(ClipboardContentKind::Link), 1);
        // A kind without entries has no key at all; it is not listed with a count of zero.
        QVERIFY(!facets.byKind.contains(ClipboardContentKind::Code));
        QCOMPARE(facets.byApp.size(), 2); // one name under two bundles
        QCOMPARE(facets.byLanguage.first().code, u"en"_qs);
        QCOMPARE(facets.collections.size(), 1);
        QCOMPARE(facets.collections.first().collection.id, recipes);
        QCOMPARE(facets.collections.first().count, 1);
        // The first argument limits the list of applications: with 1, the two entries named Kate
        // are cut down to one.
        QCOMPARE(f.db->facets(1, 8).byApp.size(), 1);
        const ClipboardStats stats = f.db->stats();
        QCOMPARE(stats.totalItems, 3);
        // The lengths of the three texts: 13 for "one two three", 13 for "four five six" and 19
        // for the link, 45 in all.
        QCOMPARE(stats.totalCharacters, 13 + 13 + 19);
        QCOMPARE(stats.oldestCopiedAt, f.db->fetch(one)->copiedAt);
        QCOMPARE(f.db->count(), 3);
    }

    void facetCountsFollowChanges_data()
    {
        // Steps on five entries e0 (newest) to e4 (oldest, ten days) from three applications.
        QTest::addColumn<QStringList>("steps");
        // A step is an operation followed by its arguments, parted by single blanks. The number
        // after pin, use, classify or delete is an index into the entries in the order of their
        // creation, and stays valid after deletions because the list of ids does not shrink.
        QTest::newRow("pins and uses") << QStringList {
            u"pin 1"_qs, u"pin 3"_qs, u"use 1"_qs, u"use 2"_qs, u"use 2"_qs, u"unpin 1"_qs};
        QTest::newRow("classification") << QStringList {u"classify 0 recipes en"_qs, u"classify 1 recipes de"_qs,
            u"classify 0 travel en"_qs, u"classify 2 - fr"_qs};
        QTest::newRow("captures and repeats") << QStringList {u"capture https://example.org/a Kate"_qs,
            u"capture plain words of a copy Firefox"_qs, u"repeat 0 Konsole"_qs, u"repeat 0 -"_qs, u"similar 1"_qs};
        // The second "delete 0" finds no entry. It must still succeed and must not lower the
        // counts again.
        QTest::newRow("deletes") << QStringList {u"delete 0"_qs, u"delete 3"_qs, u"delete 0"_qs};
        // The arguments are the item limit and the days, with 0 for no limit. "retention 0 7"
        // deletes entry 3, which is 8 days old, while entry 4 stays at 10 days because it is
        // pinned.
        QTest::newRow("retention and trim") << QStringList {u"pin 4"_qs, u"retention 0 7"_qs, u"retention 2 0"_qs,
            u"capture one more copy Kate"_qs, u"retention 1 0"_qs};
        // "clear pinned" deletes everything except the pinned entries, "clear all" deletes those
        // too. The captures in between check that counting starts properly again from few entries
        // or none.
        QTest::newRow("clear all") << QStringList {u"pin 2"_qs, u"use 2"_qs, u"clear pinned"_qs,
            u"capture https://example.org/b -"_qs, u"clear all"_qs, u"capture after the clear Kate"_qs};
        // Here the rows are changed by SQL from outside the store, and the kept counts have to
        // follow these changes as well.
        QTest::newRow("written behind the store") << QStringList {u"raw"_qs, u"pin 0"_qs};
        // First the mark that says the counts are kept goes missing, then the counts are wrong
        // under a valid mark, then their table is gone. After each of these an open has to bring
        // back right counts and the mark.
        QTest::newRow("missing or out of step") << QStringList {
            u"unstamp"_qs, u"reopen"_qs, u"skew"_qs, u"reopen"_qs, u"drop"_qs, u"reopen"_qs, u"use 0"_qs};
    }
    // Plays one row's steps and compares after nearly each of them, so a change that leaves the
    // counts behind is caught at the step that made it and not at the end.
    void facetCountsFollowChanges()
    {
        QFETCH(QStringList, steps);
        ClipboardFixture f;
        const QString folder = QFileInfo(f.db->databasePath()).absolutePath();
        QStringList ids;
        const QStringList apps {u"Kate"_qs, u"Firefox"_qs, u"Konsole"_qs, u"Kate"_qs, u"-"_qs};
        const QStringList texts {u"alpha beta gamma delta epsilon zeta eta theta"_qs, u"https://example.org"_qs,
            u"int main() { return 0; }"_qs, u"the quick brown fox jumps over the lazy dog"_qs,
            u"ein kleiner Text auf Deutsch"_qs};
        const qint64 ages[] = {10, 100, 200, 8 * 86400, 10 * 86400};
        const auto app
            = [](const QString &name) { return name == u"-"_qs ? std::nullopt : std::optional<QString>(name); };
        for (int i = 0; i < 5; ++i) {
            ids.append(f.capture(texts[i], app(apps[i]))->id);
            f.age(ids[i], ages[i]);
        }
        // Kate under no bundle too: one name under two bundles.
        f.db->save(u"no bundle for this one"_qs, std::nullopt, u"Kate"_qs, false, 60);
        // Reads the statistics straight from the entries, without the store. On an empty table MIN
        // gives NULL, which arrives as an empty string, and the oldest time then stays unset as it
        // does in the store's answer.
        const auto counted = [&] {
            ClipboardStats stats;
            stats.totalItems = f.raw.value(u"SELECT COUNT(*) FROM clipboard_entries"_qs).toLongLong();
            stats.totalCharacters
                = f.raw.value(u"SELECT COALESCE(SUM(char_count), 0) FROM clipboard_entries"_qs).toLongLong();
            const QString oldest = f.raw.value(u"SELECT MIN(copied_at) FROM clipboard_entries"_qs);
            if (!oldest.isEmpty())
                stats.oldestCopiedAt = ClipboardTimes::parse(oldest);
            return stats;
        };
        QCOMPARE(f.db->facets(50, 50), ClipboardDatabaseTestAccess::countedFacets(*f.db));
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            const QString &op = words[0];
            // A word that is missing or not a number reads as 0, so a step has to name its entry
            // to act on the intended one.
            const auto id = [&](int word) { return ids.value(words.value(word).toInt()); };
            if (op == u"pin"_qs || op == u"unpin"_qs) {
                QVERIFY(f.db->setPinned(id(1), op == u"pin"_qs));
            } else if (op == u"use"_qs) {
                QVERIFY(f.db->incrementUseCount(id(1)));
            } else if (op == u"classify"_qs) {
                // A dash stands for no collection. `upsertAutoCollection` gives the id of the
                // collection with that name, so classifying two entries as "recipes" puts both
                // into the same one.
                const std::optional<QString> collection
                    = words[2] == u"-"_qs ? std::nullopt : f.db->upsertAutoCollection(words[2]);
                QVERIFY(f.db->applyClassification(id(1), {}, {}, collection, words[3]));
            } else if (op == u"capture"_qs) {
                // The last word is the application and everything between it and the operation is
                // the text. "capture plain words of a copy Firefox" has 7 words, so 5 from the
                // second on make the text "plain words of a copy".
                QVERIFY(f.capture(words.mid(1, words.size() - 2).join(u' '), app(words.last())));
            } else if (op == u"repeat"_qs) {
                QVERIFY(f.db->save(texts[words[1].toInt()], std::nullopt, app(words[2]), false, 86400 * 30));
            } else if (op == u"similar"_qs) {
                // Saves the text of entry 0 with one word added, under an application no other
                // entry has.
                QVERIFY(f.db->save(texts[0] + u" iota"_qs, std::nullopt, u"Zed"_qs, false, 60));
            } else if (op == u"delete"_qs) {
                QVERIFY(f.db->deleteEntry(id(1)));
            } else if (op == u"retention"_qs) {
                QVERIFY(f.db->applyRetention(words[1].toInt(), words[2].toInt()));
            } else if (op == u"clear"_qs) {
                QVERIFY(f.db->deleteAll(words[1] == u"pinned"_qs));
            } else if (op == u"raw"_qs) {
                QVERIFY(f.raw.exec(u"UPDATE clipboard_entries SET content_kind = 'code', detected_lang = 'nl', "
                                   "source_app_bundle = NULL WHERE id = ?"_qs,
                    {ids[3]}));
                QVERIFY(f.raw.exec(u"DELETE FROM clipboard_entries WHERE id = ?"_qs, {ids[4]}));
            } else if (op == u"unstamp"_qs) {
                QVERIFY(f.raw.exec(u"DELETE FROM clipboard_index_state WHERE name = 'clipboard_facets'"_qs));
            } else if (op == u"skew"_qs) {
                // The mark with the version stays as it is, so these wrong numbers cannot be
                // recognised by it; the next open has to notice them by looking at the counts.
                QVERIFY(f.raw.exec(u"UPDATE clipboard_facet_counts SET entries = entries + 3 WHERE facet = 'kind'"_qs));
                QVERIFY(f.raw.exec(u"UPDATE clipboard_facet_counts SET entries = 9 WHERE facet = 'app'"_qs));
            } else if (op == u"drop"_qs) {
                QVERIFY(f.raw.exec(u"DROP TABLE clipboard_facet_counts"_qs));
            } else if (op == u"reopen"_qs) {
                f.db.reset();
                f.db = std::make_unique<ClipboardDatabase>(folder);
            }
            if (op == u"skew"_qs || op == u"drop"_qs)
                continue; // read again after the next open
            QCOMPARE(f.db->facets(50, 50), ClipboardDatabaseTestAccess::countedFacets(*f.db));
            QCOMPARE(f.db->stats(), counted());
            // Removing the mark alone must not make the answers wrong: the comparisons above hold
            // for that step as well, while the version is gone. At every other step that gets here
            // the mark must be in place.
            QCOMPARE(f.raw.value(u"SELECT version FROM clipboard_index_state WHERE name = 'clipboard_facets'"_qs),
                op == u"unstamp"_qs ? QString() : u"1"_qs);
        }
    }

    void retention_data()
    {
        QTest::addColumn<int>("maxItems");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("countsKept");
        // Entries e0 (newest) to e4 (oldest, 10 days); e1 and e4 pinned.
        QTest::newRow("no limits") << 0 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e3"_qs, u"e4"_qs} << true;
        // The fourth entry is 8 days old and goes. The fifth is 10 days old but pinned, and stays.
        QTest::newRow("7 days") << 0 << 7 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e4"_qs} << true;
        // The three newest are e0, e1 and e2, the pinned e1 taking one of the places. e4 is kept
        // beyond them for its pin, so four entries are left under a limit of three.
        QTest::newRow("3 items, pinned count")
            << 3 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e4"_qs} << true;
        QTest::newRow("3 items and 7 days") << 3 << 7 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e4"_qs} << true;
        QTest::newRow("10 items") << 10 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e3"_qs, u"e4"_qs} << true;
        QTest::newRow("1 item") << 1 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e4"_qs} << true;
        // Without the kept counts the entries are counted themselves.
        QTest::newRow("3 items, counts not kept")
            << 3 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e4"_qs} << false;
        QTest::newRow("1 item, counts not kept") << 1 << 0 << QStringList {u"e0"_qs, u"e1"_qs, u"e4"_qs} << false;
    }
    void retention()
    {
        QFETCH(int, maxItems);
        QFETCH(int, days);
        QFETCH(QStringList, kept);
        QFETCH(bool, countsKept);
        ClipboardFixture f;
        const qint64 ages[] = {10, 100, 200, 8 * 86400, 10 * 86400};
        QHash<QString, QString> names;
        for (int i = 0; i < 5; ++i) {
            const QString id
                = f.capture(QStringLiteral("entry %1 words")
                                .arg(QStringList {u"kilo"_qs, u"lima"_qs, u"mike"_qs, u"oscar"_qs, u"papa"_qs}[i]))
                      ->id;
            f.age(id, ages[i]);
            // The store chooses the ids itself, so they are mapped to short names that the
            // expected lists can use.
            names.insert(id, QStringLiteral("e%1").arg(i));
            if (i == 1 || i == 4)
                f.db->setPinned(id, true);
        }
        // Without this row the store does not rely on its kept counts, and the trim has to find
        // out by other means how many entries are too many.
        if (!countsKept)
            QVERIFY(f.raw.exec(u"DELETE FROM clipboard_index_state WHERE name = 'clipboard_facets'"_qs));
        QVERIFY(f.db->applyRetention(maxItems, days));
        QStringList left;
        for (const QString &id : f.storedIDs())
            left.append(names.value(id));
        left.sort();
        QCOMPARE(left, kept);
        // Index rows have to go together with their entries, or later searches would hit entries
        // that no longer exist.
        QCOMPARE(f.indexedIDs(), f.storedIDs());
    }

    void deleteAllKeepsPinned()
    {
        ClipboardFixture f;
        const QString pinned = f.capture(u"pinned words here"_qs)->id;
        f.capture(u"other words there"_qs);
        f.db->setPinned(pinned, true);
        f.db->upsertAutoCollection(u"kept"_qs);
        QVERIFY(f.db->deleteAll(true));
        QCOMPARE(f.storedIDs(), QStringList {pinned});
        QCOMPARE(f.indexedIDs(), f.storedIDs());
        // Passing false deletes the pinned entry as well. The collection made above outlives both
        // calls, since they delete entries and not collections.
        QVERIFY(f.db->deleteAll(false));
        QVERIFY(f.storedIDs().isEmpty() && f.indexedIDs().isEmpty());
        QCOMPARE(f.db->collections().size(), 1);
    }

    void classificationAndUse()
    {
        ClipboardFixture f;
        const QString id = f.capture(QString(130, u'w'))->id;
        f.db->applyClassification(id, u"a gist"_qs, {u"x"_qs}, {}, u"de"_qs);
        QVERIFY(f.db->unclassified(10).isEmpty());
        // An empty summary clears the stored one and puts the entry back among the unclassified. A
        // missing language, in contrast, leaves the stored "de" untouched.
        QVERIFY(f.db->applyClassification(id, u""_qs, {}, {}, std::nullopt));
        const std::optional<ClipboardEntry> entry = f.db->fetch(id);
        QVERIFY(!entry->summary);
        QCOMPARE(entry->detectedLang, std::optional<QString>(u"de"_qs));
        QCOMPARE(idsOf(f.db->unclassified(10)), QStringList {id});
        // Counting a use of an unknown id is no error: the call succeeds and no other entry's
        // count changes.
        QVERIFY(f.db->incrementUseCount(u"missing"_qs));
        QCOMPARE(f.db->fetch(id)->useCount, 0);
    }

    // The capture derives the text's fields off the gate and stores each of them, also where a
    // near-duplicate takes the newer wording.
    void asyncCaptureStoresTheTextsFields()
    {
        ClipboardFixture f;
        const QString german
            = u"Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder im Garten spielen."_qs;
        const auto capture = [&](const QString &text) {
            return test::runTask(f.db->captureAsync(text, std::nullopt, u"Kate"_qs, false, 60, 100, 30));
        };
        const std::optional<ClipboardEntry> entry = capture(german);
        QVERIFY(entry);
        // Reads the entry back from the store, so the checks below are about the stored fields and
        // not about the object the capture returned.
        const std::optional<ClipboardEntry> stored = f.db->fetch(entry->id);
        QCOMPARE(stored->detectedLang, std::optional<QString>(u"de"_qs));
        QCOMPARE(stored->contentKind, ClipboardContentKind::Text);
        QCOMPARE(stored->charCount, german.size());
        QCOMPARE(stored->lineCount, 1);
        QCOMPARE(stored->textHash, ClipboardContentDetector::hash(german));
        // The added line makes the text a near-duplicate with two lines. The same id afterwards
        // shows that the entry was updated, and its hash, line count and kind must then be those
        // of the new text, none left from the old.
        const QString newer = german + u"\nEnde."_qs;
        const std::optional<ClipboardEntry> merged = capture(newer);
        QCOMPARE(merged->id, entry->id);
        QCOMPARE(f.db->fetch(entry->id)->textHash, ClipboardContentDetector::hash(newer));
        QCOMPARE(f.db->fetch(entry->id)->lineCount, 2);
        QCOMPARE(f.db->fetch(entry->id)->contentKind, ClipboardContentKind::Multiline);
        QCOMPARE(capture(u"https://example.org/page"_qs)->contentKind, ClipboardContentKind::Link);
    }

    void aLongTrimRunsInStepsOffTheMainThread()
    {
        ClipboardFixture f;
        // 122 of the 1000 entries are to be kept, so 878 must go. At 50 a step that takes no fewer
        // than 18 steps.
        const QStringList kept = fillHistory(f, 1000, 100);
        auto &trims = ClipboardDatabaseTestAccess::trims(*f.db);
        trims.stepLimit = 50;
        QThread *mainThread = QThread::currentThread();
        QSemaphore mainTurned;
        bool mainTurnedDuringTrim = false;
        bool offMainThread = true;
        bool keptEachStep = true;
        QList<qint64> deleted;
        qint64 before = 1000;
        // Runs on the thread of the trim after each step, while the main thread waits in
        // `runTask`. The results are gathered in variables and checked after the trim has ended,
        // because QVERIFY would merely return from the lambda.
        trims.afterStep = [&] {
            // A trim on the main thread would wait here for a turn of its event loop in vain.
            if (deleted.isEmpty())
                mainTurnedDuringTrim = mainTurned.tryAcquire(1, 10000);
            offMainThread = offMainThread && QThread::currentThread() != mainThread;
            const QStringList stored = f.storedIDs();
            // The entries to keep are checked after each step, since one that was deleted for a
            // moment and one that was never touched look the same at the end.
            keptEachStep = keptEachStep && holdsAll(stored, kept);
            deleted.append(before - stored.size());
            before = stored.size();
        };
        QObject turn;
        // Queued before the trim starts, this fires as soon as the main thread's event loop turns.
        // That happens inside `runTask`, provided the trim does not block the thread.
        QTimer::singleShot(0, &turn, [&] { mainTurned.release(); });
        QVERIFY(test::runTask(f.db->trimAsync(100, 30)));
        QVERIFY(mainTurnedDuringTrim);
        QVERIFY(offMainThread);
        QVERIFY(keptEachStep);
        QVERIFY(deleted.size() >= (1000 - kept.size()) / 50);
        QVERIFY(std::all_of(deleted.begin(), deleted.end(), [](qint64 n) { return n <= 50; }));
        QStringList sorted = kept;
        sorted.sort();
        QCOMPARE(f.storedIDs(), sorted);
        QCOMPARE(f.indexedIDs(), sorted);
        QCOMPARE(f.db->facets(50, 50), ClipboardDatabaseTestAccess::countedFacets(*f.db));
        checkIndex(*f.db, f.raw);
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
    }

    // A read of another thread that comes while a trim's step deletes waits for one deletion and
    // the step's commit, not for the rest of the step; the trim goes on after it.
    void aReadWaitingForTheGateEndsATrimsStepEarly()
    {
        ClipboardFixture f;
        QStringList kept = fillHistory(f, 400, 100);
        kept.sort();
        auto &trims = ClipboardDatabaseTestAccess::trims(*f.db);
        trims.stepLimit = 50;
        // The last number belongs to the step now running. `afterStep` appends a new zero for the
        // next one, so the list may end with a zero that no step filled.
        QList<int> deletedPerStep {0};
        std::thread reader;
        qint64 counted = -1;
        trims.afterDeletion = [&] {
            ++deletedPerStep.back();
            // Starts the reader at the very first deletion and at no later one; the thread stays
            // joinable until the join after the trim.
            if (reader.joinable())
                return;
            // The trim holds the gate at this moment, so the reader has to wait in `count`. The
            // hook returns only once the reader is seen waiting, which makes the first step end
            // after exactly one deletion and not by luck of timing.
            reader = std::thread([&] { counted = f.db->count(); });
            // The reader is blocked on the gate once it counts as waiting.
            while (!MurmelaSQLiteGate::isAwaited())
                std::this_thread::yield();
        };
        trims.afterStep = [&] { deletedPerStep.append(0); };
        const bool trimmed = test::runTask(f.db->trimAsync(100, 30));
        // Joined before the first check, because a failing QVERIFY leaves the function and
        // destroying a thread that is still joinable ends the whole program. The join also makes
        // `counted` ready to be read.
        reader.join();
        QVERIFY(trimmed);
        QCOMPARE(deletedPerStep.first(), 1);
        QVERIFY(std::all_of(deletedPerStep.begin(), deletedPerStep.end(), [](int n) { return n <= 50; }));
        // Fewer than 400 shows that the reader saw the committed deletion, and it can never see
        // fewer than the 107 entries that are kept.
        QVERIFY(counted >= kept.size() && counted < 400);
        QCOMPARE(f.storedIDs(), kept);
        checkIndex(*f.db, f.raw);
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
    }

    // The trim turns FTS5's own merges off and merges in pieces of its own, deletions and pieces
    // each a step. A kill after any of them leaves a whole index; the next open turns the merges
    // back on and its trim ends the work.
    void aKillAtAnyStepOfATrimLeavesAWholeIndex()
    {
        ClipboardFixture f;
        // 53 of the 200 entries are kept and 147 go, which takes at least 6 steps of 25.
        QStringList kept = fillHistory(f, 200, 50, true);
        kept.sort();
        auto &trims = ClipboardDatabaseTestAccess::trims(*f.db);
        trims.stepLimit = 25;
        // One page for each piece makes the merges of the long entries take several pieces, so
        // there are more places for a kill to land.
        trims.mergePages = 1;
        const QString path = f.db->databasePath();
        QStringList killed;
        QList<QStringList> storedThen;
        // Called from the hooks, while the trim stands still and nothing else writes, so the two
        // files copied one after the other belong together. The -wal file is needed because
        // committed pages may be in it and not yet in the main file.
        const auto keepTheFile = [&] {
            // The file as a kill after this step would leave it.
            const QString folder = f.home.filePath(QStringLiteral("killed%1").arg(killed.size()));
            QDir().mkpath(folder);
            QFile::copy(path, folder + u"/murmela.sqlite"_qs);
            QFile::copy(path + u"-wal"_qs, folder + u"/murmela.sqlite-wal"_qs);
            killed.append(folder);
            // Kept in step with `killed`: the entry at the same index says what the reopened copy
            // must hold.
            storedThen.append(f.storedIDs());
        };
        int steps = 0;
        int pieces = 0;
        trims.afterStep = [&] {
            ++steps;
            keepTheFile();
        };
        trims.afterMerge = [&] {
            ++pieces;
            keepTheFile();
        };
        QVERIFY(test::runTask(f.db->trimAsync(50, 30)));
        QVERIFY(steps > 5);
        // Some merges took more than one piece.
        QVERIFY(pieces > steps);
        QCOMPARE(f.storedIDs(), kept);
        checkIndex(*f.db, f.raw);
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
        for (qsizetype i = 0; i < killed.size(); ++i) {
            {
                // Looks at the copy before any store has opened it, because opening sets the
                // merges back. The inner block closes this connection before the store gets the
                // file.
                test::RawClipboardDb raw(killed[i] + u"/murmela.sqlite"_qs);
                QCOMPARE(mergeSettings(raw), u"0 1000"_qs);
            }
            ClipboardDatabase reopened(killed[i]);
            test::RawClipboardDb raw(reopened.databasePath());
            QCOMPARE(mergeSettings(raw), u"4 16"_qs);
            // The open itself must neither lose an entry nor go on deleting. It is the trim
            // started below that does the rest.
            QCOMPARE(raw.column(u"SELECT id FROM clipboard_entries ORDER BY id"_qs), storedThen[i]);
            checkIndex(reopened, raw);
            QVERIFY(test::runTask(reopened.trimAsync(50, 30)));
            QCOMPARE(raw.column(u"SELECT id FROM clipboard_entries ORDER BY id"_qs), kept);
            checkIndex(reopened, raw);
            QCOMPARE(mergeSettings(raw), u"4 16"_qs);
            // Failures inside `checkIndex` end that helper alone, so the loop stops here instead
            // of repeating the same failure for each later copy.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void aQuitInTheMiddleOfATrimKeepsTheStepsDone()
    {
        ClipboardFixture f;
        const QString folder = f.home.filePath(u".murmela"_qs);
        QStringList kept = fillHistory(f, 1000, 100);
        kept.sort();
        auto &trims = ClipboardDatabaseTestAccess::trims(*f.db);
        trims.stepLimit = 50;
        // Atomic because the hook sets it on the trim's thread while the main thread polls it.
        std::atomic<bool> inSecondStep {false};
        QSemaphore quitting;
        int steps = 0;
        trims.afterStep = [&] {
            // Holds the trim inside its second step until the main thread has asked for the stop,
            // or for ten seconds at most so that a failure does not hang the test.
            if (++steps == 2) {
                inSecondStep = true;
                quitting.tryAcquire(1, 10000);
            }
        };
        std::optional<bool> result;
        // The coroutine uses `result` through the captures of this lambda, so the lambda has to
        // live until the coroutine ends. That is why it is a named local and not called in place.
        auto trim = [&](QCoro::Task<bool> task) -> QCoro::Task<void> { result = co_await std::move(task); };
        QCoro::Task<void> running = trim(f.db->trimAsync(100, 30));
        QTRY_VERIFY(inSecondStep.load());
        // The quit: no step after the current one, which the store waits for as it goes.
        f.db->stopRetention();
        // Comes after the stop, so that no third step can begin, and before the reset, which waits
        // for the current step. The other way round the reset would sit until the hook's ten
        // seconds had run out.
        quitting.release();
        f.db.reset();
        QTRY_VERIFY(result.has_value());
        // A trim that was stopped reports false, although the two steps it finished stay in the
        // file.
        QVERIFY(!*result);
        QCOMPARE(steps, 2);
        // The store turned FTS5's own merges back on as it went.
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
        f.db = std::make_unique<ClipboardDatabase>(folder);
        const QStringList stored = f.storedIDs();
        // Two steps of 50 were committed, which leaves 900 of the 1000 entries.
        QCOMPARE(stored.size(), 1000 - 2 * 50);
        QVERIFY(holdsAll(stored, kept));
        QCOMPARE(f.indexedIDs(), stored);
        QCOMPARE(f.db->facets(50, 50), ClipboardDatabaseTestAccess::countedFacets(*f.db));
        // The next start's trim ends the work.
        QVERIFY(test::runTask(f.db->trimAsync(100, 30)));
        QCOMPARE(f.storedIDs(), kept);
        checkIndex(*f.db, f.raw);
    }

    void aCaptureTrimsOneStepOfALongExcess()
    {
        ClipboardFixture f;
        fillHistory(f, 300, 100);
        ClipboardDatabaseTestAccess::trims(*f.db).stepLimit = 50;
        QVERIFY(test::runTask(f.db->captureAsync(u"a fresh copy"_qs, std::nullopt, u"Kate"_qs, false, 60, 100, 30)));
        // 300 entries and the new one make 301, and a single step takes away 50, so 251 are left
        // even though the limit is 100.
        QCOMPARE(f.storedIDs().size(), 300 + 1 - 50);
        QVERIFY(f.db->applyRetention(100, 30));
        // `applyRetention` works through the whole excess in one call. The 100 newest now include
        // the fresh copy, and the five pinned entries from e0127 to e0287 stay beyond them.
        QCOMPARE(f.storedIDs().size(), 100 + 5);
    }

    // A start that finds the full-text index out of step makes it again a step at a time, each
    // step queued after the last came back: a thread that takes the gate in a loop, as the tray
    // and the windows do, is let in before the next step every time it waits.
    void aStaleIndexStartLetsEveryWaiterInBeforeTheNextStep()
    {
        ClipboardFixture f;
        constexpr int kEntries = 3000;
        constexpr int kStep = 50;
        leaveIndexBehind(f, kEntries, kStep);
        ClipboardDatabase &db = *f.db;
        QVERIFY(db.isAvailable());

        // The other thread keeps asking for the recent entries during the whole build, and `menu`
        // is told when each step begins and ends.
        test::GateTurns menu([&db] { db.recent(8); });
        ClipboardDatabaseTestAccess::build(db).onStep = [&menu](bool ended) { menu.step(ended); };
        test::runTask(db.runOpenMaintenanceAsync());
        menu.stop();
        // `menu` is destroyed before the fixture and its store, so the hook that refers to it is
        // taken out first.
        ClipboardDatabaseTestAccess::build(db).onStep = nullptr;

        // No step may have begun while the other thread was waiting. The check of `turns` below
        // gives this its weight, as a thread that never got in could not be overtaken either.
        QCOMPARE(menu.overtakes(), 0);
        QVERIFY2(menu.steps() > kEntries / kStep, qPrintable(QString::number(menu.steps())));
        QVERIFY(menu.turns() > 0);
        QVERIFY(!db.isFullTextBuilding());
        QCOMPARE(f.indexedIDs(), f.storedIDs());
        checkIndex(db, f.raw);
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
        // The row 'clipboard_fts_build', which holds how far a build has come, must be gone once
        // the build has ended.
        QCOMPARE(f.raw.column(u"SELECT name FROM clipboard_index_state WHERE name LIKE 'clipboard_fts%'"_qs),
            QStringList {u"clipboard_fts"_qs});
    }

    // Between two steps of the build a search misses nothing, on either side of where the build
    // is, and an entry saved meanwhile is in the index at its end. A build the store's going
    // stops goes on at the next open from where it was.
    void whileTheIndexIsBuiltSearchesStayWholeAndAQuitKeepsTheSteps()
    {
        ClipboardFixture f;
        leaveIndexBehind(f, 2000, 100);
        int steps = 0;
        QStringList foundMidway;
        QString passed;
        ClipboardDatabaseTestAccess::build(*f.db).onStep = [&](bool ended) {
            // The hook is called at the start and the end of a step. The short circuit counts ends
            // alone, so the rest runs once, after the 8th of about 20 steps.
            if (!ended || ++steps != 8)
                return;
            foundMidway
                = idsOf(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"WALRUS"_qs, 100));
            // Saved while the index is half made. It is the fifth entry with "walrus", which the
            // searches after the stop and after the resumed build must both find.
            f.capture(u"an entry of a walrus saved during the build"_qs);
            passed = f.raw.value(u"SELECT version FROM clipboard_index_state WHERE name = 'clipboard_fts_build'"_qs);
            // Lets the build end after this step, as the store's going would, with its progress
            // left in the file.
            ClipboardDatabaseTestAccess::build(*f.db).stopped = true;
        };
        test::runTask(f.db->runOpenMaintenanceAsync());
        // The four entries in the order newest first. The rows left over from the entry "gone"
        // also hold the word and must not appear among them.
        QCOMPARE(foundMidway, (QStringList {u"e0003"_qs, u"e0503"_qs, u"e1003"_qs, u"e1503"_qs}));
        QVERIFY(f.db->isFullTextBuilding());
        QVERIFY2(passed.toLongLong() > 0 && passed.toLongLong() < 2000, qPrintable(passed));
        QCOMPARE(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"walrus"_qs, 100).size(), 5);

        const QString folder = QFileInfo(f.db->databasePath()).path();
        f.db.reset();
        f.db = std::make_unique<ClipboardDatabase>(folder, ClipboardDatabase::OpenMode::startup);
        // Its first step begins where the first build stopped, not at the first entry.
        QString resumedAt;
        // The first hook went with the first store. This one notes the stored progress as the
        // first step begins, before that step can move it on.
        ClipboardDatabaseTestAccess::build(*f.db).onStep = [&](bool ended) {
            if (!ended && resumedAt.isEmpty())
                resumedAt
                    = f.raw.value(u"SELECT version FROM clipboard_index_state WHERE name = 'clipboard_fts_build'"_qs);
        };
        // The variant that returns when the work is done, so the build has to be complete on the
        // next line.
        f.db->runOpenMaintenance();
        QVERIFY(!f.db->isFullTextBuilding());
        QCOMPARE(resumedAt, passed);
        QCOMPARE(f.indexedIDs(), f.storedIDs());
        checkIndex(*f.db, f.raw);
        QCOMPARE(f.db->fetch(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"walrus"_qs, 100).size(), 5);
        QCOMPARE(mergeSettings(f.raw), u"4 16"_qs);
    }

    void asyncCaptureAppliesRetention()
    {
        ClipboardFixture f;
        const QString old = f.capture(u"an old entry here"_qs)->id;
        // Nine days is past the limit of seven given to the capture, which therefore deletes this
        // entry in the same call that stores the new one.
        f.age(old, 9 * 86400);
        const std::optional<ClipboardEntry> entry
            = test::runTask(f.db->captureAsync(u"a fresh copy"_qs, std::nullopt, u"Kate"_qs, false, 60, 100, 7));
        QVERIFY(entry);
        QCOMPARE(f.storedIDs(), QStringList {entry->id});
        // A snapshot brings the entries, the facets and the statistics of one moment together in a
        // single task.
        const ClipboardSnapshot snapshot = test::runTask(
            f.db->snapshotAsync(ClipboardSidebarFilter::all(), ClipboardSortOrder::Newest, u"fresh"_qs, 2000, 12, 8));
        QCOMPARE(idsOf(snapshot.entries), QStringList {entry->id});
        QCOMPARE(snapshot.facets.total, 1);
        QCOMPARE(snapshot.stats.totalItems, 1);
        // Text made of blanks is not stored, and the capture returns no entry.
        QVERIFY(!test::runTask(f.db->captureAsync(u"  "_qs, std::nullopt, std::nullopt, false, 60, 100, 7)));
    }
};

// Supplies `main` for the test class. The .moc file has to be included after it because a class
// with Q_OBJECT declared in a .cpp file gets its meta-object code that way.
MURMELA_TEST_GUILESS_MAIN(TestClipboardQueries)
#include "tst_clipboardqueries.moc"
