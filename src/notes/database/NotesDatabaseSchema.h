#pragma once

// The notes tables of the shared file and the statements that create and upgrade them.
namespace murmela::NotesDatabaseSchema {

// The version this build writes into notes_schema_version. 9 is the layout before the indexes
// for the pinned-first order, the index stamps and the prefix indexes of the full-text table.
inline constexpr long long kVersion = 10;

// Bumped whenever the full-text table's definition or content rule changes: a stamp with another
// version makes the next open rebuild it.
inline constexpr long long kFullTextVersion = 2;

// The page cache of the notes connection, and of a batch that writes many notes. At the end of a
// write transaction that split a b-tree page SQLite walks every cached page of a file under 1 GB
// (the split moves a page through the page number at the 1 GB mark): 64 MB of cache cost every
// single save about 0.1 ms, 16 MB still 0.09 ms. The pages a page of the list or of a search reads
// again fit in 4 MB (its statements took as long as with 16 MB); a delta of 1,000 notes with
// SQLite's 2 MB read most of its pages from the file again (a third more CPU time), so a batch
// takes more.
inline constexpr const char *kCacheSize = "PRAGMA cache_size=-4096;";
inline constexpr const char *kBatchCacheSize = "PRAGMA cache_size=-65536;";

inline constexpr const char *kCreateSchemaVersion
    = "CREATE TABLE IF NOT EXISTS notes_schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);";

inline constexpr const char *kCreateTables = R"SQL(
CREATE TABLE IF NOT EXISTS note_folders (
    id TEXT PRIMARY KEY,
    parent_id TEXT,
    name TEXT NOT NULL,
    icon TEXT NOT NULL DEFAULT 'folder',
    sort_order INTEGER NOT NULL DEFAULT 0,
    is_system INTEGER NOT NULL DEFAULT 0,
    updated_at TEXT NOT NULL,
    deleted_at TEXT
);
CREATE TABLE IF NOT EXISTS note_tags (
    id TEXT PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    display_name TEXT NOT NULL,
    anchor_folder_id TEXT,
    updated_at TEXT NOT NULL,
    deleted_at TEXT
);
CREATE TABLE IF NOT EXISTS notes (
    id TEXT PRIMARY KEY,
    folder_id TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL DEFAULT '',
    pinned INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT
);
CREATE TABLE IF NOT EXISTS note_tag_links (
    note_id TEXT NOT NULL,
    tag_id TEXT NOT NULL,
    PRIMARY KEY (note_id, tag_id)
);
CREATE INDEX IF NOT EXISTS idx_notes_folder ON notes(folder_id, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_note_folders_parent ON note_folders(parent_id, sort_order);
CREATE TABLE IF NOT EXISTS note_reminders (
    id TEXT PRIMARY KEY,
    note_id TEXT NOT NULL,
    item_id TEXT,
    remind_text TEXT NOT NULL,
    remind_at TEXT NOT NULL,
    completed_at TEXT
);
CREATE TABLE IF NOT EXISTS note_voice_destinations (
    slot INTEGER PRIMARY KEY,
    label TEXT NOT NULL,
    folder_id TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notes_outbox (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    text TEXT NOT NULL,
    folder_id TEXT,
    created_at TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT
);
CREATE TABLE IF NOT EXISTS note_revisions (
    id TEXT PRIMARY KEY,
    note_id TEXT NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    checklist_json TEXT NOT NULL DEFAULT '[]',
    saved_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_note_revisions_note ON note_revisions(note_id, saved_at DESC);
CREATE TABLE IF NOT EXISTS notes_capture_pending_wav (
    id TEXT PRIMARY KEY,
    wav_path TEXT NOT NULL,
    folder_id TEXT NOT NULL,
    started_at TEXT NOT NULL
);
)SQL";

// Columns added after the first layout: table, column, declaration.
struct ColumnAddition
{
    const char *table;
    const char *column;
    const char *declaration;
};

inline constexpr ColumnAddition kNoteColumns[] = {
    {"notes", "checklist_json", "TEXT NOT NULL DEFAULT '[]'"},
    {"notes", "blocks_json", "TEXT NOT NULL DEFAULT '[]'"},
    {"note_revisions", "blocks_json", "TEXT NOT NULL DEFAULT '[]'"},
};

inline constexpr ColumnAddition kReminderColumns[] = {
    {"note_reminders", "recurrence_kind", "TEXT NOT NULL DEFAULT 'once'"},
    {"note_reminders", "recurrence_cron", "TEXT"},
    {"note_reminders", "channels_json", "TEXT NOT NULL DEFAULT '[\"notification\"]'"},
    {"note_reminders", "location_lat", "REAL"},
    {"note_reminders", "location_lng", "REAL"},
    {"note_reminders", "location_radius_m", "INTEGER"},
    {"note_reminders", "location_label", "TEXT"},
    {"note_reminders", "timezone", "TEXT NOT NULL DEFAULT 'UTC'"},
    {"note_reminders", "source", "TEXT NOT NULL DEFAULT 'manual'"},
    {"note_reminders", "system_external_id", "TEXT"},
    {"note_reminders", "system_provider", "TEXT"},
};

inline constexpr ColumnAddition kSnoozeColumn = {"note_reminders", "snoozed_until", "TEXT"};

// The pinned-first list order has an index of its own, for all live notes and per folder, so a
// page is read in order instead of sorting every live note. The checklist one serves the open
// tasks, the created one today's notes, the trash one the trash and its purge. An index led by
// deleted_at for every note made the planner sort all live notes for each page (it takes
// "deleted_at IS NULL" for a narrow range), so the trash has a partial index instead.
inline constexpr const char *kCreateIndexes = R"SQL(
DROP INDEX IF EXISTS idx_notes_deleted_updated;
CREATE INDEX IF NOT EXISTS idx_notes_trash ON notes(deleted_at) WHERE deleted_at IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_note_reminders_note ON note_reminders(note_id);
CREATE INDEX IF NOT EXISTS idx_note_tag_links_tag ON note_tag_links(tag_id);
CREATE INDEX IF NOT EXISTS idx_note_folders_deleted ON note_folders(deleted_at);
CREATE INDEX IF NOT EXISTS idx_note_tags_deleted ON note_tags(deleted_at);
CREATE INDEX IF NOT EXISTS idx_notes_live_order
    ON notes(pinned DESC, updated_at DESC, id DESC) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_notes_live_folder_order
    ON notes(folder_id, pinned DESC, updated_at DESC, id DESC) WHERE deleted_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_notes_live_checklist
    ON notes(pinned DESC, updated_at DESC, id DESC) WHERE deleted_at IS NULL AND checklist_json <> '[]';
CREATE INDEX IF NOT EXISTS idx_notes_live_created ON notes(created_at) WHERE deleted_at IS NULL;
)SQL";

// Rows are keyed by the note's rowid, so a match joins the note without reading the index's own
// columns; note_id stays for readers that look a row up by id. Prefix indexes of one to three
// characters keep short prefix searches from merging every term that starts with them.
inline constexpr const char *kCreateFullText = R"SQL(
CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(
    note_id UNINDEXED,
    title,
    body,
    tokenize='unicode61 remove_diacritics 2',
    prefix='1 2 3'
);
)SQL";
// The longest prefix of kCreateFullText's prefix indexes.
inline constexpr int kLongestIndexedPrefix = 3;

inline constexpr const char *kCreateSyncTables = R"SQL(
CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notes_sync_dirty (
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    PRIMARY KEY (entity_type, entity_id)
);
)SQL";

inline constexpr const char *kCreateLinkTables = R"SQL(
CREATE TABLE IF NOT EXISTS note_daily_identity (
    daily_key TEXT PRIMARY KEY,
    note_id TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS note_calendar_links (
    id TEXT PRIMARY KEY,
    note_id TEXT NOT NULL,
    provider TEXT NOT NULL,
    provider_item_id TEXT NOT NULL,
    relation_kind TEXT NOT NULL DEFAULT 'event',
    occurrence_key TEXT,
    title_snapshot TEXT NOT NULL DEFAULT '',
    start_at TEXT,
    end_at TEXT,
    orphaned INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_note_calendar_note ON note_calendar_links(note_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_note_calendar_provider
    ON note_calendar_links(provider, provider_item_id, IFNULL(occurrence_key, ''));
)SQL";

inline constexpr const char *kCreateWikiTables = R"SQL(
CREATE TABLE IF NOT EXISTS note_wiki_refs (
    source_note_id TEXT NOT NULL,
    ref_key TEXT NOT NULL,
    PRIMARY KEY (source_note_id, ref_key)
);
CREATE INDEX IF NOT EXISTS idx_note_wiki_refs_ref ON note_wiki_refs(ref_key);
)SQL";

// A deleted reminder until a confirmed push has carried its deletion: reminder rows are removed
// outright, so the journal entry alone would find nothing to send.
inline constexpr const char *kCreateReminderTombstones
    = "CREATE TABLE IF NOT EXISTS note_reminder_tombstones (id TEXT PRIMARY KEY, note_id TEXT NOT NULL, "
      "remind_at TEXT NOT NULL, deleted_at TEXT NOT NULL);";

// Every mark of an entity takes the next sequence number, so that a confirmed push removes only
// the entries it carried and not those marked again while it was on its way.
inline constexpr ColumnAddition kJournalSequenceColumn = {"notes_sync_dirty", "seq", "INTEGER NOT NULL DEFAULT 0"};
inline constexpr const char *kCreateJournalSequenceIndex
    = "CREATE INDEX IF NOT EXISTS idx_notes_sync_dirty_seq ON notes_sync_dirty(seq);";

// Which version of each derived index was last built in full.
inline constexpr const char *kCreateIndexState
    = "CREATE TABLE IF NOT EXISTS notes_index_state (name TEXT PRIMARY KEY, version INTEGER NOT NULL, "
      "built_at TEXT NOT NULL);";

inline constexpr const char *kSeedFolder
    = "INSERT OR IGNORE INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at)\n"
      "VALUES (?, NULL, ?, ?, ?, 1, ?);";

} // namespace murmela::NotesDatabaseSchema
