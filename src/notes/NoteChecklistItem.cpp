/*
 * Carries checklists to JSON text and back; both directions go through jsonFields(), so a key
 * renamed there no longer matches the texts already stored.
 */
#include "notes/NoteChecklistItem.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace murmela {

QString NoteChecklistItem::encodeList(const NoteChecklist &checklist)
{
    return QString::fromUtf8(QJsonDocument(json::encodeValue(checklist).toArray()).toJson(QJsonDocument::Compact));
}

std::optional<NoteChecklist> NoteChecklistItem::decodeList(const QString &text)
{
    const auto array = json::parseArray(text.toUtf8());
    if (!array)
        return std::nullopt;
    return json::decodeValue<NoteChecklist>(*array);
}

} // namespace murmela
