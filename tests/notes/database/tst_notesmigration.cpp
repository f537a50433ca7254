/*
 * Builds notes databases in earlier layouts by running SQL steps through a raw connection, opens
 * them with NotesDatabase and compares the result with the current layout. The steps are
 * cumulative: a later one alters tables made by an earlier one, so they must run in order. The
 * same file is put to the backup's layout check, which has to answer yes before the store has
 * opened it and no afterwards. Two further tests cover the seeding of system folders on a reopen
 * and a file that is no database at all.
 */
#include <QtTest>

#include "base/Paths.h"
#include "notes/database/NotesDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;

namespace {

// The tables of the first layout, before any column was added.
const char *const kFirstLayout = R"SQL(
CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);
CREATE TABLE note_folders (id TEXT PRIMARY KEY, parent_id TEXT, name TEXT NOT NULL,
    icon TEXT NOT NULL DEFAULT 'folder', sort_order INTEGER NOT NULL DEFAULT 0,
    is_system INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, deleted_at TEXT);
CREATE TABLE note_tags (id TEXT PRIMARY KEY, slug TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL,
    anchor_folder_id TEXT, updated_at TEXT NOT NULL, deleted_at TEXT);
CREATE TABLE notes (id TEXT PRIMARY KEY, folder_id TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL DEFAULT '', pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL, deleted_at TEXT);
CREATE TABLE note_tag_links (note_id TEXT NOT NULL, tag_id TEXT NOT NULL, PRIMARY KEY (note_id, tag_id));
CREATE TABLE note_reminders (id TEXT PRIMARY KEY, note_id TEXT NOT NULL, item_id TEXT,
    remind_text TEXT NOT NULL, remind_at TEXT NOT NULL, completed_at TEXT);
CREATE TABLE note_revisions (id TEXT PRIMARY KEY, note_id TEXT NOT NULL, title TEXT NOT NULL,
    body TEXT NOT NULL, checklist_json TEXT NOT NULL DEFAULT '[]', saved_at TEXT NOT NULL);
INSERT INTO notes (id, folder_id, title, body, created_at, updated_at)
    VALUES ('old-note', '01900000-0000-7000-8000-000000000001', 'Lighthouse', 'keeper', '2024-01-01T00:00:00Z',
            '2024-01-02T00:00:00Z');
INSERT INTO note_reminders (id, note_id, remind_text, remind_at) VALUES ('old-reminder', 'old-note', 'call', '2024-02-01T00:00:00Z');
INSERT INTO note_revisions (id, note_id, title, body, saved_at) VALUES ('old-revision', 'old-note', 'L', 'k', '2024-01-01T00:00:00Z');
)SQL";

// The note columns and the full-text table in the layout that keyed rows by note id.
const char *const kNoteColumnsAndFullText = R"SQL(
ALTER TABLE notes ADD COLUMN checklist_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE notes ADD COLUMN blocks_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE note_revisions ADD COLUMN blocks_json TEXT NOT NULL DEFAULT '[]';
CREATE VIRTUAL TABLE notes_fts USING fts5(note_id UNINDEXED, title, body, tokenize='unicode61 remove_diacritics 2');
INSERT INTO notes_fts(rowid, note_id, title, body) VALUES (4242, 'old-note', 'Lighthouse', 'keeper');
CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE notes_sync_dirty (entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, PRIMARY KEY (entity_type, entity_id));
)SQL";

// Needs the note_reminders table of kFirstLayout. SQLite gives rows that already exist the default
// of an added column, so 'old-reminder' becomes a 'once' reminder in 'UTC' although no statement
// updates it.
const char *const kReminderV2 = R"SQL(
ALTER TABLE note_reminders ADD COLUMN recurrence_kind TEXT NOT NULL DEFAULT 'once';
ALTER TABLE note_reminders ADD COLUMN recurrence_cron TEXT;
ALTER TABLE note_reminders ADD COLUMN channels_json TEXT NOT NULL DEFAULT '["notification"]';
ALTER TABLE note_reminders ADD COLUMN location_lat REAL;
ALTER TABLE note_reminders ADD COLUMN location_lng REAL;
ALTER TABLE note_reminders ADD COLUMN location_radius_m INTEGER;
ALTER TABLE note_reminders ADD COLUMN location_label TEXT;
ALTER TABLE note_reminders ADD COLUMN timezone TEXT NOT NULL DEFAULT 'UTC';
ALTER TABLE note_reminders ADD COLUMN source TEXT NOT NULL DEFAULT 'manual';
ALTER TABLE note_reminders ADD COLUMN system_external_id TEXT;
ALTER TABLE note_reminders ADD COLUMN system_provider TEXT;
CREATE TABLE note_daily_identity (daily_key TEXT PRIMARY KEY, note_id TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL);
)SQL";

// The only step that records a version in schema_migrations. A file that stops at an earlier step
// has that table with no row in it.
const char *const kSnoozeAndWiki = R"SQL(
ALTER TABLE note_reminders ADD COLUMN snoozed_until TEXT;
CREATE TABLE note_wiki_refs (source_note_id TEXT NOT NULL, ref_key TEXT NOT NULL, PRIMARY KEY (source_note_id, ref_key));
INSERT INTO schema_migrations VALUES (9, '2024-03-01T00:00:00Z');
)SQL";

// Everything that defines the file: the schema and the rows of the small tables.
QStringList fileShape(test::RawDb &raw)
{
    // The sql column holds the CREATE text, in which SQLite also writes added columns, so an
    // altered table shows up here just as a new one does.
    QStringList shape = raw.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    shape += raw.rows(QStringLiteral("SELECT * FROM note_folders ORDER BY id"));
    shape += raw.rows(QStringLiteral("SELECT * FROM notes_schema_version"));
    shape += raw.rows(QStringLiteral("SELECT * FROM schema_migrations"));
    shape += raw.rows(QStringLiteral("SELECT name, version FROM notes_index_state ORDER BY name"));
    // For a full-text table, * leaves out the rowid, so it is asked for by name. An index filled
    // again under other row numbers then differs even when its text is the same.
    shape += raw.rows(QStringLiteral("SELECT rowid, * FROM notes_fts"));
    return shape;
}

// What the start's backup asks before any store opens the file (and leaves no trace of).
bool layoutWouldChange()
{
    return MurmelaSQLiteBackup::layoutWouldChange(test::NotesFixture::path(), {&NotesDatabase::layoutWouldChange});
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which runs once for each of them.
class TestNotesMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradesEveryEarlierLayout_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("hasOldNote");

        // Turns the C strings into the QStringList that the "layout" column is declared with; a
        // row value of another type would not match the column.
        const auto steps = [](std::initializer_list<const char *> list) {
            QStringList result;
            for (const char *step : list)
                result.append(QString::fromUtf8(step));
            return result;
        };
        // No step runs here, so the store has to create the whole layout itself, and there is no
        // old note whose columns could be checked.
        QTest::newRow("empty file") << QStringList {} << false;
        QTest::newRow("first layout") << steps({kFirstLayout}) << true;
        QTest::newRow("before the reminder columns") << steps({kFirstLayout, kNoteColumnsAndFullText}) << true;
        QTest::newRow("before snoozing") << steps({kFirstLayout, kNoteColumnsAndFullText, kReminderV2}) << true;
        QTest::newRow("version 9") << steps({kFirstLayout, kNoteColumnsAndFullText, kReminderV2, kSnoozeAndWiki})
                                   << true;
    }

    // Takes one layout through its whole life: build it raw, ask the check, let the store upgrade
    // it, inspect the result over a second raw connection, then close, ask again and reopen.
    void upgradesEveryEarlierLayout()
    {
        QFETCH(QStringList, layout);
        QFETCH(bool, hasOldNote);
        test::TempHome home;
        QVERIFY(Paths::ensureDir(Paths::dataDir()));
        {
            // The inner block ends this connection before the check and the store get to the file.
            test::RawDb raw(test::NotesFixture::path());
            for (const QString &step : layout)
                QVERIFY(raw.exec(step));
        }
        // Holds for "version 9" too, since the upgrade ends at version 10.
        QVERIFY(layoutWouldChange());
        // Held by pointer so that the store can be closed and opened again further down while the
        // raw connection stays.
        auto db = std::make_unique<NotesDatabase>();
        QVERIFY(db->isAvailable());
        test::RawDb raw(test::NotesFixture::path());

        // Every column, with its default in the rows that were there.
        const QStringList reminderColumns
            = raw.column(QStringLiteral("SELECT name FROM pragma_table_info('note_reminders')"));
        // 6 columns of the first layout, 11 of kReminderV2 and snoozed_until make 18. An added
        // column goes to the end of the table, so snoozed_until must be the last one whichever
        // layout the file started from.
        QCOMPARE(reminderColumns.size(), 18);
        QCOMPARE(reminderColumns.last(), QStringLiteral("snoozed_until"));
        // The first layout gives notes 8 columns, so mid(8) leaves just the added ones, in the
        // order they were added.
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('notes')")).mid(8),
            (QStringList {QStringLiteral("checklist_json"), QStringLiteral("blocks_json")}));
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('note_revisions')")).last(),
            QStringLiteral("blocks_json"));
        // Some of these, such as notes_outbox and note_calendar_links, are in none of the earlier
        // layouts, so they must come from the store in every row. The table name is the failure
        // message, as the loop would otherwise not tell which one failed.
        for (const char *table : {"note_folders", "note_tags", "note_voice_destinations", "notes_outbox",
                 "notes_capture_pending_wav", "note_daily_identity", "note_calendar_links", "note_wiki_refs",
                 "sync_meta", "notes_sync_dirty", "notes_fts"})
            QVERIFY2(
                raw.scalar(
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(table)))
                    == 1,
                table);
        // No layout step inserts a folder, so all four come from the store. The first id is the
        // one that 'old-note' already carries as its folder_id.
        QCOMPARE(raw.rows(QStringLiteral("SELECT id, name, icon, sort_order, is_system, parent_id FROM note_folders "
                                         "ORDER BY sort_order")),
            (QStringList {QStringLiteral("01900000-0000-7000-8000-000000000001|Inbox|tray|0|1|<null>"),
                QStringLiteral("01900000-0000-7000-8000-000000000003|Personal|person|10|0|<null>"),
                QStringLiteral("01900000-0000-7000-8000-000000000004|Work|briefcase|11|0|<null>"),
                QStringLiteral("01900000-0000-7000-8000-000000000002|Archive|archivebox|99|1|<null>")}));
        QCOMPARE(raw.scalar("SELECT count(*) FROM note_voice_destinations"), 3);
        // None of the layout steps creates notes_schema_version; they know only schema_migrations.
        QCOMPARE(raw.scalar("SELECT max(version) FROM notes_schema_version"), 10);
        // The journal of an earlier layout numbers its marks, each after the last.
        QVERIFY(db->markSyncDirty(QStringLiteral("note"), QStringLiteral("marked-first")));
        QVERIFY(db->markSyncDirty(QStringLiteral("note"), QStringLiteral("marked-next")));
        // The journal table in kNoteColumnsAndFullText has no seq column, so this also shows that
        // the upgrade gave it one.
        QVERIFY(raw.scalar("SELECT seq FROM notes_sync_dirty WHERE entity_id = 'marked-next'")
            > raw.scalar("SELECT seq FROM notes_sync_dirty WHERE entity_id = 'marked-first'"));

        // The empty file has no rows to carry over, so the defaults and the search are checked for
        // the other layouts only.
        if (hasOldNote) {
            QCOMPARE(raw.rows(QStringLiteral("SELECT checklist_json, blocks_json FROM notes")),
                QStringList {QStringLiteral("[]|[]")});
            QCOMPARE(raw.rows(QStringLiteral("SELECT recurrence_kind, channels_json, timezone, source, snoozed_until "
                                             "FROM note_reminders")),
                QStringList {QStringLiteral("once|[\"notification\"]|UTC|manual|<null>")});
            // The full-text index holds the note once, under the note's own row.
            QCOMPARE(raw.rows(QStringLiteral("SELECT f.note_id FROM notes_fts f JOIN notes n ON n.rowid = f.rowid")),
                QStringList {QStringLiteral("old-note")});
            // kNoteColumnsAndFullText files the note under rowid 4242, which is not the rowid of
            // the row in notes. The join above would skip such an entry, so the count is needed to
            // show that it has gone.
            QCOMPARE(raw.scalar("SELECT count(*) FROM notes_fts"), 1);
            NotesDatabase::ListFilter search;
            search.search = QStringLiteral("lightho");
            // "lightho" is a lower-case beginning of "Lighthouse": the search has to match by
            // prefix and without regard to case.
            QCOMPARE(db->notes(search).size(), 1);
        }

        // A second open changes nothing, and the check tells so without changing anything either.
        const QStringList before = fileShape(raw);
        // The store is closed first, so the check meets the file as it would at a start.
        db.reset();
        QVERIFY(!layoutWouldChange());
        db = std::make_unique<NotesDatabase>();
        QCOMPARE(fileShape(raw), before);
        // A full-text table of another layout is remade by the maintenance: a change to come.
        QVERIFY(raw.exec("UPDATE notes_index_state SET version = version - 1 WHERE name = 'notes_fts';"));
        // Only a stored number was lowered and the schema is as before, so the check has to look
        // at the recorded index version as well as at the tables.
        QVERIFY(layoutWouldChange());
    }

    // Inbox is renamed and marked deleted but keeps its row, while Archive loses its row. After
    // the reopen Inbox must be as the user left it and Archive must be back, not deleted.
    void systemFoldersAreSeededOnlyWhenMissing()
    {
        test::NotesFixture f;
        const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
        QVERIFY(f.db->run("UPDATE note_folders SET name = 'Eingang', deleted_at = ? WHERE id = ?",
            {NotesDatabase::nowText(), inbox}));
        QVERIFY(f.db->run("DELETE FROM note_folders WHERE id = ?", {QString::fromLatin1(NotesDatabase::kArchiveID)}));
        f.reopen();
        auto raw = f.raw();
        QCOMPARE(raw.rows(QStringLiteral("SELECT name, deleted_at IS NOT NULL FROM note_folders WHERE is_system = 1 "
                                         "ORDER BY sort_order")),
            (QStringList {QStringLiteral("Eingang|1"), QStringLiteral("Archive|0")}));
    }

    // Opening must fail without taking the caller down: reads then give empty lists and writes
    // report failure.
    void unreadableFileLeavesTheStoreUnavailable()
    {
        test::TempHome home;
        QVERIFY(Paths::ensureDir(Paths::dataDir()));
        // SQLite expects its own header at the start of a file, and 8192 times 'x' is not one, so
        // the content is refused as soon as it is read.
        QVERIFY(test::writeFile(test::NotesFixture::path(), QByteArray(8192, 'x')));
        NotesDatabase db;
        QVERIFY(!db.isAvailable());
        QVERIFY(db.folders().isEmpty());
        QVERIFY(!db.createNote(QString::fromLatin1(NotesDatabase::kInboxID), QStringLiteral("t"), QStringLiteral("b")));
        QVERIFY(db.notes({}).isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below it for
// the meta-object code to be built.
MURMELA_TEST_GUILESS_MAIN(TestNotesMigration)
#include "tst_notesmigration.moc"
