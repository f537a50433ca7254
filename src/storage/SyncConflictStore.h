#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "base/UserDefaults.h"

// The conflict lists that the sync keeps in the user defaults for the screens to show. They reach
// the disk with the defaults' next write; a sync that must not pass them first awaits it.
namespace murmela::SyncConflictStore {

inline constexpr const char *kDictionaryKey = "murmela.sync.conflicts.dictionary";
inline constexpr const char *kSnippetsKey = "murmela.sync.conflicts.snippets";
// The cloud's versions of the notes whose push the server refused.
inline constexpr const char *kNotesKey = "murmela.sync.conflicts.notes";
// Rows of the notes the service sent that this device could not read, each with its raw text.
inline constexpr const char *kNotesUnreadKey = "murmela.sync.conflicts.notesUnread";
// Posted whenever a stored conflict list is written or removed.
inline constexpr const char *kChangedNotification = "murmela.syncConflictsChanged";

// The JSON array stored under `key`; empty when absent or not an array.
QJsonArray storedArray(const QString &key);

// The records stored under `key`; empty when the key is absent or any record fails to decode.
template <json::Record T> QList<T> load(const QString &key)
{
    return json::decodeValue<QList<T>>(storedArray(key)).value_or(QList<T>());
}

// Stores `array` under `key` and posts the change notification.
void saveArray(const QString &key, const QJsonArray &array);

template <json::Record T> void save(const QString &key, const QList<T> &records)
{
    saveArray(key, json::encodeValue(records).toArray());
}

// Remove the stored list and post the change notification.
void clearDictionary();
void clearSnippets();
void clearNotes();

// Drops every stored note conflict with this id (the key goes when none is left), then posts the
// change notification, also when no entry had the id. Other entries stay as stored, readable or not.
void removeNoteConflict(const QString &noteID);

} // namespace murmela::SyncConflictStore
