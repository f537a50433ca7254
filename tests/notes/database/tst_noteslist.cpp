#include <QtTest>

#include "notes/database/NotesDatabase.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

namespace {

const QString kInboxFolder = QString::fromLatin1(NotesDatabase::kInboxID);

using Query = NotesDatabase::NotesListQuery;

// The ids of up to `pages` pages of `query`, each page after the last note of the one before.
QStringList pagedIDs(const NotesFixture &f, Query query, int pages)
{
    QStringList paged;
    for (int page = 0; page < pages; ++page) {
        const auto result = f.db->fetchNotesListSync(query);
        paged += f.ids(result.notes);
        if (result.notes.isEmpty())
            break;
        query.after = NotesDatabase::PageCursor::after(result.notes.last());
    }
    return paged;
}

} // namespace

class TestNotesList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderListsItsSubfoldersOnlyWhenAsked()
    {
        NotesFixture f;
        const auto top = f.db->createFolder(QStringLiteral("Top"), std::nullopt);
        const auto childA = f.db->createFolder(QStringLiteral("A"), top->id);
        const auto childB = f.db->createFolder(QStringLiteral("B"), top->id);
        const auto trashedChild = f.db->createFolder(QStringLiteral("Gone"), top->id);
        const QString inTop = f.note(QStringLiteral("top"), {}, top->id).id;
        const QString inA = f.note(QStringLiteral("a"), {}, childA->id).id;
        const QString inB = f.note(QStringLiteral("b"), {}, childB->id).id;
        f.note(QStringLiteral("gone"), {}, trashedChild->id);
        f.note(QStringLiteral("inbox"));
        QVERIFY(f.db->run(
            "UPDATE note_folders SET deleted_at = ? WHERE id = ?", {NotesDatabase::nowText(), trashedChild->id}));

        QCOMPARE(f.idSet(f.db->notes(test::inFolder(top->id))), (QSet<QString> {inTop, inA, inB}));
        QCOMPARE(f.ids(f.db->notes(test::inFolder(top->id, false))), QStringList {inTop});
        // A trashed folder passed itself still lists its notes.
        QCOMPARE(f.db->notes(test::inFolder(trashedChild->id)).size(), 1);
        QVERIFY(f.db->notes(test::inFolder(QStringLiteral("no-such-folder"))).isEmpty());
    }

    void tagFilterSpansFoldersAndOverridesTheFolder()
    {
        NotesFixture f;
        const auto folder = f.db->createFolder(QStringLiteral("Elsewhere"), std::nullopt);
        const auto tag = f.db->createTag(QStringLiteral("shared"));
        const QString one = f.note(QStringLiteral("one"), {}, kInboxFolder, {tag->id}).id;
        const QString two = f.note(QStringLiteral("two"), {}, folder->id, {tag->id}).id;
        f.note(QStringLiteral("untagged"));
        Query query;
        query.folderID = folder->id;
        query.tagID = tag->id;
        const auto result = f.db->fetchNotesListSync(query);
        QCOMPARE(f.idSet(result.notes), (QSet<QString> {one, two}));
        QVERIFY(!result.hasMore);
    }

    // Notes saved in the same second page by id, larger first, and the cursor neither skips nor
    // repeats one; pinned notes come first.
    void keysetPagingWithTiesOnUpdatedAt()
    {
        NotesFixture f;
        QStringList created;
        for (int i = 0; i < 7; ++i)
            created.append(f.note(QStringLiteral("n%1").arg(i)).id);
        for (const QString &id : created)
            f.setColumn(id, QStringLiteral("updated_at"), QStringLiteral("2026-05-05T10:00:00Z"));
        f.setColumn(created[0], QStringLiteral("updated_at"), QStringLiteral("2026-05-05T09:00:00Z"));
        f.setColumn(created[2], QStringLiteral("pinned"), QStringLiteral("1"));

        QStringList expected {created[2]};
        for (int i = 6; i >= 1; --i) {
            if (i != 2)
                expected.append(created[i]);
        }
        expected.append(created[0]);

        QStringList paged;
        Query query;
        query.pageSize = 2;
        while (true) {
            const auto page = f.db->fetchNotesListSync(query);
            paged += f.ids(page.notes);
            if (!page.hasMore)
                break;
            QVERIFY(!page.notes.isEmpty());
            query.after = NotesDatabase::PageCursor::after(page.notes.last());
            QVERIFY(paged.size() <= created.size());
        }
        QCOMPARE(paged, expected);
        QCOMPARE(f.ids(f.db->notes({})), expected);
    }

    void exactlyOnePageLeavesAnEmptyNextPage()
    {
        NotesFixture f;
        for (int i = 0; i < 3; ++i)
            f.note(QStringLiteral("n%1").arg(i));
        Query query;
        query.pageSize = 3;
        const auto first = f.db->fetchNotesListSync(query);
        QCOMPARE(first.notes.size(), 3);
        QVERIFY(first.hasMore);
        query.after = NotesDatabase::PageCursor::after(first.notes.last());
        const auto next = f.db->fetchNotesListSync(query);
        QVERIFY(next.notes.isEmpty());
        QVERIFY(!next.hasMore);
    }

    void limitAndOffset_data()
    {
        QTest::addColumn<int>("limit"); // -1: none
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("cursor");
        QTest::addColumn<int>("first"); // index into the full list
        QTest::addColumn<int>("count");

        QTest::newRow("no limit") << -1 << 0 << false << 0 << 20;
        QTest::newRow("limit 0 is none") << 0 << 5 << false << 0 << 20;
        QTest::newRow("offset 5, limit 10") << 10 << 5 << false << 5 << 10;
        QTest::newRow("offset ignored with a cursor") << 10 << 5 << true << 1 << 10;
        QTest::newRow("offset ignored without a limit") << -1 << 5 << false << 0 << 20;
    }

    void limitAndOffset()
    {
        QFETCH(int, limit);
        QFETCH(int, offset);
        QFETCH(bool, cursor);
        QFETCH(int, first);
        QFETCH(int, count);
        NotesFixture f;
        for (int i = 0; i < 20; ++i)
            f.note(QStringLiteral("n%1").arg(i));
        const QList<NoteItem> all = f.db->notes({});
        QCOMPARE(all.size(), 20);
        const auto page = f.db->notes({}, limit < 0 ? std::nullopt : std::optional<int>(limit), offset,
            cursor ? std::optional(NotesDatabase::PageCursor::after(all.first())) : std::nullopt);
        QCOMPARE(f.ids(page), f.ids(all.mid(first, count)));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // titles of the notes found

        const auto titles = [](std::initializer_list<const char *> list) {
            QStringList result;
            for (const char *title : list)
                result.append(QString::fromUtf8(title));
            return result;
        };
        QTest::newRow("prefix, case and diacritics ignored") << "café" << titles({"Lunch"});
        QTest::newRow("two words need both") << "cat dog" << titles({"Pets"});
        QTest::newRow("one word") << "cats" << titles({"Pets", "Cats only"});
        QTest::newRow("OR is a word, not an operator") << "cats OR dogs" << titles({});
        QTest::newRow("NOT alone") << "NOT" << titles({"Notes on knots"});
        QTest::newRow("AND alone") << "AND" << titles({"Android", "Pets"});
        QTest::newRow("hyphenated") << "e-mail" << titles({"Contact"});
        QTest::newRow("hyphen at the start") << "-mail" << titles({"Contact"});
        QTest::newRow("quoted phrase") << "\"big house\"" << titles({"Estate"});
        QTest::newRow("stray quote inside") << "bi\"g" << titles({});
        QTest::newRow("unbalanced quote") << "\"cats" << titles({"Pets", "Cats only"});
        QTest::newRow("punctuation around") << "(cats)," << titles({"Pets", "Cats only"});
        QTest::newRow("column filter syntax") << "title:cats" << titles({});
        QTest::newRow("caret and star") << "^cat*" << titles({"Pets", "Cats only"});
        QTest::newRow("punctuation only") << "?!-" << titles({});
        QTest::newRow("Cyrillic, any case") << "ПРИВ" << titles({"Greeting"});
        QTest::newRow("German umlaut") << "über" << titles({"Travel"});
        QTest::newRow("umlaut typed without it") << "uber" << titles({"Travel"});
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        NotesFixture f;
        const QList<std::pair<const char *, const char *>> notes {
            {"Lunch", "Cafeteria at noon"},
            {"Pets", "cats and dogs"},
            {"Cats only", "two cats"},
            {"Notes on knots", "nothing here"},
            {"Android", "phone"},
            {"Contact", "send an e-mail"},
            {"Estate", "a big house by the sea"},
            {"Greeting", "Привет, мир"},
            {"Travel", "Über den Wolken"},
        };
        for (const auto &[title, body] : notes)
            f.note(QString::fromUtf8(title), QString::fromUtf8(body));
        found.sort();
        QCOMPARE(f.sortedTitles(f.db->notes(test::searchFor(text))), found);
        // The paged list finds the same.
        Query query;
        query.searchText = text;
        QCOMPARE(f.sortedTitles(f.db->fetchNotesListSync(query).notes), found);
    }

    // A tag or a short prefix that most notes match is checked note by note along the list order,
    // a longer term's matches are read once and walked along it, a rare filter's matches are
    // sorted, and matches that all fit on the page are read as they come and put in order after:
    // each plan reads the same pages as the whole sorted list.
    void commonAndRareFiltersPageAlike_data()
    {
        QTest::addColumn<QString>("filter"); // "tag" or "search"
        QTest::addColumn<int>("count"); // notes that match
        QTest::addColumn<QString>("text"); // searched for

        const int common = NotesDatabase::kDenseMatches + 200;
        QTest::newRow("common tag") << "tag" << common << QString();
        QTest::newRow("rare tag") << "tag" << 250 << QString();
        QTest::newRow("common prefix") << "search" << common << "comm";
        QTest::newRow("rare prefix") << "search" << 250 << "comm";
        QTest::newRow("common short prefix") << "search" << common << "co";
        QTest::newRow("common whole word") << "search" << common << "common";
        QTest::newRow("rare whole word") << "search" << 250 << "common";
        QTest::newRow("common, two words") << "search" << common << "common body";
        QTest::newRow("common, two short prefixes") << "search" << common << "co b";
        QTest::newRow("common word and short prefix") << "search" << common << "common b";
        // Fewer matches than a page (70) and exactly a page.
        QTest::newRow("few matches of a prefix") << "search" << 60 << "comm";
        QTest::newRow("a page of matches of a whole word") << "search" << 70 << "common";
    }

    void commonAndRareFiltersPageAlike()
    {
        QFETCH(QString, filter);
        QFETCH(int, count);
        QFETCH(QString, text);
        NotesFixture f;
        // Below a page, times repeat every 7 notes so that ties on the time stay among them.
        const int period = count < 97 ? 7 : 97;
        const auto tag = f.db->createTag(QStringLiteral("many"));
        {
            auto raw = f.raw();
            // Times repeat every `period` notes, so pages end inside runs of equal times.
            // Built by concatenation: arg() would take printf's %02d for its own markers.
            QVERIFY(raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
                + QString::number(count)
                + QStringLiteral(") INSERT INTO notes (id, folder_id, title, body, pinned, created_at, updated_at) "
                                 "SELECT printf('note-%05d', i), '")
                + QString::fromLatin1(NotesDatabase::kInboxID)
                + QStringLiteral("', 'common ' || i, 'body', i % 50 = 0, '2026-01-01T00:00:00Z', "
                                 "printf('2026-01-01T00:%02d:%02dZ', (i % ")
                + QString::number(period) + QStringLiteral(") / 60, (i % ") + QString::number(period)
                + QStringLiteral(") % 60) FROM n;"
                                 "INSERT INTO note_tag_links SELECT id, '")
                + tag->id + QStringLiteral("' FROM notes WHERE id LIKE 'note-%';")));
            // Other notes, so that neither filter is the whole list.
            QVERIFY(raw.exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                               "SELECT printf('other-%05d', i), '%1', 'different', 'text', '2026-01-01T00:00:00Z', "
                               "'2026-01-01T00:00:30Z' FROM n;")
                    .arg(QString::fromLatin1(NotesDatabase::kInboxID))));
        }
        f.reopen(); // rebuilds the full-text index the rows bypassed
        Query query;
        query.pageSize = 70;
        if (filter == QLatin1String("tag"))
            query.tagID = tag->id;
        else
            query.searchText = text;
        NotesDatabase::ListFilter all;
        all.tagID = query.tagID;
        if (!query.searchText.isEmpty())
            all.search = query.searchText;
        const QStringList expected = f.ids(f.db->notes(all)).mid(0, 4 * query.pageSize);
        QCOMPARE(expected.size(), std::min(count, 4 * query.pageSize));
        QCOMPARE(pagedIDs(f, query, 4), expected);
        QVERIFY(expected.first().startsWith(QLatin1String("note-"))); // pinned first
        // A page further on by its offset.
        QCOMPARE(f.ids(f.db->notes(all, 20, 50)), expected.mid(50, 20));
    }

    // Whether a tag is common is counted once and kept while the file stays as it was: a link
    // another connection adds, or one this store takes away, has it counted again.
    void aTagIsCountedAgainAfterAWrite()
    {
        NotesFixture f;
        const auto tag = f.db->createTag(QStringLiteral("many"));
        const auto addNotes = [&](int from, int to) {
            auto raw = f.raw();
            return raw.exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                               "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                               "SELECT printf('note-%05d', i), '%3', 'tagged', 'body', "
                               "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z' FROM n;"
                               "INSERT OR IGNORE INTO note_tag_links SELECT id, '%4' FROM notes WHERE id "
                               "LIKE 'note-%';")
                    .arg(from)
                    .arg(to)
                    .arg(QString::fromLatin1(NotesDatabase::kInboxID), tag->id));
        };
        QVERIFY(addNotes(1, NotesDatabase::kDenseMatches - 1));
        QVERIFY(!NotesDatabaseTestAccess::tagIsCommon(*f.db, tag->id));
        QVERIFY(addNotes(NotesDatabase::kDenseMatches, NotesDatabase::kDenseMatches));
        QVERIFY(NotesDatabaseTestAccess::tagIsCommon(*f.db, tag->id));
        NoteItem untagged = *f.db->note(QStringLiteral("note-00001"));
        untagged.tagIDs.clear();
        QVERIFY(f.db->updateNote(untagged));
        QVERIFY(!NotesDatabaseTestAccess::tagIsCommon(*f.db, tag->id));
    }

    // Each segment of the full-text index adds to a probe's cost: the share from which a short
    // prefix is probed grows as writes add segments, and falls back once they are merged.
    void aProbeCostsMoreWithEachSegment()
    {
        NotesFixture f;
        {
            auto raw = f.raw();
            QVERIFY(
                raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                        "100) INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                                        "SELECT printf('note-%03d', i), '")
                    + QString::fromLatin1(NotesDatabase::kInboxID)
                    + QStringLiteral("', 'note ' || i, CASE WHEN i % 5 < 3 THEN 'copper' ELSE 'brass' END, "
                                     "'2026-01-01T00:00:00Z', printf('2026-01-01T00:%02d:00Z', i % 60) FROM n;")));
        }
        f.reopen(); // rebuilds the full-text index the rows bypassed: one segment
        // One segment: probes cost 6.25 match reads and win from half the notes (60 match); each
        // further segment adds 6.25.
        f.db->setShortPrefixCrossing({10, 6.25, 200, 6.25});
        const QString text = QStringLiteral("co");
        QCOMPARE(f.db->searchPlan(text, 4), NotesDatabase::SearchPlan::probe);
        // Merged only when asked: each save below leaves a segment of its own.
        QVERIFY(f.raw().exec("INSERT INTO notes_fts(notes_fts, rank) VALUES ('automerge', 0);"));
        for (const char *id : {"note-004", "note-005"}) {
            NoteItem note = *f.db->note(QString::fromLatin1(id));
            note.body += QStringLiteral(" edited");
            QVERIFY(f.db->updateNote(note));
        }
        // Three segments: 18.75 match reads, from 87 % of the notes on.
        QCOMPARE(f.db->searchPlan(text, 4), NotesDatabase::SearchPlan::walk);
        QVERIFY(f.raw().exec("INSERT INTO notes_fts(notes_fts) VALUES ('optimize');"));
        QCOMPARE(f.db->searchPlan(text, 4), NotesDatabase::SearchPlan::probe);
    }

    // A subtree's folders are read once and kept until the file changes, here or through another
    // connection.
    void aSubtreeIsReadAgainAfterAWrite()
    {
        NotesFixture f;
        const auto top = f.db->createFolder(QStringLiteral("Top"), std::nullopt);
        const auto child = f.db->createFolder(QStringLiteral("Child"), top->id);
        const auto other = f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        QCOMPARE(f.db->descendantFolderIDs(top->id), (QStringList {top->id, child->id}));
        QVERIFY(f.raw().exec(QStringLiteral("INSERT INTO note_folders (id, parent_id, name, sort_order, updated_at) "
                                            "VALUES ('from-elsewhere', '%1', 'Elsewhere', 9, '2026-01-01T00:00:00Z');")
                                 .arg(child->id)));
        QCOMPARE(
            f.db->descendantFolderIDs(top->id), (QStringList {top->id, child->id, QStringLiteral("from-elsewhere")}));
        QVERIFY(f.db->reparentFolder(child->id, other->id));
        QCOMPARE(f.db->descendantFolderIDs(top->id), QStringList {top->id});
        QCOMPARE(f.db->descendantFolderIDs(other->id),
            (QStringList {other->id, child->id, QStringLiteral("from-elsewhere")}));
    }

    // A search of short prefixes hands a few matches to the page, walks more along the list order
    // and probes note by note from where the probes cost less (here from half the notes, on a
    // page of 4), the share taken on the newest rowids; every plan pages as the whole sorted list.
    void aShortPrefixTakesItsPlanByItsMatches_data()
    {
        QTest::addColumn<int>("matching"); // of 100 notes
        QTest::addColumn<QString>("where"); // "spread", "newest" or "oldest" rowids
        QTest::addColumn<int>("sampleNotes");
        QTest::addColumn<int>("plan"); // NotesDatabase::SearchPlan

        using Plan = NotesDatabase::SearchPlan;
        QTest::newRow("none") << 0 << "spread" << 200 << int(Plan::none);
        QTest::newRow("few") << 9 << "spread" << 200 << int(Plan::listed);
        QTest::newRow("enough to walk") << 10 << "spread" << 200 << int(Plan::walk);
        QTest::newRow("just under half") << 49 << "spread" << 200 << int(Plan::walk);
        QTest::newRow("half") << 50 << "spread" << 200 << int(Plan::probe);
        QTest::newRow("most") << 95 << "spread" << 200 << int(Plan::probe);
        QTest::newRow("sampled, dense among the newest") << 30 << "newest" << 40 << int(Plan::probe);
        QTest::newRow("sampled, none among the newest") << 30 << "oldest" << 40 << int(Plan::walk);
        QTest::newRow("sampled, none among the newest, few") << 8 << "oldest" << 40 << int(Plan::listed);
        QTest::newRow("sampled, spread") << 40 << "spread" << 40 << int(Plan::walk);
    }

    void aShortPrefixTakesItsPlanByItsMatches()
    {
        QFETCH(int, matching);
        QFETCH(QString, where);
        QFETCH(int, sampleNotes);
        QFETCH(int, plan);
        const QString matches = where == QLatin1String("newest") ? QStringLiteral("i > 100 - %1")
            : where == QLatin1String("oldest")                   ? QStringLiteral("i <= %1")
                                               : QStringLiteral("(i * %1) / 100 <> ((i - 1) * %1) / 100");
        NotesFixture f;
        {
            auto raw = f.raw();
            // Times repeat every 7 notes, so that pages end inside runs of equal times. Built by
            // concatenation: arg() would take printf's %05d for its own markers.
            QVERIFY(raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                            "100) INSERT INTO notes (id, folder_id, title, body, pinned, created_at, "
                                            "updated_at) SELECT printf('note-%05d', i), '")
                + QString::fromLatin1(NotesDatabase::kInboxID) + QStringLiteral("', 'note ' || i, CASE WHEN ")
                + matches.arg(matching)
                + QStringLiteral(" THEN 'copper' ELSE 'brass' END, i % 40 = 0, '2026-01-01T00:00:00Z', "
                                 "printf('2026-01-01T00:00:%02dZ', i % 7) FROM n;")));
        }
        f.reopen(); // rebuilds the full-text index the rows bypassed
        // Probes cost 6.25 match reads: on a page of 4 of 100 notes they win from 50 matches.
        f.db->setShortPrefixCrossing({10, 6.25, sampleNotes});
        const QString text = QStringLiteral("co");
        QCOMPARE(int(f.db->searchPlan(text, 4)), plan);
        NotesDatabase::ListFilter all;
        all.search = text;
        const QStringList sorted = f.ids(f.db->notes(all));
        QCOMPARE(sorted.size(), matching);
        Query query;
        query.searchText = text;
        query.pageSize = 4;
        QCOMPARE(pagedIDs(f, query, 3), sorted.mid(0, 12));
    }

    // A page's tags are read with its rows, a row for each tag: each note comes once with its own
    // tags in order, also when its id holds a quote, a backslash or a control character, and
    // shares no tag with a note it does not have.
    void aPageKeepsEachNotesTags_data()
    {
        QTest::addColumn<QString>("filter"); // "all", "tag" (the rare tag's sorted plan) or "search"

        QTest::newRow("all notes") << "all";
        QTest::newRow("a rare tag") << "tag";
        QTest::newRow("few matches of a search") << "search";
    }

    void aPageKeepsEachNotesTags()
    {
        QFETCH(QString, filter);
        NotesFixture f;
        const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
        const auto alpha = f.db->createTag(QStringLiteral("alpha"));
        const auto beta = f.db->createTag(QStringLiteral("beta"));
        const auto gamma = f.db->createTag(QStringLiteral("gamma"));
        QVERIFY(alpha && beta && gamma);
        {
            auto raw = f.raw();
            QVERIFY(raw.exec(QStringLiteral(
                "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) VALUES "
                "('plain', '%1', 'plain', 'body', '2026-01-01T00:00:00Z', '2026-01-01T00:00:03Z'), "
                "('quote\"and\\slash', '%1', 'odd', 'body', '2026-01-01T00:00:00Z', '2026-01-01T00:00:02Z'), "
                "('tab' || char(9) || 'id', '%1', 'tab', 'body', '2026-01-01T00:00:00Z', '2026-01-01T00:00:01Z'), "
                "('untagged', '%1', 'none', 'body', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"
                "INSERT INTO note_tag_links (note_id, tag_id) VALUES ('plain', '%2'), "
                "('quote\"and\\slash', '%4'), ('quote\"and\\slash', '%2'), ('quote\"and\\slash', '%3'), "
                "('tab' || char(9) || 'id', '%3');")
                                 .arg(inbox, alpha->id, beta->id, gamma->id)));
        }
        f.reopen(); // rebuilds the full-text index the rows bypassed
        Query query;
        query.pageSize = 10;
        if (filter == QLatin1String("tag"))
            query.tagID = alpha->id;
        if (filter == QLatin1String("search"))
            query.searchText = QStringLiteral("body");
        const QList<NoteItem> page = f.db->fetchNotesListSync(query).notes;
        QCOMPARE(page.size(), filter == QLatin1String("tag") ? 2 : 4);
        QStringList all = {alpha->id, beta->id, gamma->id};
        all.sort();
        for (const NoteItem &note : page) {
            // The note as stored, but for the blocks, which a list page does not read.
            NoteItem stored = f.db->note(note.id).value_or(NoteItem {});
            stored.blocksJSON = QString();
            stored.blocksRead = false;
            QCOMPARE(note, stored);
            if (note.title == QLatin1String("odd"))
                QCOMPARE(note.tagIDs, all);
            if (note.title == QLatin1String("none"))
                QVERIFY(note.tagIDs.isEmpty());
        }
        QCOMPARE(page.first().id, QStringLiteral("plain"));
        QCOMPARE(page.first().tagIDs, QStringList {alpha->id});
        // Notes with the same tags may share their lists: a caller changing one changes no note
        // read later.
        QList<NoteItem> changed = page;
        for (NoteItem &note : changed)
            note.tagIDs.append(QStringLiteral("changed"));
        QCOMPARE(f.db->fetchNotesListSync(query).notes, page);
    }

    // Folder and tag ids met again are handed out shared: many of them, ids that end alike and
    // ids shorter than the bytes that tell them apart, each row still gets its own.
    void aPageNamesEveryNotesFolderAndTagsAmongMany()
    {
        NotesFixture f;
        QHash<QString, std::pair<QString, QStringList>> expected;
        QStringList rows;
        QStringList links;
        for (int i = 0; i < 150; ++i) {
            const QString id = QStringLiteral("note-%1").arg(i, 3, 10, QLatin1Char('0'));
            // Every third note in a folder of its own, ending as all the others do; the rest in
            // one of five short ones.
            const QString folder
                = i % 3 == 0 ? QStringLiteral("%1-same-tail").arg(i) : QStringLiteral("f%1").arg(i % 5);
            QStringList tags = {QStringLiteral("t%1-same-tail").arg(i % 7), QStringLiteral("x%1").arg(i)};
            if (i % 4 == 0)
                tags.append(QStringLiteral("%1-same-tail").arg(i));
            tags.sort();
            expected.insert(id, {folder, tags});
            rows.append(QStringLiteral("('%1', '%2', 't', 'b', '2026-01-01T00:00:00Z', '2026-01-01T%3Z')")
                            .arg(id, folder, QTime(0, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss"))));
            for (const QString &tag : tags)
                links.append(QStringLiteral("('%1', '%2')").arg(id, tag));
        }
        {
            auto raw = f.raw();
            QVERIFY(raw.exec(
                QStringLiteral("INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) VALUES ")
                + rows.join(QLatin1Char(',')) + QStringLiteral("; INSERT INTO note_tag_links (note_id, tag_id) VALUES ")
                + links.join(QLatin1Char(',')) + QLatin1Char(';')));
        }
        Query query;
        query.pageSize = 40;
        qsizetype seen = 0;
        // Twice: the second time every id is met again.
        for (int pass = 0; pass < 2; ++pass) {
            query.after.reset();
            for (;;) {
                const auto result = f.db->fetchNotesListSync(query);
                for (const NoteItem &note : result.notes) {
                    QVERIFY2(expected.contains(note.id), qPrintable(note.id));
                    QCOMPARE(note.folderID, expected.value(note.id).first);
                    QCOMPARE(note.tagIDs, expected.value(note.id).second);
                    ++seen;
                }
                if (!result.hasMore || result.notes.isEmpty())
                    break;
                query.after = NotesDatabase::PageCursor::after(result.notes.back());
            }
        }
        QCOMPARE(seen, 300);
    }

    // A list page reads no note's blocks and says so; a save of such a note, its text edited or
    // emptied, keeps the stored blocks, and an image keeps an emptied note out of the trash.
    void aListedNoteKeepsItsStoredBlocksWhenSaved_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("readBack");

        QTest::newRow("body edited") << "edited" << false;
        QTest::newRow("body edited, read back") << "edited" << true;
        QTest::newRow("text emptied") << "" << false;
        QTest::newRow("text emptied, read back") << "" << true;
    }

    void aListedNoteKeepsItsStoredBlocksWhenSaved()
    {
        QFETCH(QString, body);
        QFETCH(bool, readBack);
        NotesFixture f;
        const QString id = f.note(QStringLiteral("pictured"), QStringLiteral("first words")).id;
        f.addImage(id, QStringLiteral("img-1"));
        f.note(QStringLiteral("plain"), QStringLiteral("words"));
        Query query;
        query.pageSize = 10;
        QList<NoteItem> page = f.db->fetchNotesListSync(query).notes;
        QCOMPARE(page.size(), 2);
        for (const NoteItem &note : page) {
            QVERIFY(!note.blocksRead);
            QVERIFY(note.blocksJSON.isEmpty());
        }
        NoteItem listed = *std::find_if(page.begin(), page.end(), [&](const NoteItem &note) { return note.id == id; });
        if (body.isEmpty())
            listed.title.clear();
        listed.body = body;
        if (readBack) {
            const NotesDatabase::SavedNote saved = f.db->updateNoteReadingBack(listed);
            QVERIFY(saved.saved && saved.note);
            QVERIFY(saved.note->blocksRead);
            QCOMPARE(
                NotesBlocksCodec::imageAttachmentIDs(saved.note->blocksJSON), QStringList {QStringLiteral("img-1")});
        } else {
            QVERIFY(f.db->updateNote(listed));
        }
        const std::optional<NoteItem> stored = f.db->note(id);
        QVERIFY(stored);
        QCOMPARE(stored->body, body);
        QVERIFY(stored->blocksRead);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(stored->blocksJSON), QStringList {QStringLiteral("img-1")});
        QVERIFY(f.db->recentlyDeletedNotes().isEmpty());
    }

    // Enough notes with the whole word settle the plan for a long prefix; the page still holds the
    // notes that have only a longer word starting with it.
    void aWholeWordCountKeepsTheLongerWords()
    {
        NotesFixture f;
        {
            auto raw = f.raw();
            QVERIFY(raw.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ")
                + QString::number(NotesDatabase::kDenseWalkMatches + 100)
                + QStringLiteral(") INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                                 "SELECT printf('note-%05d', i), '")
                + QString::fromLatin1(NotesDatabase::kInboxID)
                + QStringLiteral(
                    "', CASE WHEN i % 3 = 0 THEN 'commonplace ' ELSE 'common ' END || i, 'body', "
                    "'2026-01-01T00:00:00Z', printf('2026-01-01T%02d:%02d:00Z', i / 60, i % 60) FROM n;")));
        }
        f.reopen();
        Query query;
        query.pageSize = 70;
        query.searchText = QStringLiteral("common");
        NotesDatabase::ListFilter all;
        all.search = query.searchText;
        const QStringList expected = f.ids(f.db->notes(all)).mid(0, query.pageSize);
        QCOMPARE(f.ids(f.db->fetchNotesListSync(query).notes), expected);
        QCOMPARE(f.db->notes(all).size(), NotesDatabase::kDenseWalkMatches + 100);
        QVERIFY(expected.contains(QStringLiteral("note-00600")));
    }

    void searchBeforeTheIndexIsReadyMatchesByText()
    {
        NotesFixture f({}, NotesDatabase::OpenMode::startup);
        QVERIFY(!f.db->isFullTextReady());
        const QString hit = f.note(QStringLiteral("100% sure"), QStringLiteral("body")).id;
        f.note(QStringLiteral("1000 sure"));
        QCOMPARE(f.ids(f.db->notes(test::searchFor(QStringLiteral("0%")))), QStringList {hit});
        f.db->runOpenMaintenance();
        QVERIFY(f.db->isFullTextReady());
        QCOMPARE(f.db->notes(test::searchFor(QStringLiteral("sure"))).size(), 2);
    }

    // A note written between the start-up open and its maintenance is found by the words it has
    // now, not by those the index held before.
    void writesBeforeTheMaintenanceReachTheIndex_data()
    {
        QTest::addColumn<bool>("fromSync");
        QTest::newRow("an edit") << false;
        QTest::newRow("a note from the sync") << true;
    }
    void writesBeforeTheMaintenanceReachTheIndex()
    {
        QFETCH(bool, fromSync);
        NotesFixture f;
        NoteItem note = f.note(QStringLiteral("Dentist"), QStringLiteral("call on Monday"));
        f.reopen({}, NotesDatabase::OpenMode::startup);
        QVERIFY(!f.db->isFullTextReady());
        if (fromSync) {
            NotesSyncPayload::Note synced = *f.db->syncNotePayload(note.id);
            synced.body = QStringLiteral("ask about the crown");
            synced.blocks_json = QStringLiteral("[]");
            QVERIFY(f.db->applySyncNote(synced));
        } else {
            note.body = QStringLiteral("ask about the crown");
            QVERIFY(f.db->updateNote(note));
        }
        f.db->runOpenMaintenance();
        QVERIFY(f.db->isFullTextReady());
        QCOMPARE(f.ids(f.db->notes(test::searchFor(QStringLiteral("crown")))), QStringList {note.id});
        QVERIFY(f.db->notes(test::searchFor(QStringLiteral("Monday"))).isEmpty());
    }

    void serverSearchReplacesTheLocalMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withIDs");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("one character is searched here") << "a" << true << QStringList {QStringLiteral("alpha")};
        QTest::newRow("two characters go by the ids") << "zz" << true << QStringList {QStringLiteral("beta")};
        QTest::newRow("no ids, local search") << "be" << false << QStringList {QStringLiteral("beta")};
    }

    void serverSearchReplacesTheLocalMatch()
    {
        QFETCH(QString, text);
        QFETCH(bool, withIDs);
        QFETCH(QStringList, found);
        NotesFixture f;
        f.note(QStringLiteral("alpha"));
        const QString beta = f.note(QStringLiteral("beta")).id;
        Query query;
        query.searchText = text;
        if (withIDs)
            query.serverSearchIDs = QSet<QString> {beta};
        QCOMPARE(f.sortedTitles(f.db->fetchNotesListSync(query).notes), found);
        query.serverSearchIDs = QSet<QString> {};
        query.searchText = QStringLiteral("beta");
        QVERIFY(f.db->fetchNotesListSync(query).notes.isEmpty());
    }

    // The server's hits are matched in the query itself: hits far below the newest page still
    // show, a page at a time, each once, and an id with SQL in it is only a value.
    void serverSearchIDsPageThroughEveryHit()
    {
        NotesFixture f;
        QStringList created;
        for (int i = 0; i < 130; ++i)
            created.append(f.note(QStringLiteral("n%1").arg(i)).id);
        // The 105 oldest notes are the hits; none of them is among the 25 newest.
        QSet<QString> hits(created.begin(), created.begin() + 105);
        hits.insert(QStringLiteral("x') OR 1=1; --"));
        Query query;
        query.searchText = QStringLiteral("  server  ");
        query.serverSearchIDs = hits;
        query.pageSize = 100;
        const auto first = f.db->fetchNotesListSync(query);
        QCOMPARE(first.notes.size(), 100);
        QVERIFY(first.hasMore);
        query.after = NotesDatabase::PageCursor::after(first.notes.last());
        const auto second = f.db->fetchNotesListSync(query);
        QCOMPARE(second.notes.size(), 5);
        QVERIFY(!second.hasMore);
        const QStringList paged = f.ids(first.notes) + f.ids(second.notes);
        QStringList expected(created.begin(), created.begin() + 105);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(paged, expected);
        // The trash lists only its own hits.
        f.db->deleteNote(created[0]);
        f.db->deleteNote(created[129]);
        query.after.reset();
        query.smartCollection = NotesSmartCollection::recentlyDeleted;
        QCOMPARE(f.ids(f.db->fetchNotesListSync(query).notes), QStringList {created[0]});
    }

    void smartCollections_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("pinned") << "pinned"
                                << "" << QStringList {QStringLiteral("pinned")};
        QTest::newRow("pinned, searched") << "pinned"
                                          << "nothing" << QStringList {};
        QTest::newRow("open tasks") << "openTasks"
                                    << "" << QStringList {QStringLiteral("open task")};
        QTest::newRow("today") << "voiceToday"
                               << ""
                               << QStringList {QStringLiteral("pinned"), QStringLiteral("offset today"),
                                      QStringLiteral("open task"), QStringLiteral("done task"),
                                      QStringLiteral("blank task"), QStringLiteral("at midnight")};
        QTest::newRow("trash ignores the search") << "recentlyDeleted"
                                                  << "zzz" << QStringList {QStringLiteral("trashed")};
    }

    void smartCollections()
    {
        QFETCH(QString, collection);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        NotesFixture f;
        const auto withChecklist = [&](const char *title, bool checked, const QString &text) {
            NoteItem note = f.note(QString::fromUtf8(title));
            note.checklist = {{QStringLiteral("c1"), text, checked, std::nullopt}};
            QVERIFY(f.db->updateNote(note));
        };
        const QString yesterday
            = NotesDatabase::timestampText(QDate::currentDate().addDays(-1).startOfDay().addSecs(60));
        f.setColumn(f.note(QStringLiteral("yesterday")).id, QStringLiteral("created_at"), yesterday);
        // Today's first second in local time, and the second before it.
        const QDateTime midnight = QDate::currentDate().startOfDay();
        f.setColumn(f.note(QStringLiteral("at midnight")).id, QStringLiteral("created_at"),
            NotesDatabase::timestampText(midnight));
        f.setColumn(f.note(QStringLiteral("just before midnight")).id, QStringLiteral("created_at"),
            NotesDatabase::timestampText(midnight.addSecs(-1)));
        // Today in local time, written with an offset and a fraction.
        const QDateTime noon = QDate::currentDate().startOfDay().addSecs(12 * 3600);
        f.setColumn(f.note(QStringLiteral("offset today")).id, QStringLiteral("created_at"),
            noon.toOffsetFromUtc(3600).toString(Qt::ISODateWithMs));
        withChecklist("blank task", false, QStringLiteral("\t\u00a0"));
        withChecklist("done task", true, QStringLiteral("done"));
        withChecklist("open task", false, QStringLiteral("to do"));
        NoteItem pinned = f.note(QStringLiteral("pinned"));
        pinned.pinned = true;
        QVERIFY(f.db->updateNote(pinned));
        QVERIFY(f.db->deleteNote(f.note(QStringLiteral("trashed")).id));

        Query query;
        query.smartCollection = fromRaw<NotesSmartCollection>(collection);
        QVERIFY(query.smartCollection);
        query.searchText = search;
        query.folderID = QStringLiteral("ignored");
        const auto result = test::runTask(f.db->fetchNotesList(query));
        found.sort();
        QCOMPARE(f.sortedTitles(result.notes), found);
        QVERIFY(!result.hasMore);
    }

    // The open tasks page by page: only notes with an unchecked line of text, every page full
    // while more are left, each note once, whatever lies between them. A checklist of another
    // form counts only with a line whose "checked" is false.
    void openTasksPageThroughTheRuleAndTheStoredForms()
    {
        NotesFixture f;
        QStringList expected;
        int minute = 0;
        bool saved = true;
        const auto add = [&](const QString &title, const NoteChecklist &checklist, const QString &stored = {}) {
            NoteItem note = f.note(title);
            note.checklist = checklist;
            if (!checklist.isEmpty())
                saved = f.db->updateNote(note) && saved;
            if (!stored.isEmpty())
                f.setColumn(note.id, QStringLiteral("checklist_json"), stored);
            f.setColumn(note.id, QStringLiteral("updated_at"),
                NotesDatabase::timestampText(
                    QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60 * ++minute)));
            return note.id;
        };
        const auto line = [](const QString &text, bool checked) {
            return NoteChecklistItem {QStringLiteral("c1"), text, checked, std::nullopt};
        };
        for (int i = 0; i < 9; ++i) {
            expected.prepend(add(QStringLiteral("open %1").arg(i),
                {line(QStringLiteral("done"), true), line(QStringLiteral("to do"), false)}));
            add(QStringLiteral("done %1").arg(i), {line(QStringLiteral("done"), true)});
            add(QStringLiteral("blank %1").arg(i), {line(QStringLiteral("\t\u00a0"), false)});
            add(QStringLiteral("none %1").arg(i), {});
        }
        expected.prepend(add(QStringLiteral("another device's line"), {},
            QStringLiteral("[{\"text\":\"from elsewhere\",\"checked\":false}]")));
        for (const char *stored : {"[{\"id\":\"c1\",\"text\":\"no flag\"}]",
                 "[{\"id\":\"c1\",\"text\":\"a number\",\"checked\":0}]", "[{\"id\":\"c1\"", "{}"})
            add(QString::fromUtf8(stored), {}, QString::fromUtf8(stored));
        expected.prepend(add(QStringLiteral("newest open"), {line(QStringLiteral("to do"), false)}));
        QVERIFY(saved);

        Query query;
        query.smartCollection = NotesSmartCollection::openTasks;
        query.pageSize = 4;
        QStringList paged;
        for (int page = 0; page < 10; ++page) {
            const auto result = f.db->fetchNotesListSync(query);
            paged += f.ids(result.notes);
            if (!result.hasMore)
                break;
            QCOMPARE(result.notes.size(), 4);
            query.after = NotesDatabase::PageCursor::after(result.notes.back());
        }
        QCOMPARE(paged, expected);
        // The whole collection at once reads the same notes.
        query.after.reset();
        query.pageSize = 1000;
        QCOMPARE(f.ids(f.db->fetchNotesListSync(query).notes), expected);
    }

    // A folder for a tag lists the tags nested under it, and one for a nested tag its ancestors.
    void tagSmartFolderMatchesNestedSlugs_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("tag and its children")
            << "work" << QStringList {QStringLiteral("work"), QStringLiteral("work/q1")};
        QTest::newRow("case and blanks ignored")
            << "  WORK/Q1 " << QStringList {QStringLiteral("work"), QStringLiteral("work/q1")};
        QTest::newRow("prefix that is no segment") << "wor" << QStringList {};
        QTest::newRow("blank") << " " << QStringList {};
    }

    void tagSmartFolderMatchesNestedSlugs()
    {
        QFETCH(QString, slug);
        QFETCH(QStringList, found);
        NotesFixture f;
        for (const char *tagText : {"work", "work/q1", "workshop"}) {
            const auto tag = f.db->createTag(QString::fromUtf8(tagText));
            f.note(QString::fromUtf8(tagText), {}, kInboxFolder, {tag->id});
        }
        Query query;
        query.tagSmartFolderSlug = slug;
        QCOMPARE(f.sortedTitles(f.db->fetchNotesListSync(query).notes), found);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesList)
#include "tst_noteslist.moc"
