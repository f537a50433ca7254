#include <atomic>
#include <csignal>
#include <latch>
#include <thread>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "notes/records/NotesBlocksCodec.h"
#include "notes/database/NotesDatabase.h"
#include "support/ChildProcess.h"
#include "support/GateTurns.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesSyncTestData.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::HeldBuild;
using test::NotesFixture;

namespace {

using Entry = NotesDatabase::SyncJournalEntry;

QString daysAgo(int days)
{
    return NotesDatabase::timestampText(QDateTime::currentDateTimeUtc().addDays(-days));
}

// A store with something in every table a snapshot carries, and a clean journal.
struct RichStore : NotesFixture
{
    RichStore()
    {
        projects = *db->createFolder(u"Projects"_s, std::nullopt, u"briefcase"_s);
        quarter = *db->createFolder(u"Q1"_s, projects.id);
        urgent = *db->createTag(u"Urgent"_s, u"Urgent!"_s, projects.id);
        NoteItem item = note(u"Plan"_s, u"Write the plan"_s, quarter.id, {urgent.id});
        item.pinned = true;
        item.checklist = {{u"c1"_s, u"draft"_s, true, u"2026-03-01T08:00:00Z"_s}, {u"c2"_s, u"send"_s, false, {}}};
        item.blocksJSON = NotesBlocksCodec::appendImageBlock(item.blocksJSON, u"img-1"_s);
        db->updateNote(item);
        plan = *db->note(item.id);
        ReminderDraft draft;
        draft.text = u"Call back"_s;
        draft.recurrence = ReminderRecurrenceKind::weekly;
        draft.cron = u"0 9 * * 1"_s;
        draft.channels = {ReminderChannel::email, ReminderChannel::notification};
        draft.locationLat = 52.520008;
        draft.locationLng = 13.404954;
        draft.locationRadiusM = 150;
        draft.locationLabel = u"Berlin"_s;
        db->scheduleReminderV2(plan.id, u"r1"_s, draft, u"2026-04-01T09:00:00Z"_s, u"manual"_s);
        db->updateReminderSystemLink(u"r1"_s, u"ext-1"_s, u"calendar"_s);
        db->setReminderCompleted(u"r1"_s, true);
        trashed = note(u"Old idea"_s, u"gone"_s);
        db->deleteNote(trashed.id);
        auto connection = raw();
        QVERIFY(connection.exec("DELETE FROM notes_sync_dirty;"));
    }
    QStringList journal()
    {
        auto connection = raw();
        return connection.rows(u"SELECT entity_type, entity_id FROM notes_sync_dirty ORDER BY 1, 2"_s);
    }
    QString scalarText(const QString &sql)
    {
        auto connection = raw();
        const QStringList values = connection.column(sql);
        return values.isEmpty() ? u"<no row>"_s : values.front();
    }

    NoteFolder projects, quarter;
    NoteTag urgent;
    NoteItem plan, trashed;
};

QStringList titles(const QList<NoteItem> &notes)
{
    return NotesFixture::sortedTitles(notes);
}

} // namespace

class TestNotesSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Exported, sent as JSON and imported into an empty store, the snapshot comes back field for
    // field.
    void roundTripKeepsEveryField()
    {
        RichStore store;
        const NotesSyncPayload sent = store.db->exportSyncSnapshot();
        // The fixture reaches every kind of field.
        QCOMPARE(sent.notes.size(), 1);
        const NotesSyncPayload::Note &plan = sent.notes.front();
        QVERIFY(plan.pinned);
        QCOMPARE(plan.tag_ids, QStringList {store.urgent.id});
        QVERIFY(plan.checklist_json.contains(u"2026-03-01T08:00:00Z"_s));
        QVERIFY(plan.blocks_json->contains(u"img-1"_s));
        QCOMPARE(sent.reminders->size(), 1);
        QCOMPARE(sent.reminders->front().location_lat, 52.520008);
        QCOMPARE(sent.reminders->front().system_external_id, u"ext-1"_s);
        QVERIFY(sent.reminders->front().completed_at);
        QCOMPARE(sent.tags.front().anchor_folder_id, store.projects.id);

        const auto wire = NotesSyncPayload::fromJson(sent.toJsonBytes());
        QVERIFY(wire);
        QCOMPARE(*wire, sent);
        NotesDatabase other(QDir(store.home.path()).filePath(u"other"_s));
        // Through the form the sync service uses, on the gate's queue.
        QVERIFY(test::runTask(other.importSyncSnapshotAsync(*wire)));
        QCOMPARE(test::runTask(other.exportSyncSnapshotAsync()), sent);
        // The imported note is found by its words, as the index was kept up.
        QCOMPARE(other.notes(test::searchFor(u"plan"_s)).size(), 1);
        // Writes from the server are not local changes.
        QVERIFY(!other.hasSyncDirty());
    }

    // Importing what the store just exported changes no note and keeps the local trash.
    void reimportKeepsTheStore()
    {
        RichStore store;
        const NotesSyncPayload before = store.db->exportSyncSnapshot();
        QVERIFY(store.db->importSyncSnapshot(before));
        QCOMPARE(store.db->exportSyncSnapshot(), before);
        QCOMPARE(titles(store.db->recentlyDeletedNotes()), QStringList {u"Old idea"_s});
        QCOMPARE(store.db->notes(test::searchFor(u"write"_s)).size(), 1);
    }

    // The local trash of the last 30 days stays; live notes the server lacks go to the trash.
    void importKeepsTheLocalTrash()
    {
        NotesFixture fixture;
        const NoteItem recent = fixture.note(u"trashed 29 days ago"_s);
        const NoteItem expired = fixture.note(u"trashed 31 days ago"_s);
        const NoteItem localOnly = fixture.note(u"only here"_s, u"unique words"_s);
        fixture.db->deleteNote(recent.id);
        fixture.db->deleteNote(expired.id);
        fixture.setColumn(recent.id, u"deleted_at"_s, daysAgo(29));
        fixture.setColumn(expired.id, u"deleted_at"_s, daysAgo(31));
        const QString before = NotesDatabase::nowText();

        QVERIFY(fixture.db->importSyncSnapshot(test::generatedSnapshot(3, u"srv"_s)));

        QCOMPARE(titles(fixture.db->notes({})), (QStringList {u"srv 0"_s, u"srv 1"_s, u"srv 2"_s}));
        QCOMPARE(titles(fixture.db->recentlyDeletedNotes()), (QStringList {u"only here"_s, u"trashed 29 days ago"_s}));
        auto connection = fixture.raw();
        QCOMPARE(connection.scalar(u"SELECT count(*) FROM notes WHERE id = '%1'"_s.arg(expired.id)), 0);
        const QString movedAt
            = connection.column(u"SELECT deleted_at FROM notes WHERE id = '%1'"_s.arg(localOnly.id)).value(0);
        QVERIFY(movedAt >= before);
        QVERIFY(fixture.db->notes(test::searchFor(u"unique"_s)).isEmpty());
        QCOMPARE(fixture.db->notes(test::searchFor(u"srv"_s)).size(), 3);
    }

    // The full-text rows an import writes at its end match the notes it leaves: a changed text
    // is found by its new words only, a note moved to the trash has no row left.
    void importKeepsTheFullTextInStep_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a few notes") << 3;
        QTest::newRow("a large batch") << 1500;
    }
    void importKeepsTheFullTextInStep()
    {
        QFETCH(int, count);
        NotesFixture fixture;
        NotesSyncPayload payload = test::generatedSnapshot(count, u"srv"_s);
        payload.notes[0].body = u"walrus"_s;
        payload.notes[1].body = u"narwhal"_s;
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        fixture.note(u"only here"_s, u"zebra"_s);
        QCOMPARE(fixture.db->notes(test::searchFor(u"walrus"_s)).size(), 1);

        payload.notes[0].body = u"quokka"_s;
        payload.notes[0].updated_at = u"2026-02-01T00:00:00Z"_s;
        payload.notes[1].deleted_at = daysAgo(1);
        payload.notes[1].updated_at = u"2026-02-01T00:00:00Z"_s;
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        // A large import leaves the index to the build after its commit.
        fixture.db->waitForFullTextBuild();

        QVERIFY(fixture.db->notes(test::searchFor(u"walrus"_s)).isEmpty());
        QCOMPARE(fixture.db->notes(test::searchFor(u"quokka"_s)).size(), 1);
        QVERIFY(fixture.db->notes(test::searchFor(u"narwhal"_s)).isEmpty());
        QVERIFY(fixture.db->notes(test::searchFor(u"zebra"_s)).isEmpty());
        auto connection = fixture.raw();
        const qint64 live = connection.scalar("SELECT count(*) FROM notes WHERE deleted_at IS NULL");
        QCOMPARE(live, count - 1);
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), live);
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize WHERE id NOT IN "
                                   "(SELECT rowid FROM notes WHERE deleted_at IS NULL)"),
            0);
        // FTS5's own check of the index against its rows.
        QVERIFY(connection.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check');"));
        // The settings of a large batch are not left behind.
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_config WHERE (k = 'hashsize' AND v <> 1048576) "
                                   "OR (k = 'automerge' AND v <> 4) OR (k = 'crisismerge' AND v <> 16)"),
            0);
    }

    // A large import commits the notes without their full-text rows; the index is built after
    // it, off the caller's thread, in steps. Until it is done a search scans the text and misses
    // nothing, and a save meanwhile reaches the index whether the build has met the note or not.
    void aLargeImportLeavesTheIndexToABuildAndSearchesStayWhole()
    {
        NotesFixture fixture;
        HeldBuild held(*fixture.db);
        NotesSyncPayload payload = test::generatedSnapshot(60, u"srv"_s);
        payload.notes[0].body = u"walrus first"_s;
        payload.notes[45].body = u"walrus late"_s;
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        held.paused.wait();

        QVERIFY(fixture.db->isFullTextBuilding());
        QVERIFY(!fixture.db->isFullTextReady());
        auto connection = fixture.raw();
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), 10);
        QCOMPARE(fixture.db->notes(test::searchFor(u"walrus"_s)).size(), 2);
        NotesDatabase::NotesListQuery page;
        page.pageSize = 100;
        page.searchText = u"walrus"_s;
        QCOMPARE(fixture.db->fetchNotesListSync(page).notes.size(), 2);
        // One note the build has passed, one it has not reached.
        for (const int i : {1, 50}) {
            NoteItem note = *fixture.db->note(payload.notes[i].id);
            note.body = i == 1 ? u"quokka"_s : u"narwhal"_s;
            QVERIFY(fixture.db->updateNote(note));
        }
        held.resume();

        QVERIFY(!fixture.db->isFullTextBuilding());
        QVERIFY(fixture.db->isFullTextReady());
        QCOMPARE(fixture.db->notes(test::searchFor(u"walrus"_s)).size(), 2);
        QCOMPARE(fixture.db->notes(test::searchFor(u"quokka"_s)).size(), 1);
        QCOMPARE(fixture.db->notes(test::searchFor(u"narwhal"_s)).size(), 1);
        QCOMPARE(fixture.db->notes(test::searchFor(u"index"_s)).size(), 56);
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), 60);
        QVERIFY(connection.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check');"));
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_index_state WHERE name = 'notes_fts_build'"), 0);
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_config WHERE (k = 'hashsize' AND v <> 1048576) "
                                   "OR (k = 'automerge' AND v <> 4) OR (k = 'crisismerge' AND v <> 16)"),
            0);
        QVERIFY(NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
    }

    // A stale index found at an open is made again by the build, a step at a time, off the gate:
    // held between two steps, the gate answers (the tray and a second start wait on it) and a
    // search scans the text and misses nothing.
    void aStaleIndexIsRebuiltWithTheGateFree()
    {
        NotesFixture fixture;
        QVERIFY(fixture.db->importSyncSnapshot(test::generatedSnapshot(60, u"srv"_s)));
        {
            auto connection = fixture.raw();
            QVERIFY(connection.exec("DELETE FROM notes_fts;"));
        }
        fixture.reopen({}, NotesDatabase::OpenMode::startup);
        HeldBuild held(*fixture.db);
        fixture.db->runOpenMaintenance();
        QVERIFY(fixture.db->isFullTextBuilding());
        held.paused.wait();

        QCOMPARE(fixture.db->notes(test::searchFor(u"index"_s)).size(), 60);
        held.resume();
        QVERIFY(fixture.db->isFullTextReady());
        QCOMPARE(fixture.db->notes(test::searchFor(u"index"_s)).size(), 60);
        auto connection = fixture.raw();
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), 60);
        QVERIFY(connection.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check');"));
        QVERIFY(NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
    }

    // A start that finds a large full-text index out of date builds it anew a step at a time: a
    // thread that takes the gate in a loop, as the tray's menu and the windows do, is let in
    // before the build's next step every time it waits, whatever a step costs on this machine,
    // and the old index is cleared in steps of its own.
    void aStaleIndexStartLetsEveryWaiterInBeforeTheNextStep()
    {
        NotesFixture fixture;
        constexpr int kNotes = 6000;
        {
            // About 190 words a note, nearly all of them unlike any other: the build takes seconds.
            auto connection = fixture.raw();
            QVERIFY(connection.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                "SELECT 'bulk-' || i, '%2', 'Bulk ' || i, replace(hex(randomblob(1500)), '0', ' ') || ' needle', "
                "'%3', '%3' FROM n;")
                                        .arg(kNotes)
                                        .arg(QLatin1String(NotesDatabase::kInboxID), NotesDatabase::nowText())));
            QVERIFY(connection.exec("INSERT INTO notes_fts(rowid, note_id, title, body) "
                                    "SELECT rowid, id, title, body FROM notes WHERE id LIKE 'bulk-%';"));
            QVERIFY(connection.exec("UPDATE notes_index_state SET version = 0 WHERE name = 'notes_fts';"));
        }
        fixture.reopen({}, NotesDatabase::OpenMode::startup);
        NotesDatabase &db = *fixture.db;

        test::GateTurns menu([&db] { db.folders(); });
        NotesDatabaseTestAccess::onFullTextStep(db) = [&menu](bool ended) { menu.step(ended); };
        db.runOpenMaintenance();
        db.waitForFullTextBuild();
        menu.stop();
        NotesDatabaseTestAccess::onFullTextStep(db) = nullptr;

        QCOMPARE(menu.overtakes(), 0);
        QVERIFY2(menu.steps() > kNotes / 1000, qPrintable(QString::number(menu.steps())));
        QVERIFY(menu.turns() > 0);
        QVERIFY(db.isFullTextReady());
        QCOMPARE(db.notes(test::searchFor(u"needle"_s)).size(), kNotes);
        auto connection = fixture.raw();
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), kNotes);
        QCOMPARE(connection.scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'notes_fts_stale%'"), 0);
        QVERIFY(connection.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check');"));
        QVERIFY(NotesDatabaseTestAccess::indexesUpToDate(db));
    }

    // A quit in the middle of the build keeps what it built: the next open adds only the rest and
    // ends with a whole index.
    void aBuildStoppedByAQuitGoesOnAtTheNextOpen()
    {
        NotesFixture fixture;
        NotesDatabaseTestAccess::setFullTextBuild(*fixture.db, 10, 20);
        NotesDatabaseTestAccess::afterFullTextStep(*fixture.db) = [](qint64) { return false; };
        QVERIFY(fixture.db->importSyncSnapshot(test::generatedSnapshot(60, u"srv"_s)));
        fixture.db->waitForFullTextBuild();
        QVERIFY(fixture.db->isFullTextBuilding());
        {
            auto connection = fixture.raw();
            QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), 10);
            QCOMPARE(connection.scalar("SELECT version FROM notes_index_state WHERE name = 'notes_fts_build'"),
                connection.scalar("SELECT rowid FROM notes ORDER BY rowid LIMIT 1 OFFSET 9"));
        }

        fixture.reopen({}, NotesDatabase::OpenMode::startup);
        NotesDatabaseTestAccess::setFullTextBuild(*fixture.db, 10, 20);
        qint64 added = 0;
        NotesDatabaseTestAccess::afterFullTextStep(*fixture.db) = [&added](qint64 rows) {
            added += rows;
            return true;
        };
        QCOMPARE(fixture.db->notes(test::searchFor(u"index"_s)).size(), 60);
        fixture.db->runOpenMaintenance();
        fixture.db->waitForFullTextBuild();

        QCOMPARE(added, 50);
        QVERIFY(fixture.db->isFullTextReady());
        QCOMPARE(fixture.db->notes(test::searchFor(u"index"_s)).size(), 60);
        auto connection = fixture.raw();
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes_fts_docsize"), 60);
        QVERIFY(connection.exec("INSERT INTO notes_fts(notes_fts) VALUES('integrity-check');"));
        QVERIFY(NotesDatabaseTestAccess::indexesUpToDate(*fixture.db));
    }

    // What the payload carries as deleted stays deleted; an empty deletion text reads as live.
    void importKeepsTombstones_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("deletedAt");
        QTest::addColumn<QString>("stored");
        const QString recent = daysAgo(1);
        QTest::newRow("folder") << "folder"
                                << "2026-02-01T00:00:00Z"
                                << "2026-02-01T00:00:00Z";
        QTest::newRow("folder, empty text") << "folder"
                                            << ""
                                            << "<null>";
        QTest::newRow("system folder stays") << "system folder"
                                             << "2026-02-01T00:00:00Z"
                                             << "<null>";
        QTest::newRow("tag") << "tag"
                             << "2026-02-01T00:00:00Z"
                             << "2026-02-01T00:00:00Z";
        QTest::newRow("tag, empty text") << "tag"
                                         << ""
                                         << "<null>";
        QTest::newRow("note") << "note" << recent << recent;
        QTest::newRow("note, empty text") << "note"
                                          << ""
                                          << "<null>";
    }
    void importKeepsTombstones()
    {
        QFETCH(QString, kind);
        QFETCH(QString, deletedAt);
        QFETCH(QString, stored);
        NotesFixture fixture;
        NotesSyncPayload payload = test::generatedSnapshot(1, u"srv"_s);
        payload.notes.front().tag_ids = {payload.tags.front().id};
        QString sql;
        if (kind == u"folder") {
            payload.folders.front().deleted_at = deletedAt;
            sql = u"SELECT deleted_at FROM note_folders WHERE id = 'folder-srv'"_s;
        } else if (kind == u"system folder") {
            payload.folders.append({QString::fromLatin1(NotesDatabase::kInboxID), std::nullopt, u"Inbox"_s, u"tray"_s,
                0, true, u"2026-01-01T00:00:00Z"_s, deletedAt});
            sql = u"SELECT deleted_at FROM note_folders WHERE id = '%1'"_s.arg(QLatin1String(NotesDatabase::kInboxID));
        } else if (kind == u"tag") {
            payload.tags.front().deleted_at = deletedAt;
            sql = u"SELECT deleted_at FROM note_tags WHERE id = 'tag-srv'"_s;
        } else {
            payload.notes.front().deleted_at = deletedAt;
            sql = u"SELECT deleted_at FROM notes WHERE id = 'srv-00000000'"_s;
        }
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        auto connection = fixture.raw();
        QCOMPARE(connection.column(sql).value(0, u"<no row>"_s), stored);
        if (kind == u"note") {
            // A trashed note has no tag links and no full-text row.
            const qint64 links = connection.scalar("SELECT count(*) FROM note_tag_links");
            QCOMPARE(links, stored == u"<null>" ? 1 : 0);
            QCOMPARE(fixture.db->notes(test::searchFor(u"srv"_s)).size(), stored == u"<null>" ? 1 : 0);
        }
    }

    // Reminders follow the live notes; a payload without reminders keeps the local ones.
    void importRestoresReminders_data()
    {
        QTest::addColumn<bool>("payloadHasOne");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("payload without reminders keeps the local ones") << false << QStringList {u"local"_s};
        QTest::newRow("payload with one replaces them all") << true << QStringList {u"server"_s};
    }
    void importRestoresReminders()
    {
        QFETCH(bool, payloadHasOne);
        QFETCH(QStringList, expected);
        NotesFixture fixture;
        NotesSyncPayload payload = test::generatedSnapshot(2, u"srv"_s);
        const QString kept = payload.notes[0].id;
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        // Live until the next import, which does not carry it.
        const NoteItem goesToTrash = fixture.note(u"local note"_s);
        ReminderDraft draft;
        draft.text = u"local"_s;
        fixture.db->scheduleReminderV2(kept, u"r-local"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        draft.text = u"of a note the server lacks"_s;
        fixture.db->scheduleReminderV2(goesToTrash.id, u"r-gone"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        fixture.db->snoozeReminder(u"r-local"_s, QDateTime::currentDateTimeUtc());
        if (payloadHasOne) {
            NotesSyncPayload::Reminder reminder;
            reminder.id = u"r-server"_s;
            reminder.note_id = kept;
            reminder.remind_text = u"server"_s;
            reminder.remind_at = u"2026-06-01T09:00:00Z"_s;
            payload.reminders = QList {reminder};
        }
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        QStringList texts;
        for (const NoteReminderRow &row : fixture.db->reminders(kept))
            texts.append(row.text);
        QCOMPARE(texts, expected);
        QVERIFY(fixture.db->reminders(goesToTrash.id).isEmpty());
        auto connection = fixture.raw();
        // Written from a payload, a reminder has the server's defaults and no local snooze.
        QCOMPARE(connection.rows(u"SELECT source, channels_json, snoozed_until IS NULL FROM note_reminders"_s),
            QStringList {payloadHasOne ? u"sync|[\"notification\"]|1"_s : u"manual|[\"notification\"]|1"_s});
    }

    // A reminder deleted here travels as a tombstone in the full snapshot, and the server's copy
    // of it does not bring it back before the push has carried the deletion. The server's own
    // tombstones are not written as reminders either.
    void deletedRemindersStayDeleted()
    {
        NotesFixture fixture;
        NotesSyncPayload payload = test::generatedSnapshot(1, u"srv"_s);
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        const QString noteID = payload.notes.front().id;
        ReminderDraft draft;
        draft.text = u"call"_s;
        fixture.db->scheduleReminderV2(noteID, u"r1"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        const NotesSyncPayload::Reminder serverCopy = fixture.db->exportSyncSnapshot().reminders->front();
        fixture.db->deleteReminder(u"r1"_s);

        const QList<NotesSyncPayload::Reminder> exported = *fixture.db->exportSyncSnapshot().reminders;
        QCOMPARE(exported.size(), 1);
        QCOMPARE(exported.front().id, u"r1"_s);
        QVERIFY(exported.front().deleted_at);

        NotesSyncPayload::Reminder serverTombstone = serverCopy;
        serverTombstone.id = u"r2"_s;
        serverTombstone.deleted_at = u"2026-02-01T00:00:00Z"_s;
        NotesSyncPayload::Reminder other = serverCopy;
        other.id = u"r3"_s;
        payload.reminders = QList {serverCopy, serverTombstone, other};
        QVERIFY(fixture.db->importSyncSnapshot(payload));
        QStringList ids;
        for (const NoteReminderRow &row : fixture.db->reminders(noteID))
            ids.append(row.id);
        QCOMPARE(ids, QStringList {u"r3"_s});
        // The deletion still waits for its push.
        QVERIFY(fixture.db->syncReminderPayload(u"r1"_s)->deleted_at);
    }

    // A failure inside the import leaves the store exactly as it was.
    void failedImportLeavesTheStore()
    {
        RichStore store;
        const NotesSyncPayload before = store.db->exportSyncSnapshot();
        NotesDatabaseTestAccess::afterImportedNote(*store.db) = [](int written) { return written < 50; };
        QVERIFY(!store.db->importSyncSnapshot(test::generatedSnapshot(100, u"srv"_s)));
        NotesDatabaseTestAccess::afterImportedNote(*store.db) = nullptr;
        QCOMPARE(store.db->exportSyncSnapshot(), before);
        QCOMPARE(titles(store.db->recentlyDeletedNotes()), QStringList {u"Old idea"_s});
        QCOMPARE(store.db->notes(test::searchFor(u"plan"_s)).size(), 1);
        QVERIFY(store.db->notes(test::searchFor(u"srv"_s)).isEmpty());
    }

    // A process killed in the middle of importing 10,000 notes leaves the old store or, once the
    // import committed, the new one; never a mix.
    void killedImportLeavesOldOrNew_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed inside the import") << 5000 << true;
        QTest::newRow("killed after the import") << 0 << false;
    }
    void killedImportLeavesOldOrNew()
    {
        QFETCH(int, stopAfter);
        QFETCH(bool, killed);
        constexpr int kNew = 10000;
        NotesFixture fixture;
        QVERIFY(fixture.db->importSyncSnapshot(test::generatedSnapshot(300, u"old"_s)));
        fixture.db.reset();

        QProcess child;
        test::endWithTest(child);
        child.start(QStringLiteral(MURMELA_NOTES_IMPORT_CHILD),
            {QFileInfo(NotesFixture::path()).absolutePath(), QString::number(kNew), QString::number(stopAfter)});
        QVERIFY(child.waitForStarted());
        if (killed) {
            // The latch: the child writes once it is inside the transaction, then waits.
            QVERIFY(child.waitForReadyRead(60000));
            QCOMPARE(child.readLine().trimmed(), QByteArray("inside"));
            ::kill(child.processId(), SIGKILL);
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("committed"));
            QCOMPARE(child.exitCode(), 0);
        }

        fixture.reopen();
        auto connection = fixture.raw();
        QCOMPARE(connection.column(u"PRAGMA integrity_check"_s), QStringList {u"ok"_s});
        const QString live = u"SELECT count(*) FROM notes WHERE deleted_at IS NULL AND title LIKE '%1 %'"_s;
        const qint64 oldLive = connection.scalar(live.arg(u"old"_s));
        const qint64 newLive = connection.scalar(live.arg(u"new"_s));
        QCOMPARE(oldLive, killed ? 300 : 0);
        QCOMPARE(newLive, killed ? 0 : kNew);
        QCOMPARE(connection.scalar("SELECT count(*) FROM notes WHERE deleted_at IS NOT NULL"), killed ? 0 : 300);
        QCOMPARE(connection.column(u"SELECT id FROM note_folders WHERE id LIKE 'folder-%'"_s),
            QStringList {killed ? u"folder-old"_s : u"folder-new"_s});
        QCOMPARE(fixture.db->notes(test::searchFor(killed ? u"old"_s : u"new"_s)).size(), killed ? 300 : kNew);
    }

    // The partial snapshot holds what the journal names as stored, tombstones included.
    void partialExport()
    {
        RichStore store;
        QCOMPARE(store.db->exportPartialSyncSnapshot(),
            (NotesSyncPayload {{}, {}, {}, QList<NotesSyncPayload::Reminder> {}}));
        const NoteItem gone = store.note(u"removed for good"_s);
        store.setColumn(store.trashed.id, u"updated_at"_s, u"2099-01-01T00:00:00Z"_s);
        QVERIFY(store.db->permanentlyDeleteNote(gone.id));
        store.db->markSyncDirty(u"note"_s, store.plan.id);
        store.db->markSyncDirty(u"note"_s, store.trashed.id);
        store.db->markSyncDirty(u"folder"_s, store.quarter.id);
        store.db->markSyncDirty(u"tag"_s, store.urgent.id);
        store.db->markSyncDirty(u"reminder"_s, u"r1"_s);
        store.db->markSyncDirty(u"attachment"_s, u"a1"_s);
        QList<Entry> carried;
        const NotesSyncPayload partial = store.db->exportPartialSyncSnapshot(&carried);
        QCOMPARE(carried.size(), 7);
        QCOMPARE(partial.folders.size(), 1);
        QCOMPARE(partial.folders.front().parent_id, store.projects.id);
        QCOMPARE(partial.tags.size(), 1);
        QCOMPARE(partial.notes.size(), 2);
        // Newest first.
        QCOMPARE(partial.notes[0].id, store.trashed.id);
        QVERIFY(partial.notes[0].deleted_at);
        QCOMPARE(partial.notes[1].tag_ids, QStringList {store.urgent.id});
        QVERIFY(!partial.notes[1].deleted_at);
        QCOMPARE(partial.reminders->size(), 1);
        // The export leaves the journal alone.
        QCOMPARE(store.journal().size(), 7);
    }

    // After the server accepted a push, only the entries it carried leave the journal: an entity
    // changed while the push was on its way stays to be sent.
    void clearRemovesOnlyWhatThePushCarried_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::newRow("partial push") << true;
        QTest::newRow("full push") << false;
    }
    // A note trashed before the push: the partial push carries its tombstone, the full snapshot
    // holds no trash, so there its entry waits for a push that does.
    void clearRemovesOnlyWhatThePushCarried()
    {
        QFETCH(bool, partial);
        RichStore store;
        const NoteItem second = store.note(u"second"_s);
        QVERIFY(store.db->deleteNote(second.id));
        store.db->markSyncDirty(u"note"_s, store.plan.id);
        store.db->deleteReminder(u"r1"_s);
        const NotesDatabase::SyncPush push = test::runTask(store.db->exportSyncPushAsync(partial));
        QCOMPARE(push.carried.size(), partial ? 3 : 2);

        // While the push is on its way: the plan is edited again and a new note is made.
        NoteItem plan = store.plan;
        plan.title = u"Plan, edited during the push"_s;
        QVERIFY(store.db->updateNote(plan));
        const NoteItem third = store.note(u"third"_s);

        QVERIFY(store.db->clearSentSyncJournal(push.carried));
        QStringList left {u"note|%1"_s.arg(plan.id), u"note|%1"_s.arg(third.id)};
        if (!partial)
            left.append(u"note|%1"_s.arg(second.id));
        left.sort();
        QCOMPARE(store.journal(), left);
        // The reminder's deletion has been carried: its tombstone goes with its entry.
        QVERIFY(!store.db->syncReminderPayload(u"r1"_s));

        // The next push carries what is left, and then the journal is empty.
        QList<Entry> next;
        const NotesSyncPayload again = store.db->exportPartialSyncSnapshot(&next);
        QCOMPARE(again.notes.size(), left.size());
        QVERIFY(store.db->clearSentSyncJournal(next));
        QVERIFY(!store.db->hasSyncDirty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSnapshot)
#include "tst_notessnapshot.moc"
