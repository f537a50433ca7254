#pragma once

// The SQL of the dictation-side store, shared with its benchmark. Values are always bound.
namespace murmela::LocalDatabaseStatements {

inline constexpr const char *kCreateSchemaMigrations
    = "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);";

inline constexpr const char *kCreateTables = R"(
CREATE TABLE IF NOT EXISTS dictionary (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    word TEXT NOT NULL UNIQUE,
    replacement TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at TEXT NOT NULL,
    engine TEXT NOT NULL,
    app_name TEXT NOT NULL,
    raw_text TEXT NOT NULL,
    polished_text TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS snippets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    trigger_phrase TEXT NOT NULL UNIQUE,
    expansion TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS insights_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at TEXT NOT NULL,
    duration_ms INTEGER NOT NULL DEFAULT 0,
    word_count INTEGER NOT NULL DEFAULT 0,
    raw_word_count INTEGER NOT NULL DEFAULT 0,
    fixes_total INTEGER NOT NULL DEFAULT 0,
    fixes_words INTEGER NOT NULL DEFAULT 0,
    fixes_dictionary INTEGER NOT NULL DEFAULT 0,
    fixes_filler INTEGER NOT NULL DEFAULT 0,
    fixes_snippet INTEGER NOT NULL DEFAULT 0,
    app_bundle_id TEXT NOT NULL DEFAULT '',
    app_name TEXT NOT NULL DEFAULT '',
    insights_category TEXT NOT NULL DEFAULT 'other_tasks',
    engine TEXT NOT NULL DEFAULT 'cloud',
    cloud_id TEXT
);
CREATE INDEX IF NOT EXISTS idx_insights_created ON insights_events(created_at DESC);
)";

inline constexpr const char *kRecordMigration
    = "INSERT OR IGNORE INTO schema_migrations (version, applied_at) VALUES (?, ?);";
inline constexpr const char *kReadMeta = "SELECT value FROM sync_meta WHERE key = ? LIMIT 1";
inline constexpr const char *kWriteMeta
    = "INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value=excluded.value;";
inline constexpr const char *kDeleteMeta = "DELETE FROM sync_meta WHERE key = ?;";

inline constexpr const char *kInsertHistory
    = "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) VALUES (?, ?, ?, ?, ?);";
// Keep the newest rows by count (bound, at least 1): the id of the last row kept is found by
// walking that many steps down the primary key, and the delete walks only the rows it
// removes. Ids have gaps (deleted rows, merges), so a bound from the largest id would count each
// gap as a kept row. Fewer rows than the count: no id is found and nothing is deleted.
inline constexpr const char *kTrimHistory
    = "DELETE FROM history WHERE id < (SELECT id FROM history ORDER BY id DESC LIMIT 1 OFFSET ? - 1);";
// The history merge looks rows up by their cloud id.
inline constexpr const char *kCreateHistoryCloudIdIndex
    = "CREATE INDEX IF NOT EXISTS idx_history_cloud_id ON history(cloud_id);";
inline constexpr const char *kHistoryTimes = "SELECT id, created_at, cloud_id, raw_text, polished_text FROM history";
inline constexpr const char *kRecentHistory
    = "SELECT id, created_at, engine, app_name, raw_text, polished_text, cloud_id "
      "FROM history ORDER BY id DESC LIMIT ?";
inline constexpr const char *kUnsyncedHistory
    = "SELECT id, created_at, engine, app_name, raw_text, polished_text, cloud_id "
      "FROM history WHERE cloud_id IS NULL OR cloud_id = '' "
      "ORDER BY id DESC LIMIT ?";
inline constexpr const char *kDeleteHistory = "DELETE FROM history WHERE id = ?;";
inline constexpr const char *kRetainHistory = "DELETE FROM history WHERE created_at < ?;";
inline constexpr const char *kMarkHistory = "UPDATE history SET cloud_id = ? WHERE id = ?;";
inline constexpr const char *kInsertMergedHistory = "INSERT INTO history (created_at, engine, app_name, raw_text, "
                                                    "polished_text, cloud_id) VALUES (?, ?, ?, ?, ?, ?);";

inline constexpr const char *kInsertInsight
    = "INSERT INTO insights_events (created_at, duration_ms, word_count, raw_word_count, fixes_total, fixes_words, "
      "fixes_dictionary, fixes_filler, fixes_snippet, app_bundle_id, app_name, insights_category, engine) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// As the history's trim.
inline constexpr const char *kTrimInsights
    = "DELETE FROM insights_events WHERE id < (SELECT id FROM insights_events ORDER BY id DESC LIMIT 1 OFFSET ? - 1);";
inline constexpr const char *kRecentInsights
    = "SELECT id, created_at, duration_ms, word_count, raw_word_count, fixes_words, fixes_dictionary, fixes_filler, "
      "fixes_snippet, app_bundle_id, app_name, insights_category, engine "
      "FROM insights_events ORDER BY id DESC LIMIT ?";
inline constexpr const char *kUnsyncedInsights
    = "SELECT id, created_at, duration_ms, word_count, raw_word_count, fixes_words, fixes_dictionary, fixes_filler, "
      "fixes_snippet, app_bundle_id, app_name, insights_category, engine "
      "FROM insights_events WHERE cloud_id IS NULL OR cloud_id = '' ORDER BY id ASC LIMIT ?";
inline constexpr const char *kMarkInsight = "UPDATE insights_events SET cloud_id = ? WHERE id = ?;";
inline constexpr const char *kClearInsights = "DELETE FROM insights_events;";

} // namespace murmela::LocalDatabaseStatements
