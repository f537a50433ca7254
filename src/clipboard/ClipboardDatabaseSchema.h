#pragma once

#include <optional>

#include <QString>

#include "storage/SQLiteConnection.h"

// The clipboard tables of the shared SQLite file. Each statement is idempotent: every open
// repeats them.
namespace murmela::ClipboardDatabaseSchema {

inline constexpr const char *kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS clipboard_entries (
    id TEXT PRIMARY KEY,
    text TEXT NOT NULL,
    text_hash TEXT NOT NULL,
    copied_at TEXT NOT NULL,
    source_app_bundle TEXT,
    source_app_name TEXT,
    char_count INTEGER NOT NULL,
    line_count INTEGER NOT NULL,
    content_kind TEXT NOT NULL DEFAULT 'text',
    detected_lang TEXT,
    use_count INTEGER NOT NULL DEFAULT 0,
    is_pinned INTEGER NOT NULL DEFAULT 0,
    is_sensitive INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_clipboard_copied_at ON clipboard_entries(copied_at DESC);
CREATE INDEX IF NOT EXISTS idx_clipboard_hash ON clipboard_entries(text_hash);
CREATE INDEX IF NOT EXISTS idx_clipboard_pinned ON clipboard_entries(is_pinned DESC, copied_at DESC);
CREATE VIRTUAL TABLE IF NOT EXISTS clipboard_fts USING fts5(
    entry_id UNINDEXED, text, source_app_name, tokenize = 'unicode61 remove_diacritics 2'
);
CREATE TABLE IF NOT EXISTS clipboard_collections (
    id TEXT PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'auto',
    icon TEXT NOT NULL DEFAULT 'folder',
    created_at TEXT NOT NULL
);
)sql";

struct Column
{
    const char *column;
    const char *declaration;
};

// Columns later versions added, in the table's order after the first thirteen.
inline constexpr Column kAddedColumns[] = {
    {"summary", "TEXT"},
    {"ai_tags", "TEXT NOT NULL DEFAULT '[]'"},
    {"collection_id", "TEXT"},
    // Answers the classifier gave for the entry; past the cap it is not sent again.
    {"classify_attempts", "INTEGER NOT NULL DEFAULT 0"},
};

// Covering indexes for the sidebar counts, so that they read no entry text; the partial index
// finds the rows of sensitive copies that older versions kept.
inline constexpr const char *kCreateIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_clipboard_facets
    ON clipboard_entries(content_kind, is_pinned, use_count, char_count, copied_at);
CREATE INDEX IF NOT EXISTS idx_clipboard_app ON clipboard_entries(source_app_name, source_app_bundle);
CREATE INDEX IF NOT EXISTS idx_clipboard_lang ON clipboard_entries(detected_lang);
CREATE INDEX IF NOT EXISTS idx_clipboard_collection ON clipboard_entries(collection_id);
CREATE INDEX IF NOT EXISTS idx_clipboard_sensitive ON clipboard_entries(is_sensitive) WHERE is_sensitive <> 0;
CREATE TABLE IF NOT EXISTS clipboard_index_state (name TEXT PRIMARY KEY, version INTEGER NOT NULL);
)sql";

// The layout of the full-text rows (keyed by their entry's rowid, the entry's id beside it); an
// index stamped with it is checked at open by its counts alone.
inline constexpr qint64 kFullTextLayout = 1;

// Every column in the table's order, under the alias `e`.
inline constexpr const char *kColumns
    = "e.id, e.text, e.text_hash, e.copied_at, e.source_app_bundle, e.source_app_name, e.char_count, "
      "e.line_count, e.content_kind, e.detected_lang, e.use_count, e.is_pinned, e.is_sensitive, e.summary, "
      "e.ai_tags, e.collection_id";

// An absent value binds NULL.
inline SQLiteBind optionalBind(const std::optional<QString> &value)
{
    if (!value)
        return std::monostate {};
    return *value;
}

} // namespace murmela::ClipboardDatabaseSchema
