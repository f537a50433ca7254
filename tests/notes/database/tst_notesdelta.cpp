/*
 * Checks how NotesDatabase takes in changes from a sync server: incremental deltas, their
 * asynchronous form, and a single cloud note applied over the local one. The tests build a
 * DeltaFixture, make local edits, hand over payload records, then read the result back through SQL
 * and search. The sync journal decides much of the outcome, since a note or a deletion still
 * waiting there outranks the server's record, so it matters when clearJournal runs. Deltas take
 * folders, tags, notes and reminders in that order, whereas the tombstone counts start with notes
 * and end with reminders.
 */
#include <QtTest>

#include "notes/database/NotesDatabase.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::NotesFixture;
using Tombstones = NotesDatabase::DeltaTombstones;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// What a delta counted; -1 in every field when it did not commit.
Tombstones counted(const std::optional<Tombstones> &applied)
{
    // A failed delta must not pass for one that counted nothing: emptyDelta expects zeros, which
    // -1 cannot equal.
    return applied.value_or(Tombstones {-1, -1, -1, -1, {}});
}

// A synced store: a note "local" with the tag "alpha", a tag "beta", a clean journal.
struct DeltaFixture : NotesFixture
{
    DeltaFixture()
    {
        // The tags come first because the note links to alpha by id. The journal is emptied last,
        // after the writes that could fill it; otherwise a delta could take the note for a pending
        // edit and keep it.
        alpha = *db->createTag(u"alpha"_s);
        beta = *db->createTag(u"beta"_s);
        local = note(u"local"_s, u"written here"_s, kInbox, {alpha.id});
        clearJournal();
    }
    void clearJournal()
    {
        auto connection = raw();
        QVERIFY(connection.exec("DELETE FROM notes_sync_dirty;"));
    }
    // A live server note in the Inbox; tests set deleted_at afterwards to turn it into a
    // tombstone. The tags are ids, not slugs.
    NotesSyncPayload::Note record(const QString &id, const QString &title, const QStringList &tags) const
    {
        return {id, kInbox, title, u"from the server"_s, u"[]"_s, u"[]"_s, false, u"2026-01-01T00:00:00Z"_s,
            u"2026-01-02T00:00:00Z"_s, tags, std::nullopt};
    }
    // title|live or trash|tag slugs|clean or dirty, of one note as stored.
    QString summary(const QString &id)
    {
        // The inner SELECT sorts the slugs before group_concat joins them, so the text does not
        // depend on the order of the links. For an untagged note IFNULL turns NULL into an empty
        // field, as in "second|live||clean".
        auto connection = raw();
        const QStringList row = connection.rows(
            u"SELECT title, CASE WHEN deleted_at IS NULL THEN 'live' ELSE 'trash' END,\n"
            "  IFNULL((SELECT group_concat(slug) FROM (SELECT t.slug FROM note_tag_links l JOIN note_tags t\n"
            "     ON t.id = l.tag_id WHERE l.note_id = n.id ORDER BY t.slug)), ''),\n"
            "  CASE WHEN EXISTS (SELECT 1 FROM notes_sync_dirty WHERE entity_id = n.id) THEN 'dirty' ELSE 'clean' END\n"
            "FROM notes n WHERE id = '%1'"_s.arg(id));
        return row.value(0, u"<no row>"_s);
    }
    QString reminderRow(const QString &id)
    {
        // The last column is a test for NULL, so a trailing 1 means that no snooze is set.
        auto connection = raw();
        return connection
            .rows(u"SELECT remind_text, channels_json, timezone, source, snoozed_until IS NULL FROM note_reminders "
                  "WHERE id = '%1'"_s.arg(id))
            .value(0, u"<no row>"_s);
    }

    NoteTag alpha, beta;
    NoteItem local;
};

} // namespace

class TestNotesDelta : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each note record of a delta against the synced store.
    void notes_data()
    {
        // notes() reads this text as a small code: a "dirty" prefix edits the note locally first,
        // a "deleted" suffix makes the record a tombstone, and "dirty deleted" does both.
        // "changed" matches no branch and sends the plain record.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<qint64>("tombstones");
        QTest::newRow("new note") << "new"
                                  << "server|live|alpha,beta|clean" << true << qint64(0);
        QTest::newRow("changed note, links replaced") << "changed"
                                                      << "server|live|beta|clean" << true << qint64(0);
        // As a deletion made here: the note goes to the trash as it stands, links and all.
        QTest::newRow("deleted note") << "deleted"
                                      << "local|trash|alpha|clean" << false << qint64(1);
        QTest::newRow("empty deletion text is live") << "empty deletion"
                                                     << "server|live|beta|clean" << true << qint64(0);
        QTest::newRow("note dirty in the journal keeps its edit")
            << "dirty changed"
            << "edited here|live|alpha|dirty" << false << qint64(0);
        QTest::newRow("note dirty in the journal is not trashed")
            << "dirty deleted"
            << "edited here|live|alpha|dirty" << false << qint64(0);
    }
    void notes()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QFETCH(bool, searchable);
        QFETCH(qint64, tombstones);
        DeltaFixture fixture;
        QString id = fixture.local.id;
        NotesSyncPayload::Note record = fixture.record(id, u"server"_s, {fixture.beta.id});
        if (change == u"new") {
            id = u"server-note"_s;
            record = fixture.record(id, u"server"_s, {fixture.beta.id, fixture.alpha.id});
        } else if (change.startsWith(u"dirty")) {
            // Runs after the fixture emptied the journal, so this edit is what makes the note
            // dirty. Its text never contains "server", so the search below must find nothing.
            NoteItem edited = fixture.local;
            edited.title = u"edited here"_s;
            QVERIFY(fixture.db->updateNote(edited));
        }
        if (change.endsWith(u"deleted"))
            record.deleted_at = NotesDatabase::nowText();
        // An optional that holds an empty string still has a value; the database has to go by the
        // text, not by whether the optional is set.
        if (change == u"empty deletion")
            record.deleted_at = QString();

        const auto applied = fixture.db->applyIncrementalDelta({}, {}, QList {record}, {});
        QVERIFY(applied);
        // A tombstone held back by a dirty note is not counted: "dirty deleted" expects 0 where
        // "deleted" expects 1.
        QCOMPARE(applied->notes, tombstones);
        QCOMPARE(fixture.summary(id), expected);
        QCOMPARE(fixture.db->notes(test::searchFor(u"server"_s)).size(), searchable ? 1 : 0);
    }

    // Folders and tags: tombstones, revivals, and the system folders that never go.
    void foldersAndTags()
    {
        DeltaFixture fixture;
        const NoteFolder kept = *fixture.db->createFolder(u"Kept"_s, std::nullopt);
        // createFolder ran after the fixture's own clean-up, so its change must go too, or
        // hasSyncDirty at the end could report it.
        fixture.clearJournal();
        auto connection = fixture.raw();
        QVERIFY(connection.exec(
            u"UPDATE note_folders SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = '%1';"_s.arg(kept.id)));
        QVERIFY(connection.exec(
            u"UPDATE note_tags SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = '%1';"_s.arg(fixture.beta.id)));
        const QString when = u"2026-02-01T00:00:00Z"_s;
        // The last field is the deletion time. Inbox arrives as a tombstone, Kept as a live record
        // over a trashed row, and the new folder sits under Kept, which the same delta revives.
        const QList<NotesSyncPayload::Folder> folders {
            {kInbox, std::nullopt, u"Inbox"_s, u"tray"_s, 0, true, when, when},
            {kept.id, std::nullopt, u"Kept again"_s, u"folder"_s, 3, false, when, std::nullopt},
            {u"server-folder"_s, kept.id, u"Child"_s, u"star"_s, 1, false, when, std::nullopt},
        };
        const QList<NotesSyncPayload::Tag> tags {
            {fixture.alpha.id, u"alpha"_s, u"Alpha"_s, std::nullopt, when, when},
            {fixture.beta.id, u"beta"_s, u"Beta"_s, kept.id, when, std::nullopt},
            // The slug is another tag's: left to that tag.
            {u"server-tag"_s, u"beta"_s, u"Beta too"_s, std::nullopt, when, std::nullopt},
        };
        const auto applied = fixture.db->applyIncrementalDelta(folders, tags, {}, {});
        // The Inbox tombstone is counted although the folder stays live, so this count does not
        // prove that a row went to the trash. Alpha gives the one for tags.
        QCOMPARE(counted(applied), (Tombstones {0, 1, 1, 0, {}}));
        // Sorted by the order the delta brought: Inbox 0, Child 1, Kept again 3, which puts the
        // child before its parent.
        QCOMPARE(
            connection.rows(u"SELECT id, name, IFNULL(parent_id, '-'), IFNULL(deleted_at, 'live') FROM note_folders "
                            "WHERE id IN ('%1', '%2', 'server-folder') ORDER BY sort_order"_s.arg(kInbox, kept.id)),
            (QStringList {u"%1|Inbox|-|live"_s.arg(kInbox), u"server-folder|Child|%1|live"_s.arg(kept.id),
                u"%1|Kept again|-|live"_s.arg(kept.id)}));
        // Alpha keeps its old display name, since a tombstone sets the deletion time and leaves
        // the name, while the live record renames beta. Two rows in all show that "server-tag" was
        // not stored.
        QCOMPARE(
            connection.rows(u"SELECT slug, display_name, IFNULL(deleted_at, 'live') FROM note_tags ORDER BY slug"_s),
            (QStringList {u"alpha|alpha|"_s + when, u"beta|Beta|live"_s}));
        // Changes that came from the server must not enter the journal, or they would count as
        // local edits still to be pushed.
        QVERIFY(!fixture.db->hasSyncDirty());
    }

    // Reminders: written whole with the sync defaults, removed by tombstones, and never brought back
    // while their local deletion waits for a push.
    void reminders()
    {
        DeltaFixture fixture;
        ReminderDraft draft;
        draft.text = u"local"_s;
        // Three local reminders for three outcomes: a snoozed one to be overwritten, one deleted
        // here that must stay deleted, and one for the server to remove. The journal is not
        // emptied before the delta, because the pending deletion is what keeps "deleted" from
        // coming back.
        fixture.db->scheduleReminderV2(fixture.local.id, u"snoozed"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        fixture.db->snoozeReminder(u"snoozed"_s, QDateTime::currentDateTimeUtc());
        fixture.db->scheduleReminderV2(fixture.local.id, u"deleted"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        fixture.db->scheduleReminderV2(fixture.local.id, u"gone"_s, draft, u"2026-05-01T09:00:00Z"_s, u"manual"_s);
        fixture.db->deleteReminder(u"deleted"_s);
        // Leaves channels, timezone and source alone, so the stored row shows the defaults.
        const auto reminder = [&](const QString &id, std::optional<QString> deletedAt = {}) {
            NotesSyncPayload::Reminder record;
            record.id = id;
            record.note_id = fixture.local.id;
            record.remind_text = u"server"_s;
            record.remind_at = u"2026-06-01T09:00:00Z"_s;
            record.deleted_at = deletedAt;
            return record;
        };
        const QString when = u"2026-02-01T00:00:00Z"_s;
        const auto applied = fixture.db->applyIncrementalDelta({}, {}, {},
            QList {reminder(u"snoozed"_s), reminder(u"deleted"_s), reminder(u"gone"_s, when),
                reminder(u"unknown"_s, when)});
        // Both tombstones count, "gone" and "unknown", though the second matches no local row.
        QCOMPARE(counted(applied), (Tombstones {0, 0, 0, 2, {}}));
        QCOMPARE(fixture.reminderRow(u"snoozed"_s), u"server|[\"notification\"]|UTC|sync|1"_s);
        QCOMPARE(fixture.reminderRow(u"deleted"_s), u"<no row>"_s);
        QCOMPARE(fixture.reminderRow(u"gone"_s), u"<no row>"_s);
        // A note's tombstone leaves its reminders for their own tombstones.
        NotesSyncPayload::Note tombstone = fixture.record(fixture.local.id, u"server"_s, {});
        tombstone.deleted_at = when;
        // A journal entry for the note could hold its tombstone back, and the reminder check would
        // then prove nothing.
        fixture.clearJournal();
        QVERIFY(fixture.db->applyIncrementalDelta({}, {}, QList {tombstone}, {}));
        QCOMPARE(fixture.reminderRow(u"snoozed"_s), u"server|[\"notification\"]|UTC|sync|1"_s);
    }

    // A delta that fails part-way leaves every record as it was, the note whose new row failed too.
    void failedDeltaChangesNothing()
    {
        DeltaFixture fixture;
        const NoteItem second = fixture.note(u"second"_s, u"also here"_s);
        fixture.clearJournal();
        auto connection = fixture.raw();
        // Both notes already exist, so the trigger can only fire because the delta writes such a
        // note through an INSERT too.
        QVERIFY(connection.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.title = 'refused'\n"
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s));
        // The order matters: the first record can be applied before the second aborts, which gives
        // the rollback something to undo. Neither carries tags, so a lost link to alpha would show
        // in the summary.
        const QList<NotesSyncPayload::Note> notes {
            fixture.record(fixture.local.id, u"server"_s, {}), fixture.record(second.id, u"refused"_s, {})};
        QVERIFY(!fixture.db->applyIncrementalDelta({}, {}, notes, {}));
        QCOMPARE(fixture.summary(fixture.local.id), u"local|live|alpha|clean"_s);
        QCOMPARE(fixture.summary(second.id), u"second|live||clean"_s);
        // The words come from the old bodies, "written here" and "also here", so a hit shows that
        // search still matches the restored rows.
        QCOMPARE(fixture.db->notes(test::searchFor(u"written"_s)).size(), 1);
        QCOMPARE(fixture.db->notes(test::searchFor(u"also"_s)).size(), 1);
    }

    // Nothing to apply: nothing changes and no tombstone is counted.
    void emptyDelta()
    {
        DeltaFixture fixture;
        const NotesSyncPayload before = fixture.db->exportSyncSnapshot();
        QCOMPARE(counted(fixture.db->applyIncrementalDelta({}, {}, {}, {})), Tombstones {});
        QCOMPARE(
            counted(fixture.db->applyIncrementalDelta(QList<NotesSyncPayload::Folder> {}, {}, {}, {})), Tombstones {});
        QCOMPARE(fixture.db->exportSyncSnapshot(), before);
    }

    // The sync service's form runs the delta on the gate's queue and hands back the same answer.
    void asyncDelta()
    {
        DeltaFixture fixture;
        NotesSyncPayload::Note record = fixture.record(fixture.local.id, u"server"_s, {});
        record.deleted_at = NotesDatabase::nowText();
        const auto applied
            = test::runTask(fixture.db->applyIncrementalDeltaAsync({}, {}, QList {record}, std::nullopt));
        QCOMPARE(counted(applied), (Tombstones {1, 0, 0, 0, {}}));
        QCOMPARE(fixture.summary(fixture.local.id), u"local|trash|alpha|clean"_s);
    }

    // The cloud copy chosen in a conflict comes back live, with its links, even from the trash.
    void applySyncNote()
    {
        DeltaFixture fixture;
        QVERIFY(fixture.db->deleteNote(fixture.local.id));
        // With the journal empty, a clean result shows that applySyncNote adds no entry of its
        // own.
        fixture.clearJournal();
        NotesSyncPayload::Note cloud = fixture.record(fixture.local.id, u"cloud"_s, {fixture.beta.id});
        // applySyncNote passes over this deletion time, whereas a delta with the same record would
        // trash the note.
        cloud.deleted_at = NotesDatabase::nowText();
        QVERIFY(fixture.db->applySyncNote(cloud));
        QCOMPARE(fixture.summary(fixture.local.id), u"cloud|live|beta|clean"_s);
        const auto stored = fixture.db->note(fixture.local.id);
        QCOMPARE(stored->body, u"from the server"_s);
        // The creation time is the record's own, read as UTC, not the moment of the restore.
        QCOMPARE(stored->createdAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(fixture.db->notes(test::searchFor(u"cloud"_s)).size(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesDelta)
#include "tst_notesdelta.moc"
