#pragma once

#include <optional>
#include <tuple>

#include <QJsonValue>
#include <QByteArrayView>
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
    // The line as stored when it does not read as one (no "id", another device's form): written
    // back exactly so, whatever the edits do; `text` and `checked` show what of it could be read.
    std::optional<QJsonValue> unread = std::nullopt;

    bool operator==(const NoteChecklistItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &NoteChecklistItem::id), field("text", &NoteChecklistItem::text),
            field("checked", &NoteChecklistItem::checked), field("remind_at", &NoteChecklistItem::remindAt)};
    }

    // A checklist as the JSON text the notes tables and the sync payload keep: a compact array.
    static QString encodeList(const NoteChecklist &checklist);
    // The checklist of such a text, line by line: a line that does not read is kept `unread`.
    // Nothing when the text is no array (the caller picks the fallback, mostly an empty checklist).
    static std::optional<NoteChecklist> decodeList(const QString &text);
    static std::optional<NoteChecklist> decodeList(QByteArrayView utf8);
    // The same for the plain form every line of which reads (the form `encodeList` writes, in any
    // key order and spacing), read without a JSON document; nothing for any other text, which
    // `decodeList` then reads through one.
    static std::optional<NoteChecklist> decodePlainList(QByteArrayView utf8);
};

namespace json {

// A checklist line always decodes, as itself or as an `unread` line, so that one bad line never
// costs a list its others; an `unread` line encodes as it was stored.
template <> struct Codec<NoteChecklistItem>
{
    static std::optional<NoteChecklistItem> decode(const QJsonValue &value, DateCoding dates);
    static QJsonValue encode(const NoteChecklistItem &item, DateCoding dates);
};

} // namespace json

} // namespace murmela
