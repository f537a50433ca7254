/*
 * Drives a clipboard store through its public actions on a fixture database, with a fake
 * pasteboard, a fake note saver and a fake web service around it. Many tests first hold the gate
 * or queue that database work runs on, act, and check what the store shows at that moment; then
 * they release it and wait until pendingReloads() is zero before comparing the lists with the
 * stored rows. The QTRY macros keep the event loop running while they wait, which background
 * results need to arrive. init() empties the shared history and makes a new store before each
 * test.
 */
#include <QtTest>

#include <QCoro/QCoroFuture>

#include "ClipboardTestSupport.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardSpotlightIndexer.h"
#include "clipboard/ClipboardStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/SearchIndex.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/QueueHold.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;

// The shared clipboard state's actions on a store of its own.
class TestClipboardStore : public QObject
{
    Q_OBJECT

private:
    // The store refers to the fixture's database and to the pasteboard. Members are destroyed in
    // reverse order, so m_store has to stay last to go first.
    ClipboardFixture m_f;
    test::FakePasteboard m_pasteboard;
    QStringList m_noted;
    // What the fake note saver answers: unset means saved, a text is the refusal shown to the
    // user.
    std::optional<QString> m_noteError;
    std::unique_ptr<ClipboardStore> m_store;

    // Captures a text and then moves it back in time by the given seconds, returning its id. Lists
    // run newest first, so a smaller age comes earlier; distinct ages keep the order independent
    // of how quickly the captures follow each other.
    QString add(const QString &text, qint64 ageSeconds)
    {
        const QString id = m_f.capture(text)->id;
        m_f.age(id, ageSeconds);
        return id;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows of one
    // table do not see each other's entries either.
    void init()
    {
        // A test that makes writes fail may have ended before it let them work again.
        m_f.raw.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_delete"));
        m_f.raw.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_pin"));
        m_f.raw.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_use"));
        m_f.raw.exec(QStringLiteral("DELETE FROM clipboard_entries"));
        // The rows were deleted by plain SQL on the raw connection, so the search index is built
        // again to match the empty table.
        m_f.db->rebuildFTSIndex();
        m_noted.clear();
        m_noteError.reset();
        m_pasteboard.held = {};
        m_pasteboard.writes = 0;
        // The saver notes each text it is given and answers at once with m_noteError. A test that
        // needs a slow answer replaces the whole store with one that has another saver.
        m_store = std::make_unique<ClipboardStore>(
            *m_f.db, &m_pasteboard, [this](QString text) -> QCoro::Task<std::optional<QString>> {
                m_noted.append(text);
                co_return m_noteError;
            });
        // Its first reload, of the emptied history, is read in the background.
        QTRY_COMPARE(m_store->pendingReloads(), 0);
    }

    // A store made while the gate is held (an index being made again at start) is made at once:
    // its first reload, with the filter and order a batch restored, is read on the gate's thread
    // and applied when it comes, its lists and the popover's short lists together.
    void theFirstReloadIsReadOffTheMainThread()
    {
        const QString pinned = add(u"pinned note"_qs, 30);
        m_f.db->setPinned(pinned, true);
        const QString link = add(u"https://example.org"_qs, 20);
        const QString words = add(u"plain words"_qs, 10);
        test::HeldGate gate;
        // A store of its own is needed, since the one from init() has already done its first
        // reload before the gate was held.
        auto store = std::make_unique<ClipboardStore>(*m_f.db, &m_pasteboard, ClipboardNoteSaver());
        // Inside the batch, the filter and the reload are only collected; endBatch() then starts
        // one read in the background with the filter already in place.
        store->beginBatch();
        store->setFilter(ClipboardSidebarFilter::contentKind(ClipboardContentKind::Link));
        store->reload();
        store->endBatch(ClipboardStore::BatchReload::inBackground);
        // Empty lists with a reload still pending prove that the constructor and the batch
        // returned without reading any rows themselves.
        QVERIFY(store->entries().isEmpty());
        QVERIFY(store->popoverLists().recent.isEmpty());
        QVERIFY(store->pendingReloads() > 0);
        gate.release();
        QTRY_COMPARE(store->pendingReloads(), 0);
        // The filter narrows only the main list. The total still counts all three entries, and the
        // popover's lists ignore the filter: the recent one holds the words and the link, newest
        // first, without the pinned note.
        QCOMPARE(test::idsOf(store->entries()), QStringList {link});
        QCOMPARE(store->facets().total, 3);
        QCOMPARE(test::idsOf(store->popoverLists().pinned), QStringList {pinned});
        QCOMPARE(test::idsOf(store->popoverLists().recent), QStringList({words, link}));
    }

    // A change of the history reloads only while a view watches, and then on the gate's thread,
    // its rows applied when they come. Unwatched, the store stays as it was until a watcher comes.
    void changesReloadInTheBackgroundOnlyWhileWatched()
    {
        // Any QObject can serve as the watcher; this one only gives watch() and unwatch()
        // something to tell viewers apart by.
        QObject viewer;
        const auto announce = [] { NotificationCenter::shared().post(u"murmela.clipboardDidChange"_qs); };
        add(u"first copy"_qs, 30);
        announce();
        // Unwatched, a change only marks the store as stale. No reload is started, so the list
        // stays empty although a row is stored.
        QTRY_VERIFY(m_store->isStale());
        QCOMPARE(m_store->pendingReloads(), 0);
        QVERIFY(m_store->entries().isEmpty());

        // The first watcher triggers the reload that was put off. The stale mark goes at once,
        // while the rows arrive later through the event loop.
        m_store->watch(&viewer);
        QVERIFY(!m_store->isStale());
        QTRY_COMPARE(m_store->entries().size(), 1);
        QCOMPARE(m_store->pendingReloads(), 0);

        add(u"second copy"_qs, 20);
        announce();
        QTRY_COMPARE(m_store->entries().size(), 2);
        QVERIFY(!m_store->isStale());

        // A reload in the background that a search overtakes is dropped: the search's rows stay.
        add(u"third copy"_qs, 10);
        // Two reads are started back to back. If the earlier one were applied last, all three
        // copies would be listed; the single row shows that the search for "second" won.
        m_store->reloadInBackground();
        m_store->setSearchQuery(u"second"_qs);
        m_store->reloadListing();
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(m_store->entries().size(), 1);

        m_store->unwatch(&viewer);
        // The query is cleared but nothing reloads, so the list keeps the one row of the old
        // search even though four copies are stored by now.
        m_store->setSearchQuery(QString());
        add(u"fourth copy"_qs, 5);
        announce();
        QTRY_VERIFY(m_store->isStale());
        QCOMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(m_store->entries().size(), 1);
    }

    // A search is read on the gate's thread, the main thread never waiting for it; texts typed
    // while one is read are read after it, the newest alone, and the rows a later text made stale
    // are never shown.
    void aSearchTypedWhileOneIsReadShowsTheNewestTextsRows()
    {
        add(u"alpha one"_qs, 30);
        const QString alphabet = add(u"alphabet two"_qs, 20);
        add(u"alps three"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        test::HeldGate gate;
        // Collects the listed ids at each changed signal, so a result shown even for a moment
        // would leave a trace here.
        QList<QStringList> shown;
        const QMetaObject::Connection watching = connect(
            m_store.get(), &ClipboardStore::changed, this, [&] { shown.append(test::idsOf(m_store->entries())); });
        // Each text matches fewer rows than the history holds or as many: "al" and "alp" fit all
        // three, "alpha" two, "alphab" one. A result from an earlier text would therefore be
        // visible in the lists collected.
        for (const QString &typed : {u"al"_qs, u"alp"_qs, u"alpha"_qs, u"alphab"_qs}) {
            m_store->setSearchQuery(typed);
            m_store->reloadListing();
        }
        // Until the gate opens, the rows of the last finished reload stay on screen instead of an
        // empty list.
        QCOMPARE(m_store->entries().size(), 3);
        gate.release();
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        // Exactly one change is allowed, and it already carries the rows for "alphab".
        QCOMPARE(shown, QList<QStringList> {QStringList {alphabet}});
        // The lambda refers to the local list, while the store lives on until the next init(), so
        // the connection must not outlast this function.
        disconnect(watching);
        QCOMPARE(test::idsOf(m_store->entries()), QStringList {alphabet});
    }

    // The answer is what the saver returns. Unset leads to the "saved" message; a text leads to no
    // message, and the test expects that same text as the error.
    void saveAsNoteWaitsForTheNotes_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("saved") << std::optional<QString>()
                               << std::optional<QString>(AppLanguageStore::shared().t(u"clipboard.savedToNote"));
        QTest::newRow("refused") << std::optional<QString>(u"The notes are not available."_qs)
                                 << std::optional<QString>();
    }

    // The click returns before the notes answer and nothing is said meanwhile; "saved" only once
    // they answered so, their refusal shown instead, and a click while one is on its way does
    // nothing. The entry stays either way.
    void saveAsNoteWaitsForTheNotes()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, message);
        const QString id = add(u"  Buy milk \n"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        // Started but not finished, this promise keeps the saver suspended at its co_await, which
        // holds the save open for as long as the test needs.
        QPromise<std::optional<QString>> answering;
        answering.start();
        QFuture<std::optional<QString>> answered = answering.future();
        // The saver takes the future by reference. Assigning another one to it further down
        // changes what the next save waits for, without making a third store.
        m_store = std::make_unique<ClipboardStore>(
            *m_f.db, &m_pasteboard, [&](QString text) -> QCoro::Task<std::optional<QString>> {
                m_noted.append(text);
                co_return co_await answered;
            });
        QTRY_COMPARE(m_store->entries().size(), 1);
        m_store->saveAsNote(m_store->entries().first());
        // The second click falls while the first save is still waiting, so the saver must have
        // been called once. It gets the text untouched, with its blanks and line feed.
        m_store->saveAsNote(m_store->entries().first());
        QCOMPARE(m_noted, QStringList {u"  Buy milk \n"_qs});
        QVERIFY(!m_store->actionMessage());
        QVERIFY(!m_store->actionError());

        // The result has to be added before finish(), since a finished promise takes no more
        // results. The message then appears through the event loop, hence the wait.
        answering.addResult(answer);
        answering.finish();
        QTRY_VERIFY(m_store->actionMessage() || m_store->actionError());
        QCOMPARE(m_store->actionMessage(), message);
        QCOMPARE(m_store->actionError(), answer);
        QCOMPARE(test::idsOf(m_store->entries()), QStringList {id});

        // Answered, the entry can be saved again.
        m_noted.clear();
        // This answer is ready before it is asked for, so the save can complete without being held
        // open. One new noted text shows that the earlier save, refused or not, no longer blocks
        // the entry.
        QPromise<std::optional<QString>> saved;
        saved.start();
        saved.addResult(std::optional<QString>());
        saved.finish();
        answered = saved.future();
        m_store->saveAsNote(m_store->entries().first());
        QTRY_COMPARE(m_store->actionMessage(), AppLanguageStore::shared().t(u"clipboard.savedToNote"));
        QCOMPARE(m_noted.size(), 1);
    }

    void copySelectedJoinsInListOrder()
    {
        const QString older = add(u"first"_qs, 100);
        const QString newer = add(u"second"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        // With nothing selected the pasteboard is left alone, so the user's current clipboard is
        // not replaced by an empty text.
        m_store->copySelectedJoined();
        QCOMPARE(m_pasteboard.writes, 0);
        // The selection is a set and has no order of its own. The joined text follows the list,
        // where "second" is 10 seconds old and "first" 100, so "second" comes first.
        m_store->setSelectedIDs({older, newer});
        m_store->copySelectedJoined();
        QCOMPARE(m_pasteboard.text(), u"second\n\n---\n\nfirst"_qs);
    }

    // Pinned entries never crowd the popover's recent list out, however many there are.
    void popoverRecentListSkipsPinned()
    {
        // The pinned entries are 10 to 23 seconds old, all newer than the two unpinned ones. If
        // the limit of five were applied before pinned entries were left out, the recent list
        // would be empty.
        for (int i = 0; i < 14; ++i)
            m_f.db->setPinned(add(u"pinned number %1"_qs.arg(i), 10 + i), true);
        const QString a = add(u"recent alpha"_qs, 500);
        const QString b = add(u"recent beta"_qs, 400);
        QList<QString> ids;
        for (const ClipboardEntry &entry : test::runTask(m_store->recentUnpinnedForPopover(5)))
            ids.append(entry.id);
        QCOMPARE(ids, QList<QString>({b, a}));
        const QList<ClipboardEntry> pinned = test::runTask(m_store->pinnedForPopover(5));
        // The limit holds for pinned entries too, newest first: number 0 at 10 seconds down to
        // number 4 at 14.
        QCOMPARE(pinned.size(), 5);
        QCOMPARE(pinned.first().text, u"pinned number 0"_qs);
        QCOMPARE(pinned.last().text, u"pinned number 4"_qs);
    }

    // What the windows read of the history while the gate's queue is held (a trim's step, an
    // index build) returns at once, the main thread never waiting for the lock; the rows come once
    // the queue is free.
    void aReadReturnsWhileTheQueueIsHeld_data()
    {
        // The word picks the branch to run, so the four kinds of read share the same hold, checks
        // and release.
        QTest::addColumn<QString>("read");
        QTest::newRow("reload") << u"reload"_qs;
        QTest::newRow("the popover's recent entries") << u"recent"_qs;
        QTest::newRow("the popover's pinned entries") << u"pinned"_qs;
        QTest::newRow("a search hit") << u"hit"_qs;
    }
    void aReadReturnsWhileTheQueueIsHeld()
    {
        QFETCH(QString, read);
        const QString pinned = add(u"pinned words"_qs, 20);
        QVERIFY(m_f.db->setPinned(pinned, true));
        const QString recent = add(u"recent words"_qs, 10);
        NoopSearchIndex none;
        ClipboardSpotlightIndexer indexer(none, *m_f.db);
        QStringList opened;
        // A QCoro task starts running when it is called. The optionals keep the started one alive
        // across the hold, and its result is fetched after the release.
        std::optional<QCoro::Task<QList<ClipboardEntry>>> listing;
        std::optional<QCoro::Task<bool>> hit;

        test::QueueHold hold;
        if (read == u"reload")
            m_store->reload();
        else if (read == u"recent")
            listing = m_store->recentUnpinnedForPopover(5);
        else if (read == u"pinned")
            listing = m_store->pinnedForPopover(5);
        else
            hit = indexer.handle(recent, [&](const QString &id) { opened.append(id); });
        // Gives queued work on the main thread a chance to run while the queue is still held; a
        // read that would block there shows up in hold.waited().
        QCoreApplication::processEvents();
        QVERIFY2(!hold.waited(), "the window waited for the database");
        QVERIFY(m_store->entries().isEmpty());
        QVERIFY(opened.isEmpty());

        hold.release();
        if (listing) {
            // Tasks can be moved but not copied, so the finished one is handed over out of its
            // optional.
            QCOMPARE(
                test::idsOf(test::runTask(std::move(*listing))), QStringList {read == u"recent" ? recent : pinned});
        } else if (hit) {
            QVERIFY(test::runTask(std::move(*hit)));
            QCOMPARE(opened, QStringList {recent});
        } else {
            QTRY_COMPARE(m_store->pendingReloads(), 0);
            // The pinned entry leads although it is older, 20 seconds against 10: the main list
            // puts pinned entries before the rest.
            QCOMPARE(test::idsOf(m_store->entries()), QStringList({pinned, recent}));
        }
    }

    // Pinning, deleting and clearing show at once while the gate is held (a long step of an index
    // build), the main thread never waiting for it; the write and the read-back follow once it is
    // free. A write that fails is told, and the lists return to the history as stored.
    void aChangeShowsAtOnceAndIsStoredWhenTheGateIsFree_data()
    {
        // Each action appears twice, once stored and once refused. Both rows expect the same
        // lists, because what is shown before the write must not depend on how the write ends. The
        // names are in alphabetical order, as the test sorts what it finds.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("pinned");
        for (const bool refused : {false, true}) {
            // Fills the first two columns and returns the row, so that the callers stream the
            // remaining two. The streaming order must follow the order in which the columns were
            // added.
            const auto row = [refused](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + (refused ? u", refused"_qs : QString())))
                    << QString::fromLatin1(name) << refused;
            };
            row("pin") << QStringList({u"fresh"_qs, u"old"_qs, u"pinned"_qs})
                       << QStringList({u"fresh"_qs, u"pinned"_qs});
            row("unpin") << QStringList({u"fresh"_qs, u"old"_qs, u"pinned"_qs}) << QStringList();
            row("delete") << QStringList({u"old"_qs, u"pinned"_qs}) << QStringList {u"pinned"_qs};
            row("delete selected") << QStringList {u"pinned"_qs} << QStringList {u"pinned"_qs};
            row("clear all but pinned") << QStringList {u"pinned"_qs} << QStringList {u"pinned"_qs};
            row("clear older than 7 days") << QStringList({u"fresh"_qs, u"pinned"_qs}) << QStringList {u"pinned"_qs};
        }
    }
    void aChangeShowsAtOnceAndIsStoredWhenTheGateIsFree()
    {
        QFETCH(QString, action);
        QFETCH(bool, refused);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, pinned);
        QHash<QString, QString> ids;
        // Ten days is past the seven-day limit of the last action; the other two entries are under
        // a minute old.
        ids[u"old"_qs] = add(u"old"_qs, 10 * 86400);
        ids[u"pinned"_qs] = add(u"pinned"_qs, 50);
        ids[u"fresh"_qs] = add(u"fresh"_qs, 10);
        m_f.db->setPinned(ids[u"pinned"_qs], true);
        QVERIFY(test::reloadAndWait(*m_store));
        // The selection is set for every action, not just for "delete selected", so that the later
        // check can tell whether removed entries also leave it.
        m_store->setSelectedIDs({ids[u"fresh"_qs], ids[u"old"_qs]});
        // Takes the entry as the store lists it now, with its current pin state, which togglePin()
        // is given. An unlisted name gives an empty entry.
        const auto entry = [&](const QString &name) {
            for (const ClipboardEntry &listed : m_store->entries())
                if (listed.id == ids[name])
                    return listed;
            return ClipboardEntry();
        };
        // Turns ids back into the names used in the table and sorts them, so these comparisons
        // check which entries are there and not their order.
        const auto names = [&](const QStringList &of) {
            QStringList named;
            for (const QString &id : of)
                named.append(ids.key(id));
            named.sort();
            return named;
        };
        const auto shownPinned = [&] {
            QStringList named;
            for (const ClipboardEntry &listed : m_store->entries())
                if (listed.isPinned)
                    named.append(ids.key(listed.id));
            named.sort();
            return named;
        };
        // Reads the table over the raw connection, past the store, so it reports what is stored
        // and not what is shown.
        const auto storedPinned
            = [&] { return names(m_f.raw.column(u"SELECT id FROM clipboard_entries WHERE is_pinned <> 0"_qs)); };
        const QStringList all {u"fresh"_qs, u"old"_qs, u"pinned"_qs};
        if (refused) {
            // The triggers abort each delete and each change of the pin, which makes the store's
            // write fail inside the database. init() drops them again, also after a test that
            // stopped halfway.
            QVERIFY(m_f.raw.exec(u"CREATE TRIGGER refuse_delete BEFORE DELETE ON clipboard_entries "
                                 "BEGIN SELECT RAISE(ABORT, 'no'); END"_qs));
            QVERIFY(m_f.raw.exec(u"CREATE TRIGGER refuse_pin BEFORE UPDATE OF is_pinned ON clipboard_entries "
                                 "BEGIN SELECT RAISE(ABORT, 'no'); END"_qs));
        }

        test::HeldGate gate;
        if (action == u"pin"_qs)
            m_store->togglePin(entry(u"fresh"_qs));
        else if (action == u"unpin"_qs)
            m_store->togglePin(entry(u"pinned"_qs));
        else if (action == u"delete"_qs)
            m_store->deleteEntry(ids[u"fresh"_qs]);
        else if (action == u"delete selected"_qs)
            m_store->deleteSelected();
        else if (action == u"clear all but pinned"_qs)
            m_store->clearAll(true);
        else
            m_store->clearOlderThan(7);
        // The gate is still held here. The list, the pins, the facet counts and the statistics
        // must already agree on the outcome, as a view may show them side by side.
        QCOMPARE(names(test::idsOf(m_store->entries())), listed);
        QCOMPARE(shownPinned(), pinned);
        QCOMPARE(m_store->facets().total, listed.size());
        QCOMPARE(m_store->facets().pinned, pinned.size());
        QCOMPARE(m_store->stats().totalItems, listed.size());
        // What remains selected must still be listed; otherwise a later action on the selection
        // would reach entries that the user no longer sees.
        for (const QString &selected :
            names(QStringList(m_store->selectedIDs().cbegin(), m_store->selectedIDs().cend())))
            QVERIFY2(listed.contains(selected), qPrintable(selected));
        // The stored rows are still as they were, which proves that the lists changed ahead of the
        // write and not because of it.
        QCOMPARE(names(m_f.storedIDs()), all);
        QCOMPARE(storedPinned(), QStringList {u"pinned"_qs});

        gate.release();
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        if (refused) {
            QCOMPARE(m_store->actionError(),
                std::optional<QString>(AppLanguageStore::shared().t(u"clipboard.changeNotSaved")));
            // After a refusal the expectation goes back to the start: all three entries are there
            // and only "pinned" is pinned. The checks below then serve both outcomes.
            listed = all;
            pinned = QStringList {u"pinned"_qs};
        } else {
            QCOMPARE(m_store->actionError(), std::nullopt);
        }
        QCOMPARE(names(m_f.storedIDs()), listed);
        QCOMPARE(storedPinned(), pinned);
        QCOMPARE(names(test::idsOf(m_store->entries())), listed);
        QCOMPARE(shownPinned(), pinned);
        QCOMPARE(m_store->facets().total, listed.size());
        QCOMPARE(m_store->facets().pinned, pinned.size());
        // Pinned entries are listed first, as the read-back orders them.
        QCOMPARE(m_store->entries().first().isPinned, !pinned.isEmpty());
    }

    // An inserted entry's use shows at once while the gate is held, in the list, the popover's
    // list and the count of used entries; the write follows once the gate is free. A refused
    // write is told, and the read-back shows the count as stored.
    void aUseShowsAtOnceAndIsStoredWhenTheGateIsFree_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("refused") << true;
    }
    void aUseShowsAtOnceAndIsStoredWhenTheGateIsFree()
    {
        QFETCH(bool, refused);
        const QString used = add(u"used words"_qs, 20);
        add(u"other words"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        // Only updates of the use count are refused, so adding the entries and reading them are
        // not affected.
        if (refused)
            QVERIFY(m_f.raw.exec(u"CREATE TRIGGER refuse_use BEFORE UPDATE OF use_count ON clipboard_entries "
                                 "BEGIN SELECT RAISE(ABORT, 'no'); END"_qs));
        const auto shownUses = [&](const QList<ClipboardEntry> &entries) {
            for (const ClipboardEntry &entry : entries)
                if (entry.id == used)
                    return entry.useCount;
            // Minus one marks an entry missing from the list, which cannot be confused with a
            // count of zero. The type is spelled out because both returns of the lambda must have
            // the same one.
            return qint64(-1);
        };
        const auto storedUses
            = [&] { return m_f.raw.column(u"SELECT use_count FROM clipboard_entries WHERE id = ?"_qs, {used}); };

        test::HeldGate gate;
        m_store->countUse(used);
        // The count rises from 0 to 1 in the main list and in the popover's list alike, and the
        // entry joins the recently used ones, while the stored count is still 0.
        QCOMPARE(shownUses(m_store->entries()), 1);
        QCOMPARE(shownUses(m_store->popoverLists().recent), 1);
        QCOMPARE(m_store->facets().recentlyUsed, 1);
        QCOMPARE(storedUses(), QStringList {u"0"_qs});

        gate.release();
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        // A refused write leaves 0 in the table, and the read-back has to take the shown 1 away
        // again, in both lists and in the facet.
        const qint64 uses = refused ? 0 : 1;
        QCOMPARE(storedUses(), QStringList {QString::number(uses)});
        QCOMPARE(shownUses(m_store->entries()), uses);
        QCOMPARE(shownUses(m_store->popoverLists().recent), uses);
        QCOMPARE(m_store->facets().recentlyUsed, uses);
        QCOMPARE(m_store->actionError(),
            refused ? std::optional<QString>(AppLanguageStore::shared().t(u"clipboard.changeNotSaved")) : std::nullopt);
    }

    // A deleted entry leaves the list and the selection at once.
    void deleteEntryLeavesListAndSelection()
    {
        const QString kept = add(u"kept"_qs, 20);
        const QString gone = add(u"gone"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        m_store->setSelectedIDs({kept, gone});
        // Nothing is waited for after this call, so the list and the selection have to be right
        // when it returns.
        m_store->deleteEntry(gone);
        QCOMPARE(test::idsOf(m_store->entries()), QStringList({kept}));
        QCOMPARE(m_store->selectedIDs(), QSet<QString>({kept}));
    }

    // A reload keeps the still-listed selection and takes a pending id once it is listed.
    void reloadPrunesAndTakesThePendingSelection()
    {
        const QString kept = add(u"kept words"_qs, 10);
        const QString gone = add(u"gone words"_qs, 20);
        QVERIFY(test::reloadAndWait(*m_store));
        // Both entries are selected, and one of them is also the pending id. With the pinned
        // filter, only "kept" will be listed after the reload.
        m_store->setSelectedIDs({kept, gone});
        m_store->setPendingSelectID(gone);
        m_store->setFilter(ClipboardSidebarFilter::pinned());
        // Pinned directly in the database and not through the store, so the store learns of it
        // from the reload.
        m_f.db->setPinned(kept, true);
        QVERIFY(test::reloadAndWait(*m_store));
        QCOMPARE(m_store->selectedIDs(), QSet<QString> {kept});
        // The pending id is not listed yet, so it is kept for a later reload instead of being
        // dropped.
        QCOMPARE(m_store->pendingSelectID(), std::optional<QString>(gone));
        m_store->setFilter(ClipboardSidebarFilter::all());
        QVERIFY(test::reloadAndWait(*m_store));
        // Once listed, the pending id replaces the selection rather than joining it, and it is
        // then cleared so that the next reload does not select it again.
        QCOMPARE(m_store->selectedIDs(), QSet<QString> {gone});
        QVERIFY(!m_store->pendingSelectID());
    }

    // Signed out: the sign-in text, no call. A failing translation call: one transform after it.
    void translateTextThroughTheService()
    {
        test::FakeService service;
        service.start();
        // The first route fails with status 500 and the second one answers, so a translation can
        // only come from the fallback.
        service.addRoute("POST", u"/v1/clipboard/translate"_qs, test::FakeResponse::raw(500, "down"));
        service.addRoute("POST", u"/v1/dictation/transform"_qs,
            test::FakeResponse::json(200, QJsonObject {{u"transformed_text"_qs, u"Hallo"_qs}}));
        bool signedIn = false;
        // In order: whether the user is signed in, the service's base address, a token, and the
        // knowledge-base sender, left empty here. The sign-in flag is taken by reference, so
        // changing the variable later is enough to sign in.
        m_store->setCloudAccess({[&] { return signedIn; }, [&] { return service.baseUrl(u"/v1"_qs).toString(); },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); }, {}});

        test::runTask(m_store->translateText(u"Hello"_qs, u"de"_qs));
        QCOMPARE(m_store->translateError(), AppLanguageStore::shared().t(u"notify.commandSignIn.body"));
        QVERIFY(!m_store->isTranslating());
        // Signed out, not even the first call may go out.
        QCOMPARE(service.requests().size(), 0);

        signedIn = true;
        test::runTask(m_store->translateText(u"Hello"_qs, u"de"_qs));
        QVERIFY(!m_store->translateError());
        QVERIFY(!m_store->isTranslating());
        QCOMPARE(m_store->translateResult()->translated, u"Hallo"_qs);
        QCOMPARE(service.count("POST", u"/v1/dictation/transform"_qs), 1);

        m_pasteboard.setText(u" \n "_qs);
        // Clears the earlier result, so that the error checked next belongs to this call.
        m_store->clearTranslateState();
        test::runTask(m_store->translatePasteboard(u"de"_qs));
        QCOMPARE(m_store->translateError(), AppLanguageStore::shared().t(u"clipboard.noClipboardText"));
        // A pasteboard with only blanks and line feeds counts as empty. The one request counted is
        // from the translation above, so none was added.
        QCOMPARE(service.count("POST", u"/v1/clipboard/translate"_qs), 1);
    }

    // The store says only what the capture road answered: sent, queued, held for the user with
    // its notice, or kept nowhere.
    void sendToMindReportsTheCaptureOutcome_data()
    {
        // A sent or queued text gives a message, the other outcomes an error. For a held one the
        // error is the sender's own notice, word for word; for one not queued the store supplies
        // its own text.
        const AppLanguageStore &language = AppLanguageStore::shared();
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << int(ClipboardMindOutcome::Saved) << QString() << language.t(u"clipboard.sentToMind")
                               << QString();
        QTest::newRow("queued") << int(ClipboardMindOutcome::Queued) << QString()
                                << language.t(u"mind.saveToMindQueued") << QString();
        QTest::newRow("refused") << int(ClipboardMindOutcome::Held) << language.t(u"mind.saveToMindRefused")
                                 << QString() << language.t(u"mind.saveToMindRefused");
        QTest::newRow("sign-in refused") << int(ClipboardMindOutcome::Held) << language.t(u"mind.saveToMindSignIn")
                                         << QString() << language.t(u"mind.saveToMindSignIn");
        QTest::newRow("not queued") << int(ClipboardMindOutcome::NotQueued) << QString() << QString()
                                    << language.t(u"mind.saveToMindNotQueuedBody");
    }

    void sendToMindReportsTheCaptureOutcome()
    {
        QFETCH(int, outcome);
        QFETCH(QString, notice);
        QFETCH(QString, message);
        QFETCH(QString, error);
        add(u"  a source text \n"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        const ClipboardEntry entry = m_store->entries().first();
        QStringList sent;
        bool sendingWhileAsked = false;
        m_store->setCloudAccess({[] { return true; }, [] { return u"http://127.0.0.1:9/v1"_qs; },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); },
            [&](QString notebook, QString text) -> QCoro::Task<ClipboardMindResult> {
                sent.append(notebook + u':' + text);
                sendingWhileAsked = m_store->isSendingToMind();
                co_return ClipboardMindResult {ClipboardMindOutcome(outcome), notice};
            }});
        test::runTask(m_store->sendToMind(entry, u"nb1"_qs));
        // The text reaches the sender trimmed, unlike a saved note, which keeps its blanks.
        QCOMPARE(sent, QStringList {u"nb1:a source text"_qs});
        QVERIFY(sendingWhileAsked);
        // The table holds plain strings, so an unset message and an empty one compare alike here.
        QCOMPARE(m_store->actionMessage().value_or(QString()), message);
        QCOMPARE(m_store->actionError().value_or(QString()), error);
        QVERIFY(!m_store->isSendingToMind());
    }

    // Without a knowledge-base client nothing is sent, and the store says so.
    void sendToMindWithoutClientSaysNothingWasSent()
    {
        add(u"a source text"_qs, 10);
        QVERIFY(test::reloadAndWait(*m_store));
        // Signed in with a token, but the last function is empty: this is how the store is told
        // that there is no client to send with.
        m_store->setCloudAccess({[] { return true; }, [] { return u"http://127.0.0.1:9/v1"_qs; },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); }, {}});
        test::runTask(m_store->sendToMind(m_store->entries().first(), u"nb1"_qs));
        QVERIFY(!m_store->actionMessage());
        QCOMPARE(m_store->actionError(), AppLanguageStore::shared().t(u"clipboard.mindUnavailable"));
        QVERIFY(!m_store->isSendingToMind());
    }

    // The filter text is trimmed and compared without regard to case, and it may match inside a
    // word: "  Foo " finds "FOO", "Foo" and the tag "FOOD".
    void popoverFilterLooksAtTextSummaryAndTags()
    {
        ClipboardEntry text;
        text.text = u"some FOO here"_qs;
        ClipboardEntry summary;
        summary.text = u"nothing"_qs;
        summary.summary = u"a Foo summary"_qs;
        ClipboardEntry tagged;
        tagged.text = u"nothing"_qs;
        tagged.aiTags = {u"x"_qs, u"FOOD"_qs};
        ClipboardEntry other;
        other.text = u"bar"_qs;
        // The entry "other" is in both lists and matches in neither, so each list is filtered on
        // its own; the matches keep their order.
        const auto lists
            = ClipboardStore::filteredPopoverEntries({text, other}, {summary, tagged, other}, u"  Foo "_qs);
        QCOMPARE(lists.pinned, QList<ClipboardEntry> {text});
        QCOMPARE(lists.recent, QList<ClipboardEntry>({summary, tagged}));
        // A filter of blanks is no filter, so the entry stays.
        QCOMPARE(ClipboardStore::filteredPopoverEntries({other}, {other}, u"  "_qs).recent.size(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardStore)
#include "tst_clipboardstore.moc"
