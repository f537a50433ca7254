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
CREATE TABLE IF NOT EXISTS clipboard_facet_counts (
    facet TEXT NOT NULL,
    value TEXT NOT NULL,
    detail TEXT NOT NULL,
    entries INTEGER NOT NULL,
    pinned INTEGER NOT NULL,
    used INTEGER NOT NULL,
    characters INTEGER NOT NULL,
    PRIMARY KEY (facet, value, detail)
) WITHOUT ROWID;
)sql";

// The sidebar's and footer's counts, kept by triggers in the same transaction as every change of
// an entry (from any connection, older versions' included) so that a reload reads a few rows
// instead of every entry. One row per kind, application (name, and '=' and the bundle or ''),
// language and collection; each holds the entries, pinned and used ones and their characters.
// The facet rows an entry `X` counts in, added `sign` times.
#define MURMELA_CLIPBOARD_FACET_ROWS(X, sign)                                                                          \
    "INSERT INTO clipboard_facet_counts (facet, value, detail, entries, pinned, used, characters)\n"                   \
    "SELECT facet, value, detail, " sign ", " sign " * (" X ".is_pinned <> 0), " sign " * (" X                         \
    ".use_count > 0), " sign " * " X ".char_count FROM (\n"                                                            \
    "    SELECT 'kind' AS facet, " X ".content_kind AS value, '' AS detail\n"                                          \
    "    UNION ALL SELECT 'app', " X ".source_app_name, COALESCE('=' || " X ".source_app_bundle, '')\n"                \
    "        WHERE COALESCE(" X ".source_app_name, '') <> ''\n"                                                        \
    "    UNION ALL SELECT 'lang', " X ".detected_lang, '' WHERE COALESCE(" X ".detected_lang, '') <> ''\n"             \
    "    UNION ALL SELECT 'collection', " X ".collection_id, '' WHERE " X ".collection_id IS NOT NULL)\n"              \
    "WHERE true ON CONFLICT (facet, value, detail) DO UPDATE SET entries = entries + excluded.entries,\n"              \
    "    pinned = pinned + excluded.pinned, used = used + excluded.used,\n"                                            \
    "    characters = characters + excluded.characters;\n"

inline constexpr const char *kCreateFacetTriggers
    = "CREATE TRIGGER IF NOT EXISTS clipboard_facets_insert AFTER INSERT ON clipboard_entries "
      "BEGIN\n" MURMELA_CLIPBOARD_FACET_ROWS("NEW",
          "1") "END;\n"
               "CREATE TRIGGER IF NOT EXISTS clipboard_facets_delete AFTER DELETE ON clipboard_entries "
               "BEGIN\n" MURMELA_CLIPBOARD_FACET_ROWS("OLD",
                   "-1") "DELETE FROM clipboard_facet_counts WHERE entries = 0;\nEND;\n"
                         "CREATE TRIGGER IF NOT EXISTS clipboard_facets_update AFTER UPDATE OF content_kind, "
                         "source_app_name,\n"
                         "    source_app_bundle, detected_lang, collection_id, is_pinned, use_count, char_count ON "
                         "clipboard_entries\n"
                         "WHEN OLD.content_kind IS NOT NEW.content_kind OR OLD.source_app_name IS NOT "
                         "NEW.source_app_name\n"
                         "    OR OLD.source_app_bundle IS NOT NEW.source_app_bundle OR OLD.detected_lang IS NOT "
                         "NEW.detected_lang\n"
                         "    OR OLD.collection_id IS NOT NEW.collection_id OR OLD.is_pinned IS NOT NEW.is_pinned\n"
                         "    OR OLD.use_count IS NOT NEW.use_count OR OLD.char_count IS NOT NEW.char_count "
                         "BEGIN\n" MURMELA_CLIPBOARD_FACET_ROWS("OLD", "-1") MURMELA_CLIPBOARD_FACET_ROWS(
                             "NEW", "1") "DELETE FROM clipboard_facet_counts WHERE entries = 0;\nEND;\n";

#undef MURMELA_CLIPBOARD_FACET_ROWS

// The counts again from the entries, when the table is new, older than its triggers or out of step.
inline constexpr const char *kRebuildFacetCounts = R"sql(
DELETE FROM clipboard_facet_counts;
INSERT INTO clipboard_facet_counts (facet, value, detail, entries, pinned, used, characters)
SELECT 'kind', content_kind, '', COUNT(*), SUM(is_pinned <> 0), SUM(use_count > 0), SUM(char_count)
FROM clipboard_entries INDEXED BY idx_clipboard_facets GROUP BY content_kind;
INSERT INTO clipboard_facet_counts (facet, value, detail, entries, pinned, used, characters)
SELECT 'app', source_app_name, COALESCE('=' || source_app_bundle, ''), COUNT(*), SUM(is_pinned <> 0),
    SUM(use_count > 0), SUM(char_count)
FROM clipboard_entries WHERE COALESCE(source_app_name, '') <> '' GROUP BY 2, 3;
INSERT INTO clipboard_facet_counts (facet, value, detail, entries, pinned, used, characters)
SELECT 'lang', detected_lang, '', COUNT(*), SUM(is_pinned <> 0), SUM(use_count > 0), SUM(char_count)
FROM clipboard_entries WHERE COALESCE(detected_lang, '') <> '' GROUP BY detected_lang;
INSERT INTO clipboard_facet_counts (facet, value, detail, entries, pinned, used, characters)
SELECT 'collection', collection_id, '', COUNT(*), SUM(is_pinned <> 0), SUM(use_count > 0), SUM(char_count)
FROM clipboard_entries WHERE collection_id IS NOT NULL GROUP BY collection_id;
)sql";

// The layout of the counts' rows and triggers; counts stamped with it are read as they stand.
inline constexpr qint64 kFacetLayout = 1;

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
