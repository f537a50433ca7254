/*
 * Keeps the links between notes and calendar items in note_calendar_links and reads them back one
 * note at a time. The insert, the select and calendarLinkFrom each follow the same order of twelve
 * columns, and the reader picks them by index, so a column added or moved in one has to change in
 * the others too. Nothing is cached: each read builds a new list from the table.
 */
#include "notes/database/NotesDatabase.h"

namespace murmela {

namespace {

// An absent text binds as the null value, so it stays distinct from an empty string, which binds
// as text.
SQLiteBind calendarTextOrNull(const std::optional<QString> &text)
{
    return text ? SQLiteBind(*text) : SQLiteBind(std::monostate {});
}

} // namespace

bool NotesDatabase::upsertCalendarLink(const NoteCalendarLink &link)
{
    // The replace also removes a row holding the same occurrence of the item under another id or
    // note: the occurrence moves to this link.
    return run("INSERT OR REPLACE INTO note_calendar_links (\n"
               "    id, note_id, provider, provider_item_id, relation_kind, occurrence_key,\n"
               "    title_snapshot, start_at, end_at, orphaned, created_at, updated_at\n"
               ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        {link.id, link.noteID, link.provider, link.providerItemID, link.relationKind,
            calendarTextOrNull(link.occurrenceKey), link.titleSnapshot, calendarTextOrNull(link.startAt),
            calendarTextOrNull(link.endAt), qint64(link.orphaned ? 1 : 0), link.createdAt, link.updatedAt});
}

QList<NoteCalendarLink> NotesDatabase::calendarLinks(const QString &noteID)
{
    QList<NoteCalendarLink> links;
    // SQLite sorts NULL first here, so links without a start lead the list.
    query("SELECT id, note_id, provider, provider_item_id, relation_kind, occurrence_key,\n"
          "       title_snapshot, start_at, end_at, orphaned, created_at, updated_at\n"
          "FROM note_calendar_links WHERE note_id = ? ORDER BY start_at ASC;",
        {noteID}, [&links](const SQLiteRow &row) { links.append(calendarLinkFrom(row)); });
    return links;
}

NoteCalendarLink NotesDatabase::calendarLinkFrom(const SQLiteRow &row)
{
    NoteCalendarLink link;
    link.id = row.text(0);
    link.noteID = row.text(1);
    link.provider = row.text(2);
    link.providerItemID = row.text(3);
    link.relationKind = row.text(4);
    link.occurrenceKey = row.optionalText(5);
    link.titleSnapshot = row.text(6);
    link.startAt = row.optionalText(7);
    link.endAt = row.optionalText(8);
    // Any nonzero number reads as orphaned, though upsertCalendarLink writes only 0 or 1.
    link.orphaned = row.int64(9) != 0;
    link.createdAt = row.text(10);
    link.updatedAt = row.text(11);
    return link;
}

} // namespace murmela
