/*
 * Runs a NotesStore against a fixture database and checks what it lists, selects and reports while
 * its reads and server searches end at moments the test picks. A case builds a NotesStoreRig,
 * writes notes through the rig's database, calls the store and then waits in settle(), because a
 * list read ends later than the call that started it. A server search needs two more steps:
 * releaseDelay() ends the wait begun by scheduleServerSearch(), and answer() delivers the reply to
 * the search with that index. QueueHold keeps reads back so that two can overlap.
 */
#include <QtTest>

#include "notes/store/NotesStore.h"
#include "support/QueueHold.h"
#include "support/TestMain.h"
#include "notes/NotesStoreRig.h"

using namespace murmela;
using test::NotesStoreRig;
using Result = NotesSearchClient::Result;
using SearchError = NotesSearchClient::SearchError;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
// The searches sent with this address and token are collected in rig.searches and answered by the
// test itself.
const QString kBase = QStringLiteral("https://api.example");
const QString kStoreToken = QStringLiteral("tok");

// Drops order and duplicates. Comparing its size with that of the list reveals an id shown twice:
// a, b, b is a list of 3 but a set of 2.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

// Has no members: each case owns its rig, so cases do not see each other's notes.
class TestNotesStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt runs this after every case and data row. The pending note id is static and outlives the
    // rig, so an id left behind would be picked up by the first reload of the next case's store.
    void cleanup() { NotesNavigation::setPendingNoteID(std::nullopt); }

    // Neither reload() nor settle() is called: these are the values the store has from its
    // construction.
    void newStoreStartsEmptyOnTheInbox()
    {
        NotesStoreRig rig;
        const NotesStore &store = *rig.store;
        QVERIFY(store.notes().isEmpty() && store.folders().isEmpty() && store.tags().isEmpty());
        // Written out instead of using kInbox. With the constant on both sides, a changed inbox id
        // would still compare equal.
        QCOMPARE(store.selectedFolderID(), QStringLiteral("01900000-0000-7000-8000-000000000001"));
        QCOMPARE(store.listMode(), NotesListMode::list);
        QVERIFY(!store.notesHasMore() && !store.selectedNoteID() && !store.serverSearchIDs());
        QVERIFY(!store.viewingTeamNotes() && !store.teamNotesLoading());
        // The raw names work in both directions, and an unknown one such as "grid" gives no mode
        // at all rather than a default.
        QCOMPARE(toRaw(NotesListMode::gallery), QStringLiteral("gallery"));
        QCOMPARE(fromRaw<NotesListMode>(u"journal"), std::optional(NotesListMode::journal));
        QVERIFY(!fromRaw<NotesListMode>(u"grid"));
    }

    // The archived note shows that the first list is limited to the selected folder: two notes are
    // stored, one is listed.
    void reloadLoadsFoldersTagsAndTheInbox()
    {
        NotesStoreRig rig;
        const auto tag = rig.f.db->createTag(QStringLiteral("home"));
        rig.f.note(QStringLiteral("in inbox"));
        rig.f.note(QStringLiteral("archived"), {}, QString::fromLatin1(NotesDatabase::kArchiveID));
        rig.store->reload();
        rig.settle();
        QVERIFY(!rig.store->folders().isEmpty());
        QCOMPARE(rig.store->tags().size(), 1);
        QCOMPARE(rig.store->tags().first().id, tag->id);
        QCOMPARE(rig.titles(), QStringList {QStringLiteral("in inbox")});
        QVERIFY(!rig.store->notesHasMore());
    }

    // Each row names one selection call and the state it must leave. Exactly one of the four
    // columns from folderIsOther to smartFolderSet is true per row, because a new selection
    // replaces the other kinds.
    void selectionOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("folderIsOther");
        QTest::addColumn<bool>("tagSet");
        QTest::addColumn<bool>("collectionSet");
        QTest::addColumn<bool>("smartFolderSet");
        QTest::addColumn<bool>("noteKept");

        QTest::newRow("folder") << "folder" << true << false << false << false << false;
        QTest::newRow("smart collection") << "collection" << false << false << true << false << false;
        QTest::newRow("tag smart folder") << "smartFolder" << false << false << false << true << false;
        QTest::newRow("tag keeps the note") << "tag" << false << true << false << false << true;
    }

    // Puts the store into the team view with a selected note and a search text first, so that the
    // one call under test has something to reset and something to keep.
    void selectionOperations()
    {
        QFETCH(QString, operation);
        QFETCH(bool, folderIsOther);
        QFETCH(bool, tagSet);
        QFETCH(bool, collectionSet);
        QFETCH(bool, smartFolderSet);
        QFETCH(bool, noteKept);
        NotesStoreRig rig;
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        const auto tag = rig.f.db->createTag(QStringLiteral("t"));
        const NoteItem note = rig.f.note(QStringLiteral("untagged"));
        const NotesTagSmartFolder smartFolder {QUuid::createUuid(), QStringLiteral("T"), QStringLiteral("t")};
        // Has to be listed before it is selected: a smart folder missing from this list no longer
        // filters at the next refresh, as tagSmartFolderMatchesNestedSlugs() shows.
        rig.smartFolders = {smartFolder};
        rig.store->reload();
        rig.settle();
        // Without this step the later check that the team view was left would hold even if the
        // call did nothing about it.
        rig.store->selectTeamNotes();
        rig.settle();
        QVERIFY(rig.store->viewingTeamNotes());
        // Set only after the reads above have ended, so what happens to the selection later comes
        // from the operation under test.
        rig.store->setSelectedNoteID(note.id);
        rig.store->setSearchText(QStringLiteral("kept"));

        if (operation == u"folder")
            rig.store->selectFolder(other->id);
        else if (operation == u"collection")
            rig.store->selectSmartCollection(NotesSmartCollection::pinned);
        else if (operation == u"smartFolder")
            rig.store->selectTagSmartFolder(smartFolder);
        else
            rig.store->selectTag(tag->id);
        rig.settle();

        const NotesStore &store = *rig.store;
        QVERIFY(!store.viewingTeamNotes());
        QCOMPARE(store.selectedFolderID(), folderIsOther ? other->id : kInbox);
        QCOMPARE(store.selectedTagID().has_value(), tagSet);
        QCOMPARE(store.selectedSmartCollection().has_value(), collectionSet);
        QCOMPARE(store.selectedTagSmartFolderID().has_value(), smartFolderSet);
        // The tag's list lacks the note, which still exists and so stays selected.
        QCOMPARE(store.selectedNoteID(), noteKept ? std::optional(note.id) : std::nullopt);
        QCOMPARE(store.searchText(), QStringLiteral("kept"));
        // An empty list beside a selected note: the selection hangs on the note's existence, not
        // on its being listed.
        if (noteKept)
            QVERIFY(store.notes().isEmpty());
    }

    // Two selections in a row: only the second one's list is ever shown.
    void newerListReadSupersedesTheOlder()
    {
        NotesStoreRig rig;
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        rig.f.note(QStringLiteral("in inbox"));
        rig.f.note(QStringLiteral("in other"), {}, other->id);
        // Holds back the reads of both selections, so the second is asked for before the first
        // could have come back.
        murmela::test::QueueHold hold;
        rig.store->selectFolder(other->id);
        rig.store->selectFolder(kInbox);
        hold.release();
        rig.settle();
        // Each entry of rig.published is one shown list. A single entry proves that the titles of
        // the other folder did not appear even for a moment.
        QCOMPARE(rig.published, (QList<QStringList> {{QStringLiteral("in inbox")}}));
    }

    // The selected note lies in the archive, so it is missing from the inbox list before and
    // after. What changes is that it no longer exists, and then the selection moves to the first
    // listed note.
    void selectionRepairAfterTheSelectedNoteWasTrashed()
    {
        NotesStoreRig rig;
        const NoteItem older = rig.f.note(QStringLiteral("older"));
        const NoteItem gone = rig.f.note(QStringLiteral("gone"), {}, QString::fromLatin1(NotesDatabase::kArchiveID));
        rig.store->reload();
        rig.settle();
        rig.store->setSelectedNoteID(gone.id);
        // Goes straight to the database, behind the store's back, so only refreshNotes() can find
        // out that the note is gone.
        QVERIFY(rig.f.db->deleteNote(gone.id));
        rig.store->refreshNotes();
        rig.settle();
        QCOMPARE(rig.store->selectedNoteID(), std::optional(older.id));
    }

    // Keyset paging: notes written between two pages are neither lost nor shown twice.
    void pagingWithAChangingList()
    {
        // 137 notes make one full page of 100 and a rest of 37. Paging by offset would fail here:
        // after five inserts at the top, position 100 is five notes higher than before, and five
        // notes would come twice.
        NotesStoreRig rig;
        QStringList created;
        for (int i = 0; i < 137; ++i)
            created.append(rig.f.note(QStringLiteral("n%1").arg(i)).id);
        rig.store->reload();
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 100);
        QVERIFY(rig.store->notesHasMore());
        // Newer notes arrive above the cursor; the next page goes on below it.
        for (int i = 0; i < 5; ++i)
            rig.f.note(QStringLiteral("late%1").arg(i));
        rig.store->loadMoreNotes();
        rig.settle();
        // 137 and not 142: loading more goes on below the last listed note and does not fetch the
        // five late ones above the first.
        QCOMPARE(rig.store->notes().size(), 137);
        QVERIFY(!rig.store->notesHasMore());
        QCOMPARE(setOf(rig.ids()), setOf(created));
        // Equal sets alone would not show a note listed twice, so the list is also measured
        // against its own set.
        QCOMPARE(rig.ids().size(), setOf(rig.ids()).size());
        // Asking again at the end of the list must change nothing.
        rig.store->loadMoreNotes();
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 137);
    }

    // The next page is read off the main thread: the list stays as it is until the page comes, and
    // a list read again meanwhile (a search typed, another folder) drops the page, which belongs
    // to the list it replaced.
    void aPageOnItsWay_data()
    {
        // The column "listed" is the number of notes shown at the end, and "published" is the
        // number of lists shown once the hold is released.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("published");
        // 125 plain notes and 5 matches are 130 in the inbox: a page of 100, then the last 30. The
        // search lists only the 5 matches, and the other folder is empty.
        QTest::newRow("nothing") << "nothing" << 130 << 1;
        QTest::newRow("searched") << "search" << 5 << 1;
        QTest::newRow("another folder") << "folder" << 0 << 1;
    }

    void aPageOnItsWay()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, listed);
        QFETCH(int, published);
        NotesStoreRig rig;
        for (int i = 0; i < 125; ++i)
            rig.f.note(QStringLiteral("n%1").arg(i));
        for (int i = 0; i < 5; ++i)
            rig.f.note(QStringLiteral("match %1").arg(i));
        const NoteFolder other = *rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        rig.store->reload();
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 100);
        // Forgets the list shown by the reload above, which would otherwise count as one more.
        rig.published.clear();

        // Keeps the page from arriving before the search or folder change below has been asked
        // for.
        murmela::test::QueueHold hold;
        rig.store->loadMoreNotes();
        // True as soon as the call returns, while the read itself is still held and the list still
        // has its first 100 notes.
        QVERIFY(rig.store->loadingMoreNotes());
        QCOMPARE(rig.store->notes().size(), 100);
        if (meanwhile == u"search") {
            rig.store->setSearchText(QStringLiteral("match"));
            // The new text is followed by a refresh, and it is this newer list read that makes the
            // waiting page out of date.
            rig.store->refreshNotes();
        } else if (meanwhile == u"folder") {
            rig.store->selectFolder(other.id);
        }
        hold.release();
        rig.settle();
        // A page that is dropped must end the loading state just like one that is shown.
        QVERIFY(!rig.store->loadingMoreNotes());
        QCOMPARE(rig.store->notes().size(), listed);
        QCOMPARE(rig.ids().size(), setOf(rig.ids()).size());
        // One list shown after the hold: the page, or the list read again, never both.
        QCOMPARE(rig.published.size(), published);
        // The count alone would also be met by five plain notes, so the titles are checked as
        // well.
        if (meanwhile == u"search") {
            const QStringList titles = rig.titles();
            QVERIFY(std::all_of(
                titles.begin(), titles.end(), [](const QString &title) { return title.startsWith(u"match"); }));
        }
    }

    // Every list the first read cut at a page goes on from its last note: a text search, a smart
    // collection and a tag as well as a folder.
    void loadMorePagesEveryPagedList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("text search") << "search";
        QTest::newRow("pinned collection") << "pinned";
        QTest::newRow("tag") << "tag";
    }

    void loadMorePagesEveryPagedList()
    {
        QFETCH(QString, list);
        NotesStoreRig rig;
        const auto tag = rig.f.db->createTag(QStringLiteral("t"));
        // Each of the 104 notes fits all three lists: its title matches, it is pinned and it has
        // the tag. Every row therefore expects a page of 100 and then 4 more.
        for (int i = 0; i < 104; ++i) {
            NoteItem note = rig.f.note(QStringLiteral("match %1").arg(i), {}, kInbox, {tag->id});
            note.pinned = true;
            QVERIFY(rig.f.db->updateNote(note));
        }
        // Fits none of the three filters. Being unpinned it sorts behind the 104 pinned notes,
        // just where a second page read without its filter would bring it in.
        rig.f.note(QStringLiteral("other"));
        if (list == u"search")
            rig.store->setSearchText(QStringLiteral("match"));
        // The search row ends up in the last branch: its text is already set and only the list has
        // to be read.
        if (list == u"pinned")
            rig.store->selectSmartCollection(NotesSmartCollection::pinned);
        else if (list == u"tag")
            rig.store->selectTag(tag->id);
        else
            rig.store->refreshNotes();
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 100);
        QVERIFY(rig.store->notesHasMore());
        rig.store->loadMoreNotes();
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 104);
        QCOMPARE(setOf(rig.ids()).size(), 104);
        QVERIFY(!rig.titles().contains(QStringLiteral("other")));
        QVERIFY(!rig.store->notesHasMore());
    }

    // Notes the rig has just written count for this collection, and with three of them nothing is
    // left to page.
    void smartCollectionsAndTagSmartFoldersArriveWhole()
    {
        NotesStoreRig rig;
        for (int i = 0; i < 3; ++i)
            rig.f.note(QStringLiteral("n%1").arg(i));
        rig.store->selectSmartCollection(NotesSmartCollection::voiceToday);
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 3);
        QVERIFY(!rig.store->notesHasMore());
    }

    // Every hit of the server shows, a page at a time, also those far below the newest notes.
    void serverSearchHitsPageIn()
    {
        NotesStoreRig rig;
        QStringList created;
        for (int i = 0; i < 130; ++i)
            created.append(rig.f.note(QStringLiteral("n%1").arg(i)).id);
        // The hits are the oldest notes, n0 to n103, with 26 newer ones above them. Filtering only
        // the newest 100 (n30 to n129) would find just 74 of the 104.
        const QStringList hits = created.mid(0, 104);
        rig.store->reload();
        rig.settle();
        // No title contains this word, so whatever is listed later comes from the server's ids and
        // not from a local match.
        rig.store->setSearchText(QStringLiteral("milk"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        // The checks that follow do not call settle(), so they rely on answer() returning only
        // when the ids have been applied and the list read.
        rig.answer(0, Result::success(setOf(hits)));
        QCOMPARE(rig.store->notes().size(), 100);
        QVERIFY(rig.store->notesHasMore());
        rig.store->loadMoreNotes();
        rig.settle();
        QCOMPARE(rig.ids().size(), 104);
        QCOMPARE(setOf(rig.ids()), setOf(hits));
        QVERIFY(!rig.store->notesHasMore());
    }

    void serverSearchIsNotAsked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QString>("token");

        // Three characters long, but only one once trimmed, and a query of one character is not
        // sent.
        QTest::newRow("one character") << " m " << true << "tok";
        QTest::newRow("no base address") << "milk" << false << "tok";
        QTest::newRow("empty token") << "milk" << true << "";
    }

    // Without a usable query or session the server's answer and error are cleared at once and the
    // local match shows.
    void serverSearchIsNotAsked()
    {
        // Runs one failing search first, so that there is an error to clear when the second call
        // turns out not to be askable.
        QFETCH(QString, text);
        QFETCH(bool, withBase);
        QFETCH(QString, token);
        NotesStoreRig rig;
        rig.f.note(QStringLiteral("milk"));
        rig.f.note(QStringLiteral("bread"));
        rig.store->setSearchText(QStringLiteral("milk"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        rig.answer(0, Result::failure({SearchError::Kind::server, 500, {}}));
        QVERIFY(rig.store->searchError());

        rig.store->setSearchText(text);
        rig.store->scheduleServerSearch(withBase ? std::optional(kBase) : std::nullopt, token);
        // Checked before settle(): the error and the ids are cleared inside the call, not by a
        // later read.
        QVERIFY(!rig.store->searchError());
        QVERIFY(!rig.store->serverSearchIDs());
        rig.settle();
        // Both counts are still those of the first search, so the second call started neither a
        // request nor a wait.
        QCOMPARE(rig.searches.size(), 1);
        QCOMPARE(rig.delays.size(), 1);
        // Holds for the text " m " too: trimmed to "m" it matches milk but not bread.
        QCOMPARE(rig.titles(), QStringList {QStringLiteral("milk")});
    }

    // The query is sent trimmed with the limit, after the wait; a newer text during the wait sends
    // only the newer one.
    void serverSearchWaitsAndSendsTheLastText()
    {
        NotesStoreRig rig;
        rig.store->setSearchText(QStringLiteral("  mi"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.store->setSearchText(QStringLiteral(" milk \n"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        // Time to settle is given without ending a wait, which shows that the request depends on
        // the wait alone.
        rig.settle();
        QVERIFY(rig.searches.isEmpty());
        // Ends the wait of the older text. It was superseded by the second call, so it must run
        // out without a request.
        rig.releaseDelay(0);
        QVERIFY(rig.searches.isEmpty());
        rig.releaseDelay(1);
        QCOMPARE(rig.searches.size(), 1);
        // The spaces and the line break around the word are gone, although the store was given
        // them.
        QCOMPARE(rig.searches[0]->query, QStringLiteral("milk"));
        QCOMPARE(rig.searches[0]->baseURL, kBase);
        QCOMPARE(rig.searches[0]->token, kStoreToken);
        QCOMPARE(rig.searches[0]->limit, 50);
    }

    void serverSearchSendsARefreshedToken_data()
    {
        QTest::addColumn<bool>("refreshes");

        QTest::newRow("expired token refreshed") << true;
        QTest::newRow("no refresh: nothing sent") << false;
    }

    // The stored token may have expired: the search asks for a valid one once its wait is over.
    void serverSearchSendsARefreshedToken()
    {
        QFETCH(bool, refreshes);
        NotesStore::Services services;
        // This and the row's flag are captured by reference below. Both are declared before the
        // rig and so outlive the store that calls the service.
        QStringList asked;
        services.searchToken = [&](QString baseURL, QString stored) -> QCoro::Task<QString> {
            asked.append(baseURL + u' ' + stored);
            // The exception leaves the coroutine when the store awaits it, as it would when no
            // valid token can be had.
            if (!refreshes)
                throw std::runtime_error("signed out");
            co_return QStringLiteral("fresh");
        };
        NotesStoreRig rig(std::move(services));
        rig.f.note(QStringLiteral("milk"));
        rig.store->setSearchText(QStringLiteral("milk"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.settle();
        // No token is asked for while the wait runs, since a newer text could still make the
        // search needless.
        QVERIFY(asked.isEmpty());
        rig.releaseDelay();
        // Asked exactly once, with the address and the stored token that were given to
        // scheduleServerSearch().
        QCOMPARE(asked, QStringList {kBase + u' ' + kStoreToken});
        // When the refresh fails the search is not sent with the old token instead. The local
        // match stays on screen and no error is shown.
        QCOMPARE(rig.searches.size(), refreshes ? 1 : 0);
        if (refreshes)
            QCOMPARE(rig.searches[0]->token, QStringLiteral("fresh"));
        else
            QCOMPARE(rig.titles(), QStringList {QStringLiteral("milk")});
        QVERIFY(!rig.store->searchError());
    }

    void serverAnswers_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("titles");

        // An empty set is an answer and replaces the local match, so even the note titled milk
        // disappears. A failure gives no set, and the local match remains.
        QTest::newRow("no ids: empty list") << false << QStringList {};
        QTest::newRow("failure: local match") << true << QStringList {QStringLiteral("milk")};
    }

    void serverAnswers()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, titles);
        NotesStoreRig rig;
        rig.f.note(QStringLiteral("milk"));
        rig.store->setSearchText(QStringLiteral("milk"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        rig.answer(0, fails ? Result::failure({SearchError::Kind::server, 502, {}}) : Result::success({}));
        QCOMPARE(rig.titles(), titles);
        // Tells "the server found nothing" (a set with no ids) from "the server gave no answer"
        // (no set).
        QCOMPARE(rig.store->serverSearchIDs().has_value(), !fails);
        QCOMPARE(rig.store->searchError(),
            fails ? std::optional(SearchError {SearchError::Kind::server, 502, {}}.localizedDescription())
                  : std::nullopt);
        // The next search clears the error at once, before its answer.
        rig.store->setSearchText(QStringLiteral("milk2"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        QVERIFY(!rig.store->searchError());
    }

    // Answers arriving in the wrong order: the older query's answer, success or failure, changes
    // nothing once a newer query was scheduled.
    void supersededAnswerChangesNothing_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older succeeds late") << false;
        QTest::newRow("older fails late") << true;
    }

    void supersededAnswerChangesNothing()
    {
        QFETCH(bool, olderFails);
        NotesStoreRig rig;
        // Neither title contains "first" or "second", so the listed note shows which of the two
        // answers was applied.
        const NoteItem a = rig.f.note(QStringLiteral("a"));
        const NoteItem b = rig.f.note(QStringLiteral("b"));
        rig.store->setSearchText(QStringLiteral("first"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        rig.store->setSearchText(QStringLiteral("second"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        QCOMPARE(rig.searches.size(), 2);
        // The newer search, index 1, is answered first. The older one follows below.
        rig.answer(1, Result::success({b.id}));
        QCOMPARE(rig.titles(), QStringList {QStringLiteral("b")});
        // Remembered so that showing the same list a second time would be noticed as well, which
        // comparing titles cannot do.
        const int published = int(rig.published.size());

        rig.answer(0,
            olderFails ? Result::failure({SearchError::Kind::transport, 0, QStringLiteral("cancelled")})
                       : Result::success({a.id}));
        QCOMPARE(rig.store->serverSearchIDs(), std::optional(QSet<QString> {b.id}));
        QVERIFY(!rig.store->searchError());
        QCOMPARE(rig.titles(), QStringList {QStringLiteral("b")});
        QCOMPARE(rig.published.size(), published);
    }

    // A short text scheduled while a search is under way wins over its late answer.
    void clearedSearchIgnoresTheLateAnswer()
    {
        NotesStoreRig rig;
        rig.store->setSearchText(QStringLiteral("milk"));
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.releaseDelay();
        rig.store->setSearchText(QString());
        // An empty text sends nothing, yet it must still supersede the running search. Otherwise
        // the failure delivered next would set an error for a text that is no longer there.
        rig.store->scheduleServerSearch(kBase, kStoreToken);
        rig.answer(0, Result::failure({SearchError::Kind::server, 500, {}}));
        QVERIFY(!rig.store->searchError());
        QVERIFY(!rig.store->serverSearchIDs());
    }

    void tagSmartFolderMatchesNestedSlugs_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("titles");

        // " Work " is trimmed and compared without regard to case, so it stands for "work" and
        // also takes in "work/plans" below it.
        QTest::newRow("parent lists its children") << " Work "
                                                   << "plans,work";
        QTest::newRow("child lists its parent") << "work/plans"
                                                << "plans,work";
        // No tag has this slug, but its parent "work" does, so the parent's note is listed and
        // that of the sibling "work/plans" is not.
        QTest::newRow("other child") << "work/q3"
                                     << "work";
        QTest::newRow("blank slug lists nothing") << "  "
                                                  << "";
    }

    void tagSmartFolderMatchesNestedSlugs()
    {
        QFETCH(QString, slug);
        QFETCH(QString, titles);
        NotesStoreRig rig;
        const auto work = rig.f.db->createTag(QStringLiteral("work"));
        const auto plans = rig.f.db->createTag(QStringLiteral("Work/Plans"));
        // Shares the first letters with "work" but is not nested in it: nesting needs the slash,
        // so this note is expected in none of the rows.
        const auto workshop = rig.f.db->createTag(QStringLiteral("workshop"));
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        rig.f.note(QStringLiteral("work"), {}, kInbox, {work->id});
        // Lies in another folder on purpose, since a smart folder gathers notes from all folders.
        rig.f.note(QStringLiteral("plans"), {}, other->id, {plans->id});
        rig.f.note(QStringLiteral("workshop"), {}, kInbox, {workshop->id});
        rig.f.note(QStringLiteral("none"));
        const NotesTagSmartFolder folder {QUuid::createUuid(), QStringLiteral("Work"), slug};
        rig.smartFolders = {folder};
        rig.store->reload();
        rig.settle();
        rig.store->selectTagSmartFolder(folder);
        rig.settle();
        QStringList shown = rig.titles();
        // Sorted because only the choice of notes matters here, not their order.
        shown.sort();
        // Skipping empty parts turns the empty text of the blank row into an empty list instead of
        // a list with one empty title.
        QCOMPARE(shown, titles.split(u',', Qt::SkipEmptyParts));
        QVERIFY(!rig.store->notesHasMore());
        // Once the folder is gone from the list the selection falls back to the folder's list.
        rig.smartFolders.clear();
        rig.store->refreshNotes();
        rig.settle();
        // The three inbox notes work, workshop and none. The note plans is in the other folder and
        // drops out.
        QCOMPARE(rig.store->notes().size(), 3);
    }

    // Titles are given in the order shown, newest first and pinned on top. Selected is the title
    // of the note that must be selected afterwards.
    void noteChangeWithAnID_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("selected");

        // The selected note b goes, so the selection falls to the first of the remaining list, c.
        QTest::newRow("trashed and selected") << "trash"
                                              << "c,a"
                                              << "c";
        QTest::newRow("pinned moves up") << "pin"
                                         << "b,c,a"
                                         << "b";
        QTest::newRow("unlisted note refreshes") << "new"
                                                 << "new,c,b,a"
                                                 << "b";
    }

    // The database is changed directly, and handleNotesDidChange() with the note's id is the only
    // word the store gets of it.
    void noteChangeWithAnID()
    {
        QFETCH(QString, change);
        QFETCH(QString, titles);
        QFETCH(QString, selected);
        NotesStoreRig rig;
        rig.f.note(QStringLiteral("a"));
        NoteItem b = rig.f.note(QStringLiteral("b"));
        rig.f.note(QStringLiteral("c"));
        rig.store->reload();
        rig.settle();
        rig.store->setSelectedNoteID(b.id);
        QString id = b.id;
        if (change == u"trash") {
            QVERIFY(rig.f.db->deleteNote(b.id));
        } else if (change == u"pin") {
            b.pinned = true;
            QVERIFY(rig.f.db->updateNote(b));
        } else {
            id = rig.f.note(QStringLiteral("new")).id;
        }
        rig.store->handleNotesDidChange(id);
        rig.settle();
        QCOMPARE(rig.titles(), titles.split(u','));
        const auto selectedNote = std::find_if(rig.store->notes().begin(), rig.store->notes().end(),
            [&](const NoteItem &note) { return note.id == rig.store->selectedNoteID(); });
        // The end would mean that no note is selected or that the selected one is not in the list.
        // It also guards the access that follows.
        QVERIFY(selectedNote != rig.store->notes().end());
        QCOMPARE(selectedNote->title, selected);
        // Exactly one refresh of the sync status per change. The reload before it asked for none.
        QCOMPARE(rig.syncRefreshes, 1);
    }

    void noteChangeWithoutAnID()
    {
        NotesStoreRig rig;
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        const NoteItem elsewhere = rig.f.note(QStringLiteral("elsewhere"), {}, other->id);
        // Set before the store has loaded anything, so the first full load has to find the note
        // and move to its folder.
        NotesNavigation::setPendingNoteID(elsewhere.id);
        // Before the first reload: the full reload, the pending note included.
        rig.store->handleNotesDidChange(std::nullopt);
        rig.settle();
        QCOMPARE(rig.store->selectedFolderID(), other->id);
        QCOMPARE(rig.store->selectedNoteID(), std::optional(elsewhere.id));
        QVERIFY(!rig.store->folders().isEmpty());
        // Afterwards: folders, tags and the list in place.
        rig.f.db->createTag(QStringLiteral("fresh"));
        rig.f.note(QStringLiteral("second"), {}, other->id);
        // No reload() and no pending note this time. The new tag and the new note must show while
        // the selected folder stays.
        rig.store->handleNotesDidChange(std::nullopt);
        rig.settle();
        QCOMPARE(rig.store->tags().size(), 1);
        QCOMPARE(rig.titles(), (QStringList {QStringLiteral("second"), QStringLiteral("elsewhere")}));
    }

    void pendingSelection_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("note in another folder") << true;
        QTest::newRow("missing note") << false;
    }

    void pendingSelection()
    {
        QFETCH(bool, exists);
        NotesStoreRig rig;
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        const auto tag = rig.f.db->createTag(QStringLiteral("t"));
        const NoteItem note = rig.f.note(QStringLiteral("there"), {}, other->id);
        // The id is still valid text, but the note behind it is in the trash and cannot be opened.
        if (!exists)
            QVERIFY(rig.f.db->deleteNote(note.id));
        // Gives the pending selection something to clear. If the note is missing, this tag must
        // still be selected at the end.
        rig.store->selectTag(tag->id);
        rig.settle();
        NotesNavigation::setPendingNoteID(note.id);
        rig.store->applyPendingSelection();
        rig.store->reload();
        rig.settle();
        // The pending id is used up in both rows, so a missing note is not tried again with every
        // later reload.
        QVERIFY(!NotesNavigation::pendingNoteID());
        QCOMPARE(rig.store->selectedFolderID(), exists ? other->id : kInbox);
        QCOMPARE(rig.store->selectedTagID().has_value(), !exists);
        QCOMPARE(rig.store->selectedNoteID(), exists ? std::optional(note.id) : std::nullopt);
        QCOMPARE(rig.titles(), exists ? QStringList {QStringLiteral("there")} : QStringList {});
    }

    void prependNoteIfVisible()
    {
        NotesStoreRig rig;
        const auto other = rig.f.db->createFolder(QStringLiteral("Other"), std::nullopt);
        // One note fewer than a page of 100, so the single note added below is what fills the
        // page.
        for (int i = 0; i < 99; ++i)
            rig.f.note(QStringLiteral("n%1").arg(i));
        rig.store->reload();
        rig.settle();
        QVERIFY(!rig.store->notesHasMore());
        const NoteItem elsewhere = rig.f.note(QStringLiteral("elsewhere"), {}, other->id);
        rig.store->prependNoteIfVisible(elsewhere);
        // Checked before and after settle(): a note of another folder is neither put in at once
        // nor brought by a read.
        QCOMPARE(rig.store->notes().size(), 99);
        rig.settle();
        QCOMPARE(rig.store->notes().size(), 99);
        const NoteItem here = rig.f.note(QStringLiteral("here"));
        rig.store->prependNoteIfVisible(here);
        // No settle() before this check, because the note is put at the top within the call
        // itself.
        QCOMPARE(rig.store->notes().size(), 100);
        QCOMPARE(rig.store->notes().first().id, here.id);
        // With 99 notes this was false. The added note makes a full page of 100, from where on the
        // store reports that more may follow.
        QVERIFY(rig.store->notesHasMore());
    }

    void childFolders()
    {
        NotesStoreRig rig;
        const auto top = rig.f.db->createFolder(QStringLiteral("Top"), std::nullopt);
        const auto b = rig.f.db->createFolder(QStringLiteral("B"), top->id);
        const auto a = rig.f.db->createFolder(QStringLiteral("A"), top->id);
        rig.store->reload();
        rig.settle();
        // Taken from folders() instead of being written down, so the case demands the same order
        // in both and does not fix which one it is.
        QStringList expected;
        for (const NoteFolder &folder : rig.store->folders())
            if (folder.id == a->id || folder.id == b->id)
                expected.append(folder.id);
        QStringList children;
        for (const NoteFolder &folder : rig.store->childFolders(top->id))
            children.append(folder.id);
        QCOMPARE(children, expected);
        QVERIFY(rig.store->childFolders(a->id).isEmpty());
    }

    // A store dropped while its reads are under way: the reads end without touching it.
    void droppedStoreLetsItsTasksEnd()
    {
        // There is nothing to compare here: the case passes when the held-over reads end in
        // settle() without reaching into the destroyed store.
        NotesStoreRig rig;
        rig.f.note(QStringLiteral("a"));
        rig.store->reload();
        rig.store->handleNotesDidChange(QStringLiteral("x"));
        rig.store.reset();
        rig.settle();
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output is included at the end,
// after the declaration it needs.
MURMELA_TEST_GUILESS_MAIN(TestNotesStore)
#include "tst_notesstore.moc"
