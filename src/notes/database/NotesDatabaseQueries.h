#pragma once

#include <QChar>
#include <QString>

// Pieces of the note queries that the row reader and the list share.
namespace murmela::NotesDatabaseQueries {

// Between the tag ids of a note in its row (the unit separator, which no id holds).
inline constexpr QChar kTagSeparator = QChar(0x1f);

// The note columns in reader order, the note's tag ids last in one text, from "notes n".
inline QString selectNotes()
{
    return QStringLiteral(
        "SELECT n.id, n.folder_id, n.title, n.body, n.pinned, n.created_at, n.updated_at, n.checklist_json, "
        "n.blocks_json, (SELECT group_concat(l.tag_id, char(31)) FROM note_tag_links l WHERE l.note_id = n.id)\n"
        "FROM notes n");
}

} // namespace murmela::NotesDatabaseQueries
