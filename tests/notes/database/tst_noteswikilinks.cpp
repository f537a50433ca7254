#include <QtTest>

#include "notes/database/NotesKnowledgeIndex.h"
#include "notes/NotesTestSupport.h"
#include "support/TestMain.h"

using murmela::NoteItem;
using murmela::NotesDatabase;
using murmela::NotesKnowledgeIndex;
using Link = murmela::NotesKnowledgeIndex::Link;
using Links = QList<murmela::NotesKnowledgeIndex::Link>;

namespace {

Link byTitle(const QString &title)
{
    return Link {std::nullopt, title};
}

Link byID(const QString &id)
{
    return Link {id, std::nullopt};
}

NotesDatabase::Hooks wikiHooks(qint64 version = NotesDatabase::kWikiIndexVersion)
{
    NotesDatabase::Hooks hooks = NotesDatabase::withWikiLinks();
    hooks.wikiIndexVersion = version;
    return hooks;
}

QSet<QString> asSet(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

class TestNotesWikiLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksOfABody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<Links>("links");
        QTest::newRow("none") << QStringLiteral("plain [text] [[]]") << Links {};
        QTest::newRow("titles trimmed, blank dropped")
            << QStringLiteral("[[ Groceries ]] then [[   ]] then [[Work plan]]")
            << Links {byTitle(QStringLiteral("Groceries")), byTitle(QStringLiteral("Work plan"))};
        QTest::newRow("no line break inside") << QStringLiteral("[[two\nlines]]") << Links {};
        QTest::newRow("titles before ids, each in text order")
            << QStringLiteral("murmela://notes/0190-b see [[B]] murmela://notes/0190-a, [[A]]")
            << Links {byTitle(QStringLiteral("B")), byTitle(QStringLiteral("A")), byID(QStringLiteral("0190-b")),
                   byID(QStringLiteral("0190-a"))};
        QTest::newRow("id ends at the first other character")
            << QStringLiteral("(murmela://notes/ab-12_x)") << Links {byID(QStringLiteral("ab-12"))};
        QTest::newRow("same title with and without spaces") << QStringLiteral(
            "[[ Plan ]] [[Plan]]") << Links {byTitle(QStringLiteral("Plan")), byTitle(QStringLiteral("Plan"))};
        QTest::newRow("four brackets, nothing between") << QStringLiteral("[[]]]]") << Links {};
        QTest::newRow("three opening brackets")
            << QStringLiteral("[[[Plan]]") << Links {byTitle(QStringLiteral("[Plan"))};
        QTest::newRow("closing bracket inside") << QStringLiteral("[[a]b]]") << Links {};
        QTest::newRow("address ends before a full stop")
            << QStringLiteral("See murmela://notes/0190-a.") << Links {byID(QStringLiteral("0190-a"))};
        QTest::newRow("upper-case scheme, empty id")
            << QStringLiteral("MURMELA://NOTES/0190 murmela://notes/ and murmela://notes/?x") << Links {};
        QTest::newRow("address inside a wiki link")
            << QStringLiteral("[[murmela://notes/0190-a]]")
            << Links {byTitle(QStringLiteral("murmela://notes/0190-a")), byID(QStringLiteral("0190-a"))};
    }

    void linksOfABody()
    {
        QFETCH(QString, body);
        QFETCH(Links, links);
        QCOMPARE(NotesKnowledgeIndex::links(body), links);
    }

    void titleKeys_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("trimmed and lower-cased")
            << QStringLiteral("  Groceries List\n") << QStringLiteral("title:groceries list");
        QTest::newRow("punctuation and diacritics kept")
            << QStringLiteral("Café, Ärger!") << QStringLiteral("title:café, ärger!");
        QTest::newRow("blank") << QStringLiteral(" \n\t ") << QString();
    }

    void titleKeys()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(NotesDatabase::wikiTitleRefKey(title), key);
    }

    // Repeated targets collapse into one row each; a blank title stores nothing.
    void aSavedBodyStoresOneRowPerTarget()
    {
        murmela::test::NotesFixture fixture(wikiHooks());
        const NoteItem source = fixture.note(QStringLiteral("Source"),
            QStringLiteral("[[ Groceries ]], [[groceries]], [[  ]], murmela://notes/abc murmela://notes/abc"));
        QCOMPARE(
            fixture.raw().rows(QStringLiteral("SELECT source_note_id, ref_key FROM note_wiki_refs ORDER BY ref_key")),
            (QStringList {source.id + QStringLiteral("|abc"), source.id + QStringLiteral("|title:groceries")}));

        // An edit that keeps the links leaves their rows as they are (rows written again would
        // take new rowids, after the other note's); one that changes them writes them again.
        fixture.note(QStringLiteral("Other"), QStringLiteral("[[Elsewhere]]"));
        const auto rows = [&] {
            return fixture.raw().rows(
                QStringLiteral("SELECT rowid, ref_key FROM note_wiki_refs WHERE source_note_id = '%1' ORDER BY ref_key")
                    .arg(source.id));
        };
        const QStringList before = rows();
        NoteItem edited = *fixture.db->note(source.id);
        edited.body = QStringLiteral("murmela://notes/abc, then [[Groceries]] and more words");
        QVERIFY(fixture.db->updateNote(edited));
        QCOMPARE(rows(), before);
        edited.body += QStringLiteral(" [[Errands]]");
        QVERIFY(fixture.db->updateNote(edited));
        QCOMPARE(rows().size(), 3);
        QVERIFY(rows().last().endsWith(QStringLiteral("|title:groceries")));
    }

    // Backlinks follow every save of the source and the target's current title.
    void backlinksFollowSavesAndRenames()
    {
        murmela::test::NotesFixture fixture(wikiHooks());
        NoteItem target = fixture.note(QStringLiteral("Groceries"), QStringLiteral("links itself: [[Groceries]]"));
        target.body += QStringLiteral(" murmela://notes/") + target.id;
        QVERIFY(fixture.db->updateNote(target));
        NoteItem byTitleSource = fixture.note(QStringLiteral("A"), QStringLiteral("see [[groceries]]"));
        const NoteItem bothWays
            = fixture.note(QStringLiteral("B"), QStringLiteral("[[GROCERIES]] and murmela://notes/") + target.id);
        fixture.note(QStringLiteral("C"), QStringLiteral("[[Other]]"));
        QCOMPARE(asSet(fixture.db->backlinkNoteIDs(target)), (QSet {byTitleSource.id, bothWays.id}));
        QCOMPARE(fixture.db->backlinkNoteIDs(target).size(), 2);

        // An edit that drops the link drops the backlink.
        byTitleSource.body = QStringLiteral("no link now");
        QVERIFY(fixture.db->updateNote(byTitleSource));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {bothWays.id});
        byTitleSource.body = QStringLiteral("[[Groceries]] again");
        QVERIFY(fixture.db->updateNote(byTitleSource));

        // Renamed, the target keeps only the links by its id; a note that takes the old title
        // takes the title links, the renamed note's own among them.
        target.title = QStringLiteral("Shopping");
        QVERIFY(fixture.db->updateNote(target));
        QCOMPARE(fixture.db->backlinkNoteIDs(*fixture.db->note(target.id)), QStringList {bothWays.id});
        const NoteItem newcomer = fixture.note(QStringLiteral("groceries"));
        QCOMPARE(asSet(fixture.db->backlinkNoteIDs(newcomer)), (QSet {byTitleSource.id, bothWays.id, target.id}));

        // A target with a blank title is found through its id only.
        target.title = QStringLiteral("  ");
        QVERIFY(fixture.db->updateNote(target));
        QCOMPARE(fixture.db->backlinkNoteIDs(*fixture.db->note(target.id)), QStringList {bothWays.id});
    }

    // The trash takes a source's links; restoring the note brings them back at once.
    void trashedSourceLeavesAndComesBackWhenRestored()
    {
        murmela::test::NotesFixture fixture(wikiHooks());
        const NoteItem target = fixture.note(QStringLiteral("Plan"));
        const NoteItem source = fixture.note(QStringLiteral("S"), QStringLiteral("[[Plan]]"));
        QVERIFY(fixture.db->deleteNote(source.id));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {});
        QVERIFY(fixture.db->restoreNote(source.id));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {source.id});
    }

    // The index is rebuilt from the live notes at an open whose version differs from the stamp,
    // and left alone while the stamp is current.
    void rebuildAtANewIndexVersion()
    {
        murmela::test::NotesFixture fixture(wikiHooks(1));
        const NoteItem target = fixture.note(QStringLiteral("Plan"));
        const NoteItem live = fixture.note(QStringLiteral("Live"), QStringLiteral("[[plan]]"));
        const NoteItem trashed = fixture.note(QStringLiteral("Gone"), QStringLiteral("[[Plan]]"));
        QVERIFY(fixture.db->deleteNote(trashed.id));
        // Rows left behind by an older index, and the live note's rows lost.
        QVERIFY(fixture.raw().exec("DELETE FROM note_wiki_refs;"));
        QVERIFY(fixture.raw().exec(
            QStringLiteral("INSERT INTO note_wiki_refs VALUES ('%1', 'title:plan');").arg(trashed.id)));

        fixture.reopen(wikiHooks(1));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {trashed.id});

        fixture.reopen(wikiHooks(2));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {live.id});
    }

    // A start open with the references out of date builds them a step of notes at a time on the
    // build's thread: the gate is free between steps, and the backlinks are whole at its end.
    void aStaleLinkIndexIsRebuiltWithTheGateFree()
    {
        murmela::test::NotesFixture fixture(wikiHooks(1));
        const NoteItem target = fixture.note(QStringLiteral("Plan"));
        QStringList linking;
        for (int i = 0; i < 30; ++i)
            linking.append(fixture.note(QStringLiteral("Note %1").arg(i), QStringLiteral("[[Plan]]")).id);

        fixture.reopen(wikiHooks(2), NotesDatabase::OpenMode::startup);
        murmela::test::HeldBuild held(*fixture.db);
        fixture.db->runOpenMaintenance();
        QVERIFY(!murmela::NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
        held.paused.wait();
        // Held after its first step: a call on the gate answers, from the notes built so far.
        QCOMPARE(fixture.db->backlinkNoteIDs(target).size(), 9);

        held.resume();
        QCOMPARE(asSet(fixture.db->backlinkNoteIDs(target)), asSet(linking));
        QVERIFY(murmela::NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
    }

    // An import writes the full-text and wiki rows of what it lands, also before the open's
    // maintenance ran: nothing is left for the next open to rebuild.
    void anImportLeavesTheIndexesCompleteForTheNextOpen()
    {
        murmela::test::NotesFixture fixture(wikiHooks(), NotesDatabase::OpenMode::startup);
        const auto target = murmela::test::cloudConflict(QStringLiteral("0190-target"), QStringLiteral("Plan"));
        const auto source = murmela::test::cloudConflict(
            QStringLiteral("0190-source"), QStringLiteral("Source"), QStringLiteral("see [[plan]] about kumquats"));
        murmela::NotesSyncPayload payload;
        payload.notes = {target, source};
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        QVERIFY(murmela::NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
        const auto stored = fixture.db->note(target.id);
        QVERIFY(stored);
        QCOMPARE(fixture.db->backlinkNoteIDs(*stored), QStringList {source.id});
        QCOMPARE(fixture.ids(fixture.db->notes(murmela::test::searchFor(QStringLiteral("kumquats")))),
            QStringList {source.id});

        fixture.reopen(wikiHooks(), NotesDatabase::OpenMode::startup);
        QVERIFY(murmela::NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
        // A second import of changed text keeps them in step.
        payload.notes[1].body = QStringLiteral("no link, only quinces");
        payload.notes[1].updated_at = QStringLiteral("2026-01-03T00:00:00Z");
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        QVERIFY(murmela::NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
        QCOMPARE(fixture.db->backlinkNoteIDs(*stored), QStringList {});
        QCOMPARE(fixture.ids(fixture.db->notes(murmela::test::searchFor(QStringLiteral("quinces")))),
            QStringList {source.id});
        QVERIFY(fixture.db->notes(murmela::test::searchFor(QStringLiteral("kumquats"))).isEmpty());
    }

    // Titles are compared as bound text: no SQL, no LIKE wildcard reaches the statement.
    void titleWithSqlAndLikeMetacharacters()
    {
        murmela::test::NotesFixture fixture(wikiHooks());
        const QString title = QStringLiteral("100% _off_ 'q' \"x\" \\ ; DROP TABLE notes; --");
        const NoteItem target = fixture.note(title);
        // What `%` and `_` would match as LIKE wildcards.
        const NoteItem lookalike = fixture.note(QStringLiteral("100%! XoffY 'q' \"x\" \\ ; DROP TABLE notes; --"));
        const NoteItem source = fixture.note(QStringLiteral("S"), QStringLiteral("[[") + title + QStringLiteral("]]"));
        QCOMPARE(fixture.db->backlinkNoteIDs(target), QStringList {source.id});
        QCOMPARE(fixture.db->backlinkNoteIDs(lookalike), QStringList {});
        QCOMPARE(fixture.raw().scalar("SELECT count(*) FROM notes"), qint64(3));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesWikiLinks)
#include "tst_noteswikilinks.moc"
