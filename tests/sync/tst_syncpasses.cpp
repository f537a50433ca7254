/*
 * Runs the sync passes of notes, dictionary, snippets, transforms, workflows and history against a
 * fake service in the same process, then compares the local stores with what the service holds.
 * Each scenario is a data row holding a function, and the single test function builds a fresh
 * PassRig and hands it to that function. The rig replaces the process-wide databases and workflow
 * store, so two rigs must not be alive at once. Scenarios play the other device by changing the
 * fake's collections between passes. Where they edit a collection directly they also raise its
 * version, so that the next pass has a change to notice.
 */
#include <functional>

#include <QtTest>

#include "foundation/MurmelaNotifier.h"
#include "foundation/config/ConfigStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/services/NotesSyncStatus.h"
#include "notes/database/NotesVersionHistory.h"
#include "platform/UserNotificationCenter.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "sync/NotesSync.h"
#include "sync/SyncService.h"
#include "sync/WholeListSync.h"
#include "support/FakeNotesCloud.h"
#include "support/FakeService.h"
#include "support/FakeSyncDomains.h"
#include "support/MemoryWorkflowStore.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::SyncService;
using test::FakeNotesCloud;
using test::FakeService;
using test::FakeSyncDomains;
using test::MemoryWorkflowStore;
using test::RecordedRequest;
using test::runTask;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
// These two lists are routed by hand in PassRig, so the paths spell out the /v1 prefix that the
// other fakes receive as an argument.
const QString kTransformsPath = QStringLiteral("/v1/sync/transforms");
const QString kWorkflowsPath = QStringLiteral("/v1/sync/workflows");

// Swallows the notifications a pass may raise, so that a test run shows none on the desktop.
class SilentCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &) override { }
};

// Later than an edit made while the test runs, so a served copy with this stamp looks newer than
// the local one.
QString inAnHour()
{
    return NotesDatabase::timestampText(QDateTime::currentDateTimeUtc().addSecs(3600));
}

// "word=replacement" of the local dictionary, by word.
QStringList localDictionary()
{
    QStringList words;
    // Keeps the order in which the database returns the entries; a row comparing against a literal
    // list depends on that order.
    for (const DictionaryEntry &entry : LocalDatabase::shared().dictionaryEntries())
        words.append(entry.word + QLatin1Char('=') + entry.replacement);
    return words;
}

QStringList localTriggers()
{
    QStringList triggers;
    for (const SnippetEntry &entry : LocalDatabase::shared().snippetEntries())
        triggers.append(entry.trigger);
    return triggers;
}

// The same of what the service holds, sorted.
QStringList servedAs(const QJsonArray &items, const QString &key, const QString &value = {})
{
    // With a value key, an item with word "zed" and replacement "Zed" becomes "zed=Zed", the same
    // form localDictionary() gives; without one it is just "zed".
    QStringList list;
    for (const QJsonValue &item : items)
        list.append(item[key].toString() + (value.isEmpty() ? QString() : QLatin1Char('=') + item[value].toString()));
    // The order on the service depends on which device appended what, so sorting keeps it out of
    // the comparison.
    list.sort();
    return list;
}

// The id is built from the word, "other_zed" for "zed", and so stands for an entry that this
// device did not create.
QJsonObject servedWord(const QString &w, const QString &replacement)
{
    return {{QStringLiteral("id"), QStringLiteral("other_") + w}, {QStringLiteral("word"), w},
        {QStringLiteral("replacement"), replacement},
        {QStringLiteral("updated_at"), QStringLiteral("2026-01-15T10:20:30Z")}};
}

QJsonObject folder(const QString &id, const std::optional<QString> &parent)
{
    QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("name"), id},
        {QStringLiteral("icon"), QStringLiteral("folder")}, {QStringLiteral("sort_order"), 1},
        {QStringLiteral("is_system"), false}, {QStringLiteral("updated_at"), QStringLiteral("2026-01-01T10:00:00Z")}};
    // A root folder leaves parent_id out altogether instead of sending it as null or empty.
    if (parent)
        object.insert(QStringLiteral("parent_id"), *parent);
    return object;
}

} // namespace

// Every domain against the fake service, on one device: the local stores, the service's copies and
// the passes.
struct PassRig
{
    // Declared first, so it is set up before the other members and torn down after them.
    test::TempHome home;
    FakeService service;
    // Built on the service in the constructor body and declared after it, so both fakes are
    // destroyed while the service still exists.
    std::unique_ptr<FakeNotesCloud> notesCloud;
    std::unique_ptr<FakeSyncDomains> lists;
    // The service's routes are given the addresses of these two members, so the rig has to stay
    // where it was built.
    FakeSyncDomains::Domain transforms;
    FakeSyncDomains::Domain workflows;
    std::unique_ptr<ConfigStore> config;
    MemoryWorkflowStore workflowStore;
    QString base;

    PassRig()
    {
        // The hooks must be filled before the database is constructed, because it receives them
        // there. The row about blanked bodies relies on them for its revisions.
        NotesDatabaseHooks hooks;
        NotesVersionHistory::install(hooks);
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>(QString(), hooks));
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        // A QVERIFY here would merely return from the constructor and the row would carry on
        // without a service, so a failed start ends the whole run.
        if (!service.start())
            qFatal("the fake service did not start");
        notesCloud = std::make_unique<FakeNotesCloud>(service, QStringLiteral("/v1"));
        lists = std::make_unique<FakeSyncDomains>(service, QStringLiteral("/v1"));
        FakeSyncDomains::route(service, kTransformsPath, &transforms);
        FakeSyncDomains::route(service, kWorkflowsPath, &workflows);
        base = service.baseUrl(QStringLiteral("/v1")).toString();
        config = std::make_unique<ConfigStore>();
        VoiceWorkflowStore::install(&workflowStore);
    }
    ~PassRig()
    {
        // The destructor body runs before the members are destroyed, so the global pointer to
        // workflowStore is cleared while the store is still alive, and both databases go before
        // the temporary home does.
        VoiceWorkflowStore::install(nullptr);
        NotesDatabase::replaceShared(nullptr);
        LocalDatabase::replaceShared(nullptr);
    }

    NotesDatabase &notes() { return NotesDatabase::shared(); }
    LocalDatabase &local() { return LocalDatabase::shared(); }
    QString token() const { return QStringLiteral("tok"); }
    // A notes sync; false when it threw.
    bool syncNotes()
    {
        // Turns a thrown error into a result, because the row with the refused push expects the
        // pass to fail. The list passes have no such wrapper, so an error they throw leaves the
        // row.
        try {
            runTask(SyncService::syncNotes(base, token()));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    // The next pass reads every page, as after a failed or stale delta.
    void forgetFullyLoaded() { notes().setNotesCloudFullyLoaded(false); }
    // Leaves notes out; a row that wants all the domains calls syncNotes() as well.
    void syncEveryList()
    {
        runTask(SyncService::syncDictionary(base, token()));
        runTask(SyncService::syncSnippets(base, token()));
        runTask(SyncService::syncTransforms(base, token(), config.get()));
        runTask(SyncService::syncWorkflows(base, token()));
        runTask(SyncService::syncHistory(base, token()));
    }
    // Counts from the last clearRequests(), so rows clear the log first when they address the
    // pushes by index.
    QList<RecordedRequest> notePuts() const { return service.requests("PUT", QStringLiteral("/v1/sync/notes")); }
    int allPuts() const
    {
        // Spans all paths, notes included, and like notePuts() starts from the last
        // clearRequests().
        int puts = 0;
        for (const RecordedRequest &request : service.requests())
            puts += request.method == "PUT" ? 1 : 0;
        return puts;
    }
    // `count` notes on the service, taken in by a first pass.
    void syncedNotes(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Zero-padded to three digits, so 7 gives "n007" and the ids sort in numeric order up
            // to 999.
            const QString id = QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
            notesCloud->notes.insert(id,
                FakeNotesCloud::note(
                    id, QStringLiteral("title %1").arg(i), QStringLiteral("2026-01-01T10:00:00Z"), kInbox));
        }
        // The notes were inserted straight into the collection, so the version that goes with them
        // is set by hand.
        notesCloud->version = 5;
        // A failing check returns from this helper only; the calling row continues and may then
        // dereference a note that was not taken in.
        QVERIFY(syncNotes());
        QCOMPARE(notes().notes(NotesDatabase::ListFilter {}).size(), count);
    }
    QJsonObject servedNote(const QString &id) const { return notesCloud->notes.value(id); }
    QList<NotesSyncPayload::Note> noteConflicts() const
    {
        return SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey));
    }
};

using Passes = std::function<void(PassRig &)>;
// Lets QtTest keep the function in a QVariant, which addColumn and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Passes)

class TestSyncPasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        MurmelaNotifier::setCenter(std::make_shared<SilentCenter>());
        // Retries follow without a wait, so the row with the transport failure does not slow the
        // run.
        Notes::setRetryPause([](int) { return 0; });
    }

    // Both overrides are process-wide and outlive the rig, so they are cleared after each row,
    // including one that failed.
    void cleanup()
    {
        Notes::setRetryPause(nullptr);
        MurmelaNotifier::setCenter(nullptr);
    }

    // Each row arranges this device and the service, runs its passes and checks what the user sees
    // here and what the service holds afterwards: no pass loses an edit or brings back a deletion.
    void noPassLosesAnEditOrBringsBackADeletion_data()
    {
        // The rows are only stored here and run later, each with its own rig. A failed check
        // returns from the row's function, which skips the rest of that row but still lets the rig
        // be destroyed.
        QTest::addColumn<Passes>("passes");

        QTest::newRow("full read: a note trashed here stays trashed") << Passes([](PassRig &rig) {
            rig.syncedNotes(2);
            QVERIFY(rig.notes().deleteNote(QStringLiteral("n000")));
            // A change on another note proves that the pass really took in the service's state,
            // and did not keep the trashed note by reading nothing.
            rig.notesCloud->putNote(FakeNotesCloud::note(QStringLiteral("n001"), QStringLiteral("edited there"),
                QStringLiteral("2026-02-01T10:00:00Z"), kInbox));
            rig.forgetFullyLoaded();
            QVERIFY(rig.syncNotes());
            QVERIFY(!rig.notes().note(QStringLiteral("n000")));
            QCOMPARE(rig.notes().recentlyDeletedNotes().size(), 1);
            QCOMPARE(rig.notes().note(QStringLiteral("n001"))->title, QStringLiteral("edited there"));
            // A filled deleted_at on the service shows that the deletion made here was pushed, not
            // just kept locally.
            QVERIFY(!rig.servedNote(QStringLiteral("n000"))[QStringLiteral("deleted_at")].toString().isEmpty());
            QVERIFY(!rig.notes().hasSyncDirty());
            // The service's older copy of the note is no conflict.
            QVERIFY(rig.noteConflicts().isEmpty());
        });

        QTest::newRow("full read: an unsent edit stays and the service's copy is a conflict") << Passes(
            [](PassRig &rig) {
                rig.syncedNotes(2);
                NoteItem mine = *rig.notes().note(QStringLiteral("n000"));
                mine.body = QStringLiteral("edited here");
                QVERIFY(rig.notes().updateNote(mine));
                // Another device's later edit of the same note.
                rig.notesCloud->putNote(
                    FakeNotesCloud::note(QStringLiteral("n000"), QStringLiteral("edited there"), inAnHour(), kInbox));
                rig.forgetFullyLoaded();
                QVERIFY(rig.syncNotes());
                // The local edit stays although the served copy is stamped an hour ahead, so the
                // later time alone must not decide. The copy that gives way has to survive as the
                // conflict checked below.
                QCOMPARE(rig.notes().note(QStringLiteral("n000"))->body, QStringLiteral("edited here"));
                QCOMPARE(rig.servedNote(QStringLiteral("n000"))[QStringLiteral("body")].toString(),
                    QStringLiteral("edited here"));
                QCOMPARE(rig.noteConflicts().size(), 1);
                QCOMPARE(rig.noteConflicts().first().title, QStringLiteral("edited there"));
            });

        QTest::newRow("hostile: deletions dated 1970 and updated in 2099 go to the trash") << Passes([](PassRig &rig) {
            rig.syncedNotes(50);
            for (QJsonObject &row : rig.notesCloud->notes) {
                row.insert(QStringLiteral("deleted_at"), QStringLiteral("1970-01-01T00:00:00Z"));
                row.insert(QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00Z"));
            }
            ++rig.notesCloud->version;
            rig.forgetFullyLoaded();
            QVERIFY(rig.syncNotes());
            const QList<NoteItem> trash = rig.notes().recentlyDeletedNotes();
            QCOMPARE(trash.size(), 50);
            // The notes reach the trash with their content, so the user can still recognise and
            // restore them.
            QCOMPARE(trash.first().title.left(6), QStringLiteral("title "));
            // Ordered as now, not as 2099.
            QVERIFY(trash.first().updatedAt <= QDateTime::currentDateTimeUtc());
            QVERIFY(rig.notes().notes(NotesDatabase::ListFilter {}).isEmpty());
            // Nothing was removed from the service either: the 50 rows are still there, marked as
            // deleted.
            QCOMPARE(rig.notesCloud->notes.size(), 50);
        });

        QTest::newRow("hostile: deletions in a delta go to the trash as well") << Passes([](PassRig &rig) {
            rig.syncedNotes(20);
            // The ids are copied first because putNote changes the collection that the loop would
            // otherwise be walking.
            const QStringList ids = rig.notesCloud->notes.keys();
            for (const QString &id : ids) {
                QJsonObject row = rig.servedNote(id);
                row.insert(QStringLiteral("deleted_at"), QStringLiteral("1970-01-01T00:00:00Z"));
                row.insert(QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00Z"));
                rig.notesCloud->putNote(row);
            }
            QVERIFY(rig.syncNotes());
            // The one page request is from the first pass in syncedNotes(), so the deletions did
            // arrive as a delta and not through a full read.
            QCOMPARE(rig.service.count("GET", QStringLiteral("/v1/sync/notes/page")), 1);
            QCOMPARE(rig.notes().recentlyDeletedNotes().size(), 20);
            // If the served date of 1970 had been stored as the time of deletion, this purge would
            // take all 20 notes. They stay because their time in the trash counts from their
            // arrival here.
            rig.notes().purgeExpiredDeletedNotes();
            QCOMPARE(rig.notes().recentlyDeletedNotes().size(), 20);
            QCOMPARE(rig.notesCloud->notes.size(), 20);
        });

        QTest::newRow("hostile: blanked bodies keep the replaced ones as revisions") << Passes([](PassRig &rig) {
            rig.syncedNotes(50);
            for (QJsonObject &row : rig.notesCloud->notes) {
                row.insert(QStringLiteral("title"), QString());
                row.insert(QStringLiteral("body"), QString());
                row.insert(QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00Z"));
            }
            ++rig.notesCloud->version;
            rig.forgetFullyLoaded();
            QVERIFY(rig.syncNotes());
            for (const NoteItem &note : rig.notes().notes(NotesDatabase::ListFilter {})) {
                QVERIFY(note.body.isEmpty());
                QVERIFY(note.updatedAt <= QDateTime::currentDateTimeUtc());
                const auto revisions = NotesVersionHistory::list(rig.notes(), note.id);
                // One revision for one overwrite: the text that was there before the blank copy
                // came in.
                QCOMPARE(revisions.size(), 1);
                // The fake gives a note titled "title 7" the body "title 7 body", so this ties
                // each revision to its own note without knowing the index.
                QCOMPARE(revisions.first().body, revisions.first().title + QStringLiteral(" body"));
            }
            // The loop above would pass on an empty list, so the count makes sure that it checked
            // all 50 notes.
            QCOMPARE(rig.notes().notes(NotesDatabase::ListFilter {}).size(), 50);
        });

        QTest::newRow("hostile: a 20,000-deep folder chain, a cycle and a self-parent") << Passes([](PassRig &rig) {
            rig.syncedNotes(1);
            std::optional<QString> parent;
            // The parent is unset in the first round, so chain-0 is a root, chain-1 lies in
            // chain-0, and so on down to chain-19999.
            for (int i = 0; i < 20000; ++i) {
                const QString id = QStringLiteral("chain-%1").arg(i);
                rig.notesCloud->folders.insert(id, folder(id, parent));
                parent = id;
            }
            rig.notesCloud->folders.insert(
                QStringLiteral("loop-a"), folder(QStringLiteral("loop-a"), QStringLiteral("loop-b")));
            rig.notesCloud->folders.insert(
                QStringLiteral("loop-b"), folder(QStringLiteral("loop-b"), QStringLiteral("loop-a")));
            rig.notesCloud->folders.insert(
                QStringLiteral("self"), folder(QStringLiteral("self"), QStringLiteral("self")));
            ++rig.notesCloud->version;
            rig.forgetFullyLoaded();
            QVERIFY(rig.syncNotes());
            // The result includes the folder asked about: chain-0 and the 19,999 below it make
            // 20,000. A walk that recursed once per level could exhaust the stack here.
            QCOMPARE(rig.notes().descendantFolderIDs(QStringLiteral("chain-0")).size(), 20000);
            // The climb towards the root stops one past the limit instead of counting all 20,000
            // levels.
            QCOMPARE(rig.notes().folderDepth(QStringLiteral("chain-19999")), NotesDatabase::kMaxFolderDepth + 1);
            // The climb counts loop-a and loop-b, then ends on meeting loop-a again.
            QCOMPARE(rig.notes().folderDepth(QStringLiteral("loop-a")), 2);
            QCOMPARE(rig.notes().descendantFolderIDs(QStringLiteral("self")), QStringList {QStringLiteral("self")});
            // This row added 20,000 + 2 + 1 = 20,003 folders. The service must hold more than
            // that, since it also has folders that did not come from here.
            QVERIFY(rig.notesCloud->folders.size() > 20003);
        });

        QTest::newRow("a refused push is not sent again; the next edit goes under a new key")
            << Passes([](PassRig &rig) {
                   rig.syncedNotes(1);
                   const auto first = rig.notes().createNote(kInbox, QStringLiteral("first"), QStringLiteral("one"));
                   rig.notesCloud->putStatus = 400;
                   rig.service.clearRequests();
                   QVERIFY(!rig.syncNotes());
                   // A status of 400 is an answer, not a lost connection, so the pass must not
                   // repeat the push.
                   QCOMPARE(rig.notePuts().size(), 1);
                   const QByteArray refused = rig.notePuts().first().header("X-Murmela-Idempotency-Key");
                   QCOMPARE(NotesSyncStatus::shared().state(),
                       NotesSyncStatus::State::failed(NotesSyncError::unexpectedStatus(400).message()));
                   // With no push kept for resending, the next pass builds a new one from the
                   // current state. The dirty mark has to remain, or the first note would never be
                   // sent.
                   QVERIFY(!rig.notes().pendingPut());
                   QVERIFY(rig.notes().hasSyncDirty());

                   rig.notesCloud->putStatus = 200;
                   const auto second = rig.notes().createNote(kInbox, QStringLiteral("second"), QStringLiteral("two"));
                   QVERIFY(rig.syncNotes());
                   // The log was not cleared after the refusal, so index 1 is the first push of
                   // the second pass. Reusing the old key for a different body would let a service
                   // take it for a repeat of the refused request.
                   QVERIFY(rig.notePuts()[1].header("X-Murmela-Idempotency-Key") != refused);
                   // The note from the refused push arrives together with the new one.
                   QVERIFY(rig.notesCloud->notes.contains(first->id) && rig.notesCloud->notes.contains(second->id));
                   QVERIFY(!rig.notes().hasSyncDirty());
                   QCOMPARE(NotesSyncStatus::shared().state(), NotesSyncStatus::State::synced(rig.notesCloud->version));
               });

        QTest::newRow("a transport failure sends the same body again under the same key") << Passes([](PassRig &rig) {
            rig.syncedNotes(1);
            const auto mine = rig.notes().createNote(kInbox, QStringLiteral("mine"), QStringLiteral("words"));
            rig.notesCloud->hangUpNextAnswer = true;
            rig.service.clearRequests();
            // The retry happens inside the same pass, which therefore still succeeds.
            QVERIFY(rig.syncNotes());
            QCOMPARE(rig.notePuts().size(), 2);
            // Without an answer the device cannot know whether the push was applied; an unchanged
            // key and body let the service recognise the second one as a repeat.
            QCOMPARE(rig.notePuts()[1].header("X-Murmela-Idempotency-Key"),
                rig.notePuts()[0].header("X-Murmela-Idempotency-Key"));
            QCOMPARE(rig.notePuts()[1].body, rig.notePuts()[0].body);
            QVERIFY(rig.notesCloud->notes.contains(mine->id));
            QVERIFY(rig.notes().note(mine->id));
            QVERIFY(!rig.notes().hasSyncDirty());
        });

        QTest::newRow("a word deleted here stays deleted while the service moved on") << Passes([](PassRig &rig) {
            QVERIFY(rig.local().addDictionary(QStringLiteral("kube"), QStringLiteral("Kubernetes")));
            QVERIFY(rig.local().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
            QVERIFY(rig.local().addSnippet(QStringLiteral("sig"), QStringLiteral("Regards")));
            // The first passes put the entries on the service, so that the later deletions concern
            // something both sides know.
            runTask(SyncService::syncDictionary(rig.base, rig.token()));
            runTask(SyncService::syncSnippets(rig.base, rig.token()));
            for (const DictionaryEntry &entry : rig.local().dictionaryEntries()) {
                if (entry.word == QLatin1String("teh"))
                    QVERIFY(rig.local().deleteDictionaryEntry(entry.id));
            }
            QVERIFY(rig.local().deleteSnippet(rig.local().snippetEntries().first().id));
            // Another device added to both lists meanwhile.
            rig.lists->dictionary.items.append(servedWord(QStringLiteral("zed"), QStringLiteral("Zed")));
            // The service is now ahead of the version this device last saw, so the deletion has to
            // be merged with the new word instead of replacing the list.
            ++rig.lists->dictionary.version;
            rig.lists->snippets.items.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("other")},
                {QStringLiteral("trigger"), QStringLiteral("addr")},
                {QStringLiteral("expansion"), QStringLiteral("Street 1")},
                {QStringLiteral("updated_at"), QStringLiteral("2026-01-15T10:20:30Z")}});
            ++rig.lists->snippets.version;
            runTask(SyncService::syncDictionary(rig.base, rig.token()));
            runTask(SyncService::syncSnippets(rig.base, rig.token()));
            // Both directions show in one result: "teh" does not return from the service's list,
            // and "zed" is not dropped by the local push.
            const QStringList words {QStringLiteral("kube=Kubernetes"), QStringLiteral("zed=Zed")};
            QCOMPARE(localDictionary(), words);
            QCOMPARE(
                servedAs(rig.lists->dictionary.items, QStringLiteral("word"), QStringLiteral("replacement")), words);
            QCOMPARE(localTriggers(), QStringList {QStringLiteral("addr")});
            QCOMPARE(
                servedAs(rig.lists->snippets.items, QStringLiteral("trigger")), QStringList {QStringLiteral("addr")});
        });

        QTest::newRow("a history row whose upload answer was lost is marked, not duplicated")
            << Passes([](PassRig &rig) {
                   rig.local().insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"),
                       QStringLiteral("said once"));
                   rig.lists->history.version = 2;
                   rig.lists->history.loseNextAnswer = true;
                   runTask(SyncService::syncHistory(rig.base, rig.token()));
                   // The service stored the row even though the device got no answer, so the local
                   // row is still unmarked at this point.
                   QCOMPARE(rig.lists->history.items.size(), 1);
                   runTask(SyncService::syncHistory(rig.base, rig.token()));
                   const QList<HistoryEntry> rows = rig.local().recentHistory(10);
                   QCOMPARE(rows.size(), 1);
                   // The cloud id is derived from the local row's id, so the second pass can match
                   // the served row to the local one.
                   QCOMPARE(rows.first().cloudId, historyCloudId(rows.first().id));
                   QVERIFY(rig.local().unsyncedHistory(10).isEmpty());
                   QCOMPARE(rig.lists->history.items.size(), 1);
                   // One upload over both passes: the second marked the row from what the service
                   // already held.
                   QCOMPARE(rig.service.count("PUT", QStringLiteral("/v1/sync/history")), 1);
               });

        QTest::newRow("an idle pass of each domain sends nothing") << Passes([](PassRig &rig) {
            rig.syncedNotes(3);
            QVERIFY(rig.local().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
            QVERIFY(rig.local().addSnippet(QStringLiteral("sig"), QStringLiteral("Regards")));
            rig.config->config().customTransforms.items = {{QStringLiteral("t1"), QStringLiteral("Tidy"),
                QStringLiteral("tidy it"), std::nullopt, true, std::nullopt}};
            rig.workflowStore.workflows = {{QStringLiteral("w1"), QStringLiteral("Mail"), QStringLiteral("as mail"),
                true, false, false, QStringLiteral("2026-01-01T00:00:00Z")}};
            rig.local().insertHistory(
                QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("said"));
            rig.syncEveryList();
            // The log still includes the pass in syncedNotes(): with one push for each of the five
            // lists, that leaves one for notes.
            QCOMPARE(rig.allPuts(), 6);
            rig.service.clearRequests();
            QVERIFY(rig.syncNotes());
            rig.syncEveryList();
            // The second round makes sure that the first idle one left nothing behind to send.
            rig.syncEveryList();
            QCOMPARE(rig.allPuts(), 0);
            QCOMPARE(localDictionary(), QStringList {QStringLiteral("teh=the")});
            QCOMPARE(
                servedAs(rig.lists->dictionary.items, QStringLiteral("word")), QStringList {QStringLiteral("teh")});
            QCOMPARE(rig.workflows.items.size(), 1);
            QCOMPARE(rig.notesCloud->notes.size(), 3);
        });
    }

    void noPassLosesAnEditOrBringsBackADeletion()
    {
        QFETCH(Passes, passes);
        // Built anew for each row and after init(), so no row sees the stores or served items of
        // another.
        PassRig rig;
        passes(rig);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSyncPasses)
#include "tst_syncpasses.moc"
