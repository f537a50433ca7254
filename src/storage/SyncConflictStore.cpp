/*
 * Reads and rewrites JSON lists kept as values in the user defaults. Each change is stored or
 * removed first and announced after. Removing a note's entries reads the whole list, filters it
 * and writes back what remains.
 */
#include "storage/SyncConflictStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "base/NotificationCenter.h"

namespace murmela::SyncConflictStore {

namespace {

void clear(const char *key)
{
    UserDefaults::shared().remove(QLatin1String(key));
    NotificationCenter::shared().post(QLatin1String(kChangedNotification));
}

} // namespace

QJsonArray storedArray(const QString &key)
{
    const QVariant value = UserDefaults::shared().value(key);
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return json::parseArray(bytes).value_or(QJsonArray());
}

void saveArray(const QString &key, const QJsonArray &array)
{
    UserDefaults::shared().setValue(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
    NotificationCenter::shared().post(QLatin1String(kChangedNotification));
}

void clearDictionary()
{
    clear(kDictionaryKey);
}

void clearSnippets()
{
    clear(kSnippetsKey);
}

void clearNotes()
{
    clear(kNotesKey);
}

void removeNoteConflict(const QString &noteID)
{
    const QString key = QLatin1String(kNotesKey);
    const QJsonArray stored = storedArray(key);
    QJsonArray kept;
    for (const QJsonValue &entry : stored) {
        // An entry that is no object yields an undefined id, which differs from any text, so it is
        // kept.
        if (entry.toObject().value(QLatin1String("id")) != QJsonValue(noteID))
            kept.append(entry);
    }
    // Tested before emptiness: a value that is no array reads as 0 entries, and 0 equal to 0
    // leaves it stored instead of clearing it.
    if (kept.size() == stored.size())
        NotificationCenter::shared().post(QLatin1String(kChangedNotification));
    else if (kept.isEmpty())
        clear(kNotesKey);
    else
        saveArray(key, kept);
}

} // namespace murmela::SyncConflictStore
