/*
 * Runs the notes sync between a real local store and a fake notes cloud, and checks what went over
 * the wire, what each side holds afterwards and what was set aside as a conflict. sync() runs a
 * pass to its end, while countedSync() starts one that the test can watch in flight. A local
 * change stays journalled as dirty, and a push keeps its key and body as pending, until an answer
 * confirms them; the tests of lost answers, failures and a killed process rest on that. Store,
 * notification centre and retry pause are process-wide, so init() sets them and cleanup() takes
 * them back.
 */
#include <QtTest>

#include <QFile>

#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "notes/database/NotesDatabase.h"
#include "notes/services/NotesSyncStatus.h"
#include "platform/UserNotificationCenter.h"
#include "storage/StorageTestSupport.h"
#include "storage/SyncConflictStore.h"
#include "sync/NotesSync.h"
#include "support/ChildProcess.h"
#include "support/FakeNotesCloud.h"
#include "support/FakeService.h"
#include "support/HeldDefaultsWrites.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::SyncService;
using test::FakeNotesCloud;
using test::FakeResponse;
using test::FakeService;
using test::RecordedRequest;
using test::runTask;

namespace {

const QString kNotesInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// Keeps notification requests in the order they come, so that a test can count them and read their
// text.
class NoteRecordingCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override { requests.append(request); }
    QList<UserNotificationRequest> requests;
};

// A note in the inbox with the least a merge needs. Without a title it takes its id as one, and
// both times are `updatedAt`.
NotesSyncPayload::Note row(const QString &id, const QString &updatedAt, const QString &title = {})
{
    NotesSyncPayload::Note note;
    note.id = id;
    note.folder_id = kNotesInbox;
    note.title = title.isEmpty() ? id : title;
    note.checklist_json = QStringLiteral("[]");
    note.created_at = updatedAt;
    note.updated_at = updatedAt;
    return note;
}

QStringList rowIDs(const QJsonArray &rows)
{
    QStringList list;
    for (const QJsonValue &value : rows)
        list.append(value[QStringLiteral("id")].toString());
    // Sorted, so that a comparison does not depend on the order in which rows were sent.
    list.sort();
    return list;
}

// `done` rises only when the pass ends without throwing, and it must outlive the task. The strings
// are taken by value because the coroutine reads them after its caller has gone on.
QCoro::Task<void> countedSync(QString base, QString token, int *done)
{
    co_await SyncService::syncNotes(base, token);
    ++*done;
}

} // namespace

class TestNotesSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeNotesCloud> m_cloud;
    // Shared with the notifier; this handle lets the tests read what was requested.
    std::shared_ptr<NoteRecordingCenter> m_center;
    QString m_base;

    NotesDatabase &db() { return NotesDatabase::shared(); }
    void sync() { runTask(SyncService::syncNotes(m_base, QStringLiteral("tok"))); }
    QList<RecordedRequest> puts() const { return m_service->requests("PUT", QStringLiteral("/v1/sync/notes")); }
    void serve(int count, const QString &prefix = QStringLiteral("cloud-"))
    {
        for (int i = 0; i < count; ++i) {
            // Padded to four digits so that the ids sort as their numbers do: 7 gives
            // "cloud-0007", which comes before "cloud-0010".
            const QString id = prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            m_cloud->notes.insert(
                id, FakeNotesCloud::note(id, id, QStringLiteral("2026-01-01T10:00:00Z"), kNotesInbox));
        }
        // The notes go straight into the map, so the version the cloud reports is set by hand.
        m_cloud->version = 5;
    }

private Q_SLOTS:
    void init()
    {
        // The home comes first, since the store created next belongs in it, and the cloud comes
        // after the service it is built on.
        m_home = std::make_unique<test::TempHome>();
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_cloud = std::make_unique<FakeNotesCloud>(*m_service, QStringLiteral("/v1"));
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_center = std::make_shared<NoteRecordingCenter>();
        MurmelaNotifier::setCenter(m_center);
        // Retries follow at once; otherwise the tests with failing passes would sit through the
        // real pauses.
        Notes::setRetryPause([](int) { return 0; });
    }

    void cleanup()
    {
        // Global hooks are cleared first, then the objects go in the reverse order of init(): the
        // cloud before the service it refers to, the store before its home.
        Notes::setRetryPause(nullptr);
        MurmelaNotifier::setCenter(nullptr);
        m_cloud.reset();
        m_service.reset();
        NotesDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    void pagesFollowTheCursorAndStopWithoutOne()
    {
        // At 100 notes a page, 250 notes take three requests. The first is asked for by offset;
        // the last starts at cursor 200 and brings the remaining 50.
        serve(250);
        const auto remote = runTask(Notes::fetchAllNotesPages(m_base, QStringLiteral("tok")));
        QVERIFY(remote);
        QCOMPARE(remote->payload.notes.size(), 250);
        const auto pages = m_service->requests("GET", QStringLiteral("/v1/sync/notes/page"));
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].query.toString(), QStringLiteral("limit=100&offset=0"));
        QCOMPARE(pages[2].query.toString(), QStringLiteral("limit=100&cursor=200"));
        // The fetch itself records the total and the loaded mark in the store; no full sync has
        // run here.
        QCOMPARE(db().notesCloudNotesTotal(), 250);
        QCOMPARE(db().syncMeta(QStringLiteral("notes_cloud_fully_loaded")), QStringLiteral("1"));

        // More said to follow, but no cursor to follow: one request, and a load known to be partial.
        m_service->clearRequests();
        // Served under /v2, apart from the fake cloud's /v1. The answer holds one note of a stated
        // total of 7 and says has_more with an empty cursor.
        m_service->addRoute("GET", QStringLiteral("/v2/sync/notes/page"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("version"), 3}, {QStringLiteral("folders"), QJsonArray()},
                    {QStringLiteral("tags"), QJsonArray()},
                    {QStringLiteral("notes"),
                        QJsonArray {FakeNotesCloud::note(QStringLiteral("n"), QStringLiteral("t"),
                            QStringLiteral("2026-01-01T10:00:00Z"), kNotesInbox)}},
                    {QStringLiteral("notes_total"), 7}, {QStringLiteral("offset"), 0}, {QStringLiteral("limit"), 100},
                    {QStringLiteral("has_more"), true}, {QStringLiteral("next_cursor"), QString()}}));
        const auto partial = runTask(
            Notes::fetchAllNotesPages(m_service->baseUrl(QStringLiteral("/v2")).toString(), QStringLiteral("tok")));
        QVERIFY(partial);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v2/sync/notes/page")), 1);
        QCOMPARE(db().syncMeta(QStringLiteral("notes_cloud_fully_loaded")), QStringLiteral("0"));
    }

    // Each row sets the two times of the same note, whether the local one has an unsent edit,
    // which copy must stay and whether the other is set aside.
    void mergeKeepsTheLaterRow_data()
    {
        QTest::addColumn<QString>("localAt");
        QTest::addColumn<QString>("remoteAt");
        QTest::addColumn<bool>("journalled");
        QTest::addColumn<QString>("kept"); // "local" or "remote"
        QTest::addColumn<bool>("listed"); // the service's copy kept aside as a conflict

        QTest::newRow("whole seconds, local newer") << "2026-03-01T10:00:05Z"
                                                    << "2026-03-01T10:00:01Z" << false << "local" << false;
        QTest::newRow("whole seconds, remote newer") << "2026-03-01T10:00:01Z"
                                                     << "2026-03-01T10:00:05Z" << false << "remote" << false;
        QTest::newRow("fractions, local newer") << "2026-03-01T10:00:01.500Z"
                                                << "2026-03-01T10:00:01.250Z" << false << "local" << false;
        QTest::newRow("mixed forms, local newer") << "2026-03-01T10:00:02Z"
                                                  << "2026-03-01T10:00:01.999Z" << false << "local" << false;
        // Times are compared as instants, not as text: both are the same moment, yet as strings
        // the local one would sort later, because "Z" comes after ".".
        QTest::newRow("tie goes to the service") << "2026-03-01T10:00:01Z"
                                                 << "2026-03-01T10:00:01.000Z" << false << "remote" << false;
        // The same tie goes the other way once the note is journalled. Nothing is set aside, as
        // the service's copy is not the later one.
        QTest::newRow("tie kept by an unsent edit") << "2026-03-01T10:00:01Z"
                                                    << "2026-03-01T10:00:01Z" << true << "local" << false;
        // The service's copy is eight seconds later and still does not replace the edit, so it has
        // to be listed or it would be lost.
        QTest::newRow("an unsent edit outranks a later copy") << "2026-03-01T10:00:01Z"
                                                              << "2026-03-01T10:00:09Z" << true << "local" << true;
        // A date without a time does not count as a readable time, so the local copy stays even
        // without an unsent edit.
        QTest::newRow("unreadable remote loses") << "2026-03-01T10:00:01Z"
                                                 << "2026-03-01" << false << "local" << false;
    }

    void mergeKeepsTheLaterRow()
    {
        QFETCH(QString, localAt);
        QFETCH(QString, remoteAt);
        QFETCH(bool, journalled);
        QFETCH(QString, kept);
        QFETCH(bool, listed);

        // "mine" exists on the local side only. It has to come through the merge, which is why two
        // notes are expected below.
        NotesSyncPayload local;
        local.notes = {row(QStringLiteral("a"), localAt, QStringLiteral("local")),
            row(QStringLiteral("mine"), QStringLiteral("2026-01-01T00:00:00Z"))};
        NotesSyncPayload remote;
        remote.notes = {row(QStringLiteral("a"), remoteAt, QStringLiteral("remote"))};
        // The service's copy a tombstone: a newer local edit still wins over it.
        remote.notes[0].deleted_at = remoteAt;
        Notes::Journalled dirty;
        if (journalled)
            dirty.notes.insert(QStringLiteral("a"));

        QList<NotesSyncPayload::Note> keptAside;
        const NotesSyncPayload merged = Notes::mergeNotesSnapshots(local, remote, dirty, &keptAside);
        QCOMPARE(merged.notes.size(), 2);
        const auto a = std::find_if(
            merged.notes.cbegin(), merged.notes.cend(), [](const auto &n) { return n.id == QLatin1String("a"); });
        QCOMPARE(a->title, kept);
        // A later copy left to an unsent edit is a conflict for the user to settle.
        QCOMPARE(keptAside.size(), listed ? 1 : 0);
        // The merged payload carries a reminders list even when it is empty, as opposed to leaving
        // the field unset.
        QVERIFY(merged.reminders && merged.reminders->isEmpty());
    }

    void aFirstPassTakesTheCopyAndAnIdlePassSendsNothing()
    {
        serve(3);
        sync();
        QCOMPARE(db().notes(NotesDatabase::ListFilter {}).size(), 3);
        // The first pass pushes once although nothing was changed here; the passes after it show
        // that this does not repeat.
        QCOMPARE(puts().size(), 1);
        QCOMPARE(NotesSyncStatus::shared().state(), NotesSyncStatus::State::synced(m_cloud->version));

        m_service->clearRequests();
        sync();
        sync();
        // With nothing dirty, each of the two passes costs one delta read: no push and no paged
        // load.
        QCOMPARE(puts().size(), 0);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/notes/page")), 0);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/notes/delta")), 2);

        // An applied delta keeps the store known whole: the next pass asks for a delta again.
        m_cloud->putNote(FakeNotesCloud::note(
            QStringLiteral("other-device"), QStringLiteral("t"), QStringLiteral("2026-02-01T10:00:00Z"), kNotesInbox));
        sync();
        sync();
        QVERIFY(db().note(QStringLiteral("other-device")));
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/notes/page")), 0);
        // A note that came from the service is not journalled as a local change, so it is not sent
        // back.
        QCOMPARE(puts().size(), 0);

        // One local change: only that note goes.
        const auto mine = db().createNote(kNotesInbox, QStringLiteral("mine"), QStringLiteral("words"));
        QVERIFY(mine);
        sync();
        QCOMPARE(puts().size(), 1);
        const QJsonObject body = puts().last().jsonBody();
        // The push names the changed note alone and says it is no full snapshot, since the service
        // holds other notes that are missing from the body.
        QCOMPARE(rowIDs(body[QStringLiteral("notes")].toArray()), QStringList {mine->id});
        QCOMPARE(body[QStringLiteral("full_snapshot")].toBool(), false);
        QVERIFY(!db().hasSyncDirty());
        QVERIFY(m_cloud->notes.contains(mine->id));
    }

    void aDirtyNoteSurvivesADeltaAsAConflict()
    {
        serve(2);
        sync();
        // The lowest id, "cloud-0000". Both sides now change this note: here its body, on the
        // service its title and time.
        const QString id = m_cloud->notes.firstKey();
        NoteItem local = *db().note(id);
        local.body = QStringLiteral("edited here");
        QVERIFY(db().updateNote(local));
        m_cloud->putNote(FakeNotesCloud::note(
            id, QStringLiteral("edited there"), QStringLiteral("2026-05-01T10:00:00Z"), kNotesInbox));
        m_service->clearRequests();
        sync();

        // The local edit stays and also reaches the service. The service's version lives on in the
        // conflict list, and the user is told once.
        QCOMPARE(db().note(id)->body, QStringLiteral("edited here"));
        QCOMPARE(m_cloud->notes.value(id)[QStringLiteral("body")].toString(), QStringLiteral("edited here"));
        const auto conflicts
            = SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey));
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0].title, QStringLiteral("edited there"));
        QCOMPARE(m_center->requests.size(), 1);
    }

    // One row this device cannot read refuses nothing else: the others are taken and the pull
    // goes on, and the bad row waits with the conflicts, as it came.
    void aMalformedRowCostsOnlyItself()
    {
        serve(1);
        sync();
        QJsonObject bad = FakeNotesCloud::note(
            QStringLiteral("bad-row"), QStringLiteral("Dentist"), QStringLiteral("2026-02-01T10:00:00Z"), kNotesInbox);
        // Text under "pinned" is what makes the row unreadable; otherwise it is built like the
        // good one.
        bad.insert(QStringLiteral("pinned"), QStringLiteral("yes"));
        m_cloud->putNote(bad);
        m_cloud->putNote(FakeNotesCloud::note(QStringLiteral("good-row"), QStringLiteral("Groceries"),
            QStringLiteral("2026-02-01T10:00:00Z"), kNotesInbox));
        sync();

        QVERIFY(db().note(QStringLiteral("good-row")));
        QVERIFY(!db().note(QStringLiteral("bad-row")));
        // The cursor moves past the bad row too; if it stopped there, later passes would meet the
        // same row again.
        QCOMPARE(db().notesCloudVersion(), m_cloud->version);
        const QJsonArray kept = SyncConflictStore::storedArray(QLatin1String(SyncConflictStore::kNotesUnreadKey));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0][QStringLiteral("kind")].toString(), QStringLiteral("notes"));
        QCOMPARE(kept[0][QStringLiteral("id")].toString(), QStringLiteral("bad-row"));
        // The raw text parses back to the very object the service sent, with the wrongly typed
        // field still in it.
        QCOMPARE(QJsonDocument::fromJson(kept[0][QStringLiteral("raw")].toString().toUtf8()).object(), bad);
        // The title is the user's own text and must not end up in the log.
        QVERIFY(!test::readLog().contains(QStringLiteral("Dentist")));
    }

    // The row kept aside reaches the disk before the cursor passes it, since the service does not
    // send it again; the pass waits for the write without holding the main thread.
    void aKeptRowIsOnDiskBeforeTheCursorPassesIt()
    {
        serve(1);
        sync();
        const qint64 before = db().notesCloudVersion();
        QJsonObject bad = FakeNotesCloud::note(
            QStringLiteral("bad-row"), QStringLiteral("Dentist"), QStringLiteral("2026-02-01T10:00:00Z"), kNotesInbox);
        bad.insert(QStringLiteral("pinned"), QStringLiteral("yes"));
        m_cloud->putNote(bad);
        // Reads the defaults file itself, because storedArray() already shows the row while its
        // write is still held back. A file that cannot be opened counts as not holding it.
        const auto keptOnDisk = [] {
            QFile file(Paths::userDefaultsFile());
            return file.open(QIODevice::ReadOnly)
                && UserDefaults::decodeFile(file.readAll())
                       .values.contains(QLatin1String(SyncConflictStore::kNotesUnreadKey));
        };
        // An optional, so that the hold can be ended in the middle of the test.
        std::optional<test::HeldDefaultsWrites> held(std::in_place);
        int done = 0;
        // Started without runTask(), so the test goes on while the pass is under way. The QTRY
        // checks run the event loop that carries it forward.
        auto pass = countedSync(m_base, QStringLiteral("tok"), &done);
        QTRY_COMPARE(SyncConflictStore::storedArray(QLatin1String(SyncConflictStore::kNotesUnreadKey)).size(), 1);
        QVERIFY(held->entered() >= 1);
        // The state in between: the row is known in memory and its write has begun, but the file
        // lacks it, the cursor has not moved and the pass has not ended.
        QVERIFY(!keptOnDisk());
        QCOMPARE(db().notesCloudVersion(), before);
        QCOMPARE(done, 0);
        held->release();
        QTRY_COMPARE(done, 1);
        held.reset();
        // Only after the release may the pass finish, with the row in the file and the cursor at
        // the service's version.
        QVERIFY(keptOnDisk());
        QCOMPARE(db().notesCloudVersion(), m_cloud->version);
    }

    void aLostAnswerResendsTheSameBodyAndNewEditsGoUnderANewKey()
    {
        serve(1);
        sync();
        const auto first = db().createNote(kNotesInbox, QStringLiteral("first"), QStringLiteral("one"));
        // The first push reaches the service, its answer is lost, and a note is written meanwhile.
        m_cloud->loseNextAnswer = true;
        std::optional<NoteItem> second;
        // Declared after `second`, so it is destroyed first and takes the connection with it
        // before the variable the lambda refers to is gone.
        QObject context;
        // Writes the second note while the first push is in flight. The check on `second` keeps
        // the later pushes from adding another note each.
        connect(m_service.get(), &FakeService::requestReceived, &context, [&](const RecordedRequest &request) {
            if (request.method == "PUT" && !second)
                second = db().createNote(kNotesInbox, QStringLiteral("second"), QStringLiteral("two"));
        });
        m_service->clearRequests();
        sync();

        // The push whose answer was lost, its retry, and one for the second note.
        QCOMPARE(puts().size(), 3);
        const QByteArray key = puts()[0].header("X-Murmela-Idempotency-Key");
        // The key is a UUID written in upper case.
        QVERIFY(!QUuid::fromString(QString::fromLatin1(key)).isNull());
        QCOMPARE(key, key.toUpper());
        // The retry: the very body under the same key, answered by the replay.
        QCOMPARE(puts()[1].header("X-Murmela-Idempotency-Key"), key);
        QCOMPARE(puts()[1].body, puts()[0].body);
        // The second note exists by the time of the retry but is not slipped into it: a body that
        // differs under the same key would no longer be the same push.
        QCOMPARE(rowIDs(puts()[0].jsonBody()[QStringLiteral("notes")].toArray()), QStringList {first->id});
        // What the replayed answer did not cover goes under a new key.
        QVERIFY(puts()[2].header("X-Murmela-Idempotency-Key") != key);
        QCOMPARE(rowIDs(puts()[2].jsonBody()[QStringLiteral("notes")].toArray()), QStringList {second->id});
        QVERIFY(m_cloud->notes.contains(first->id) && m_cloud->notes.contains(second->id));
        QVERIFY(!db().hasSyncDirty());
        QVERIFY(!db().pendingPut());
        // The replay returns the device's own note, which must not be taken for a conflict.
        QVERIFY(SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey)).isEmpty());
    }

    // A 5xx may have come after the service took the push in: every retry sends the same body
    // under the same key.
    void fourFailedPassesEndFailedAndKeepTheKey()
    {
        serve(1);
        sync();
        QVERIFY(db().createNote(kNotesInbox, QStringLiteral("first"), QStringLiteral("one")));
        m_cloud->putStatus = 503;
        m_service->clearRequests();
        QVERIFY_THROWS_EXCEPTION(NotesSyncError, sync());
        QCOMPARE(NotesSyncStatus::shared().state(),
            NotesSyncStatus::State::failed(AppLanguageStore::shared().t(u"notes.syncFailed")));
        // The first try counts as a pass, so the pushes number exactly kMaxPasses.
        QCOMPARE(puts().size(), Notes::kMaxPasses);
        for (const RecordedRequest &put : puts()) {
            QCOMPARE(put.header("X-Murmela-Idempotency-Key"), puts()[0].header("X-Murmela-Idempotency-Key"));
            QCOMPARE(put.body, puts()[0].body);
        }
        // A failed sync gives nothing up: the note stays dirty and the key stays stored, so a
        // later sync can resend the same push.
        QVERIFY(db().hasSyncDirty());
        QCOMPARE(db().pendingPut()->key, QString::fromLatin1(puts()[0].header("X-Murmela-Idempotency-Key")));
    }

    void pushConflictsAreKeptUntilAnAnswerWithoutNoteConflicts()
    {
        serve(1);
        sync();
        QVERIFY(db().createNote(kNotesInbox, QStringLiteral("mine"), QStringLiteral("words")));
        const QString at = QStringLiteral("2026-04-01T10:00:00Z");
        // The service's answer to the next push will name two conflicting notes.
        m_cloud->conflicts = QJsonObject {{QStringLiteral("notes"),
            QJsonArray {FakeNotesCloud::note(QStringLiteral("c1"), QStringLiteral("one"), at, kNotesInbox),
                FakeNotesCloud::note(QStringLiteral("c2"), QStringLiteral("two"), at, kNotesInbox)}}};
        sync();
        const QJsonObject body = puts().last().jsonBody();
        // A note without blocks is written out with an empty list as text, not with the field left
        // out.
        QCOMPARE(Notes::noteDict(row(QStringLiteral("x"), at))[QStringLiteral("blocks_json")].toString(),
            QStringLiteral("[]"));
        QVERIFY(body[QStringLiteral("reminders")].isArray());
        const QString key = QLatin1String(SyncConflictStore::kNotesKey);
        QCOMPARE(SyncConflictStore::load<NotesSyncPayload::Note>(key).size(), 2);
        // One notification stands for both conflicts, and its text gives their number.
        QCOMPARE(m_center->requests.size(), 1);
        QVERIFY(m_center->requests[0].body.contains(QLatin1Char('2')));

        // Folder conflicts alone are dropped, and the note conflicts with them.
        m_cloud->conflicts = QJsonObject {{QStringLiteral("folders"),
            QJsonArray {
                QJsonObject {{QStringLiteral("id"), QStringLiteral("f")}, {QStringLiteral("name"), QStringLiteral("F")},
                    {QStringLiteral("icon"), QStringLiteral("folder")}, {QStringLiteral("sort_order"), 1},
                    {QStringLiteral("is_system"), false}, {QStringLiteral("updated_at"), at}}}}};
        // Without a new local change there would be no push, and so no answer to carry the folder
        // conflict.
        QVERIFY(db().createNote(kNotesInbox, QStringLiteral("more"), QStringLiteral("words")));
        sync();
        QVERIFY(SyncConflictStore::load<NotesSyncPayload::Note>(key).isEmpty());
        // Clearing the list is silent: the count is still that of the first push.
        QCOMPARE(m_center->requests.size(), 1);
    }

    void aPassKilledAfterItsPushLeavesAStoreTheNextPassCompletes()
    {
        serve(2);
        sync();
        const auto mine = db().createNote(kNotesInbox, QStringLiteral("mine"), QStringLiteral("words"));
        m_service->clearRequests();
        // The service takes the push in; the process dies before the answer arrives.
        m_cloud->putDelayMs = 60000;
        // A process of its own, because killing it runs no destructors or handlers: what the next
        // pass finds is what was already in the store.
        QProcess child;
        test::endWithTest(child);
        child.start(QStringLiteral(MURMELA_NOTES_SYNC_CHILD), {m_base});
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(puts().size(), 1, 20000);
        child.kill();
        QVERIFY(child.waitForFinished());
        m_cloud->putDelayMs = 0;
        // The two sides disagree now: the service has the note, while the store still counts it as
        // unsent.
        QVERIFY(m_cloud->notes.contains(mine->id));
        QVERIFY(db().hasSyncDirty());

        sync();
        QCOMPARE(puts().size(), 2);
        // Key and body were stored before the push went out, so this process can repeat what the
        // dead one sent, and the service can recognise it.
        QCOMPARE(puts()[1].header("X-Murmela-Idempotency-Key"), puts()[0].header("X-Murmela-Idempotency-Key"));
        QCOMPARE(puts()[1].body, puts()[0].body);
        QVERIFY(!db().hasSyncDirty());
        QVERIFY(!db().pendingPut());
        // The repeated push is answered, so the store can record the version as confirmed.
        QCOMPARE(db().lastConfirmedSyncVersion(), m_cloud->version);
    }

    void callersDuringAPassShareOneQueuedPass()
    {
        serve(1);
        sync();
        m_service->clearRequests();
        // Holding the answers keeps the first pass in flight for as long as the other callers need
        // to arrive.
        m_service->holdResponses();
        int done = 0;
        QCoro::Task<void> a = countedSync(m_base, QStringLiteral("tok"), &done);
        // Waits until the first pass has a request at the service; only then are the next two
        // calls certain to come during it.
        QTRY_COMPARE(m_service->heldCount(), 1);
        QCoro::Task<void> b = countedSync(m_base, QStringLiteral("tok"), &done);
        QCoro::Task<void> c = countedSync(m_base, QStringLiteral("tok"), &done);
        m_service->releaseHeld();
        // Each caller is answered, also the two that share a pass.
        QTRY_COMPARE(done, 3);
        // The running pass and the one queued behind it: two delta reads, never three.
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/notes/delta")), 2);
        // The three have already counted themselves done, so these waits have nothing left to wait
        // for.
        runTask(std::move(a));
        runTask(std::move(b));
        runTask(std::move(c));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSync)
#include "tst_notessync.moc"
