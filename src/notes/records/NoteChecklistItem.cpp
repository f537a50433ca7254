#include "notes/records/NoteChecklistItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

std::optional<NoteChecklistItem> json::Codec<NoteChecklistItem>::decode(const QJsonValue &value, DateCoding)
{
    if (value.isUndefined())
        return std::nullopt;
    if (value.isObject()) {
        if (auto item = json::decode<NoteChecklistItem>(value.toObject()))
            return item;
    }
    NoteChecklistItem kept;
    kept.unread = value;
    const QJsonObject object = value.toObject();
    kept.id = object.value(QLatin1String("id")).toString();
    kept.text = object.value(QLatin1String("text")).toString();
    kept.checked = object.value(QLatin1String("checked")).toBool();
    return kept;
}

QJsonValue json::Codec<NoteChecklistItem>::encode(const NoteChecklistItem &item, DateCoding)
{
    return item.unread ? *item.unread : QJsonValue(json::encode(item));
}

} // namespace murmela
