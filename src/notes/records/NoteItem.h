#pragma once

#include <tuple>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "notes/records/NoteChecklistItem.h"

namespace murmela {

// One note. Whether it is in the trash lives in its table row, not here.
struct NoteItem
{
    QString id;
    // Every note is in exactly one folder.
    QString folderID;
    QString title;
    QString body;
    NoteChecklist checklist;
    // The note's content as a JSON array of blocks; "[]" when there are none.
    QString blocksJSON = QStringLiteral("[]");
    bool pinned = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    // In the note's order: the same ids in another order make another note.
    QStringList tagIDs;
    // False on a note of a list page, read without its blocks (`blocksJSON` is empty): whoever
    // needs them reads the note by its id, and a save of it keeps the stored ones.
    bool blocksRead = true;

    bool operator==(const NoteItem &) const = default;

    // Dates as ISO 8601 text in UTC, the form of the notes tables.
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &NoteItem::id), field("folder_id", &NoteItem::folderID),
            field("title", &NoteItem::title), field("body", &NoteItem::body), field("checklist", &NoteItem::checklist),
            field("blocks_json", &NoteItem::blocksJSON), field("pinned", &NoteItem::pinned),
            field("created_at", &NoteItem::createdAt), field("updated_at", &NoteItem::updatedAt),
            field("tag_ids", &NoteItem::tagIDs)};
    }
};

} // namespace murmela
