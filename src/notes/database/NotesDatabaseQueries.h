#pragma once

#include <QChar>
#include <QString>

// Pieces of the note queries that the row reader and the list share.
namespace murmela::NotesDatabaseQueries {

// Between the tag ids of a note in its row (the unit separator, which no id holds).
inline constexpr QChar kTagSeparator = QChar(0x1f);

// The note's own columns in reader order. Without `blocks` a NULL stands for the blocks: a list
// has no use for them, and as the record's last column they are then never read from the file.
inline QString noteColumns(bool blocks = true)
{
    return QStringLiteral("SELECT n.id, n.folder_id, n.title, n.body, n.pinned, n.created_at, n.updated_at, "
                          "n.checklist_json, ")
        + (blocks ? QLatin1String("n.blocks_json") : QLatin1String("NULL"));
}

// The note columns in reader order, the note's tag ids last in one text, from "notes n".
inline QString selectNotes(bool blocks = true)
{
    return noteColumns(blocks)
        + QStringLiteral(", (SELECT group_concat(l.tag_id, char(31)) FROM note_tag_links l WHERE l.note_id = n.id)\n"
                         "FROM notes n");
}

// The same columns with one tag id last: a row for each tag of the note (one with none for a note
// without tags), one after another. No aggregate is made for each note; fit for reading every row
// of a filter, not for a LIMIT.
inline QString selectNotesTagPerRow(bool blocks = true)
{
    return noteColumns(blocks)
        + QStringLiteral(
            ", note_tag.tag_id\nFROM notes n LEFT JOIN note_tag_links note_tag ON note_tag.note_id = n.id");
}

// The notes `pageRowids` picks (a statement giving their rowids as "page_rowid", its LIMIT in it),
// one tag id last as in selectNotesTagPerRow. The page's rowids come first and each note's tag
// rows follow it: the tags are read with the page, by the page's own rows only.
inline QString selectPageTagPerRow(const QString &pageRowids, bool blocks = true)
{
    return noteColumns(blocks) + QStringLiteral(", note_tag.tag_id\nFROM (") + pageRowids
        + QStringLiteral(") page CROSS JOIN notes n ON n.rowid = page.page_rowid LEFT JOIN note_tag_links note_tag ON "
                         "note_tag.note_id = n.id");
}

} // namespace murmela::NotesDatabaseQueries
