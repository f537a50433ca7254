#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

struct NoteChecklistItem;
// A note's checklist lines in their order.
using NoteChecklist = QList<NoteChecklistItem>;

// One line of a note's checklist. Its JSON coding is what the notes table, the revisions, the
// checklist blocks and the sync payload store.
struct NoteChecklistItem
{
    QString id;
    QString text;
    bool checked = false;
    // Reminder time of the line, kept as the text it came with.
    std::optional<QString> remindAt;

    bool operator==(const NoteChecklistItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &NoteChecklistItem::id), field("text", &NoteChecklistItem::text),
            field("checked", &NoteChecklistItem::checked), field("remind_at", &NoteChecklistItem::remindAt)};
    }

    // A checklist as the JSON text the notes tables and the sync payload keep: a compact array.
    static QString encodeList(const NoteChecklist &checklist);
    // The checklist of such a text; nothing when the text is no array or one line does not read
    // (the caller picks the fallback, mostly an empty checklist).
    static std::optional<NoteChecklist> decodeList(const QString &text);
};

} // namespace murmela
