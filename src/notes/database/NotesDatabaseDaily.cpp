/*
 * Records which note belongs to a daily key and looks it up again; a key without a row gives
 * nullopt, and binding refuses an empty key or note id before touching the table.
 */
#include "notes/database/NotesDatabase.h"

namespace murmela {

std::optional<QString> NotesDatabase::dailyNoteID(const QString &key)
{
    std::optional<QString> id;
    query("SELECT note_id FROM note_daily_identity WHERE daily_key = ? LIMIT 1;", {key},
        [&](const SQLiteRow &row) { id = row.text(0); });
    return id;
}

bool NotesDatabase::bindDailyNote(const QString &key, const QString &noteID)
{
    if (key.isEmpty() || noteID.isEmpty())
        return false;
    return run("INSERT OR REPLACE INTO note_daily_identity (daily_key, note_id, created_at)\nVALUES (?, ?, ?);",
        {key, noteID, nowText()});
}

} // namespace murmela
