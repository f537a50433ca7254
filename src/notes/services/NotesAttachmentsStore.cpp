/*
 * Keeps all notes' lists as one JSON value: each public call decodes the whole map, and a change
 * edits that copy and writes all of it back. Two changes that overlapped would lose one of them.
 */
#include "notes/services/NotesAttachmentsStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "base/UserDefaults.h"

namespace murmela {

QList<NotesAttachmentsStore::Attachment> NotesAttachmentsStore::attachments(const QString &noteID)
{
    return loadAll().value(noteID);
}

void NotesAttachmentsStore::add(const Attachment &attachment)
{
    auto all = loadAll();
    QList<Attachment> &list = all[attachment.note_id];
    // Dropping the old record first moves a re-added one to the end: with a and b stored, adding a
    // again gives b, a.
    list.removeIf([&](const Attachment &stored) { return stored.id == attachment.id; });
    list.append(attachment);
    saveAll(all);
}

void NotesAttachmentsStore::remove(const QString &noteID, const QString &attachmentID)
{
    auto all = loadAll();
    QList<Attachment> &list = all[noteID];
    list.removeIf([&](const Attachment &stored) { return stored.id == attachmentID; });
    saveAll(all);
}

QMap<QString, QList<NotesAttachmentsStore::Attachment>> NotesAttachmentsStore::loadAll()
{
    const QVariant stored = UserDefaults::shared().value(QLatin1String(kDefaultsKey));
    // A value of another type, even a string with the same JSON, reads as empty, and the next add
    // or remove overwrites it.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    if (!document.isObject())
        return {};
    return json::decodeValue<QMap<QString, QList<Attachment>>>(document.object())
        .value_or(QMap<QString, QList<Attachment>> {});
}

void NotesAttachmentsStore::saveAll(const QMap<QString, QList<Attachment>> &all)
{
    const QJsonObject object = json::encodeValue(all).toObject();
    UserDefaults::shared().setValue(QLatin1String(kDefaultsKey), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace murmela
