// The notes push waiting for the service's answer, and its confirmation.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "notes/database/NotesDatabase.h"

namespace murmela {

namespace {

// One pending push is spread over these three sync_meta rows. They are written together and
// deleted together, and pendingPut() reports a push only when it can read all three.
constexpr const char *kKey = "notes_put_idempotency_key";
constexpr const char *kBody = "notes_put_pending_body";
constexpr const char *kCarried = "notes_put_pending_carried";

// Each entry becomes a three-element array that carriedFrom() reads back by position, so both must
// keep the same order: type, id, sequence. An entry ("note", "a1", 7) is stored as
// [["note","a1",7]]. An empty list gives [], which reads back as an empty list and not as a
// failure.
QString carriedText(const QList<NotesDatabase::SyncJournalEntry> &carried)
{
    QJsonArray entries;
    for (const NotesDatabase::SyncJournalEntry &entry : carried)
        entries.append(QJsonArray {entry.entityType, entry.entityID, entry.sequence});
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

std::optional<QList<NotesDatabase::SyncJournalEntry>> carriedFrom(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    QList<NotesDatabase::SyncJournalEntry> carried;
    for (const QJsonValue &value : document.array()) {
        const QJsonArray entry = value.toArray();
        // A value that is not an array arrives here as an empty one and fails the size check. One
        // bad entry rejects the whole list, so a caller never gets a partial one.
        if (entry.size() != 3 || !entry[0].isString() || !entry[1].isString() || !entry[2].isDouble())
            return std::nullopt;
        // JSON numbers are read as doubles here, so a sequence is exact up to 2^53.
        carried.append({entry[0].toString(), entry[1].toString(), qint64(entry[2].toDouble())});
    }
    return carried;
}

} // namespace

std::optional<NotesDatabase::PendingPut> NotesDatabase::pendingPut()
{
    return onGate([&]() -> std::optional<PendingPut> {
        const std::optional<QString> key = syncMeta(QLatin1String(kKey));
        const std::optional<QString> body = syncMeta(QLatin1String(kBody));
        const std::optional<QString> carried = syncMeta(QLatin1String(kCarried));
        if (!key || key->isEmpty() || !body || !carried)
            return std::nullopt;
        std::optional<QList<SyncJournalEntry>> entries = carriedFrom(*carried);
        if (!entries)
            return std::nullopt;
        return PendingPut {*key, body->toUtf8(), std::move(*entries)};
    });
}

bool NotesDatabase::storePendingPut(const PendingPut &put)
{
    return onGate([&] {
        return m_db.transaction([&] {
            // The body is stored as text, so only valid UTF-8 comes back byte for byte.
            return setSyncMeta(QLatin1String(kKey), put.key)
                && setSyncMeta(QLatin1String(kBody), QString::fromUtf8(put.body))
                && setSyncMeta(QLatin1String(kCarried), carriedText(put.carried));
        });
    });
}

bool NotesDatabase::dropPendingPut(const QString &key)
{
    return onGate([&] {
        // Also true when no key is stored, as an empty optional differs from any string. A push
        // stored under another key stays untouched, and the call still counts as success.
        if (syncMeta(QLatin1String(kKey)) != key)
            return true;
        return m_db.run("DELETE FROM sync_meta WHERE key IN (?, ?, ?);",
            {QLatin1String(kKey), QLatin1String(kBody), QLatin1String(kCarried)});
    });
}

bool NotesDatabase::confirmPut(qint64 version, const QList<SyncJournalEntry> &carried)
{
    return onGate([&] {
        return m_db.transaction([&] {
            // Both version rows get the same number. The chain stops at the first step that fails,
            // so the pending rows are deleted only after the versions are set and the carried
            // journal entries cleared.
            const QString text = QString::number(version);
            return setSyncMeta(QStringLiteral("notes_cloud_version"), text)
                && setSyncMeta(QStringLiteral("notes_confirmed_sync_version"), text) && clearSentSyncJournal(carried)
                && m_db.run("DELETE FROM sync_meta WHERE key IN (?, ?, ?);",
                    {QLatin1String(kKey), QLatin1String(kBody), QLatin1String(kCarried)});
        });
    });
}

} // namespace murmela
