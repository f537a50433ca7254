// How a record from the service meets the stored one: one rule for the delta, the snapshot merge
// and the import.
#include <algorithm>
#include <limits>

#include <QRegularExpression>

#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseSync.h"

namespace murmela {

namespace {

constexpr qint64 kEarliest = std::numeric_limits<qint64>::min();

// The stored record's times; tables named here only.
QByteArray timesQuery(const char *table)
{
    return QByteArray("SELECT updated_at, deleted_at FROM ") + table + " WHERE id = ? LIMIT 1;";
}

} // namespace

qint64 NotesDatabase::syncInstant(const QString &text)
{
    // The internet date-time form: date, "T", time with or without a fraction, and a zone.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return kEarliest;
    const std::optional<QDateTime> parsed = parseTimestamp(text);
    if (!parsed)
        return kEarliest;
    return std::min(parsed->toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch());
}

bool NotesDatabase::incomingSyncRecordWins(
    const QString &storedUpdatedAt, const QString &incomingUpdatedAt, bool journalled, bool byTime)
{
    if (journalled)
        return false;
    return !byTime || syncInstant(incomingUpdatedAt) >= syncInstant(storedUpdatedAt);
}

std::optional<NotesDatabase::StoredSyncTimes> NotesDatabase::storedSyncTimes(const char *table, const QString &id)
{
    return onGate([&] {
        std::optional<StoredSyncTimes> times;
        const QByteArray sql = timesQuery(table);
        m_db.query(sql.constData(), {id}, [&](const SQLiteRow &row) {
            times = StoredSyncTimes {row.text(0), row.optionalText(1)};
        });
        return times;
    });
}

NotesDatabase::SyncNoteLanding NotesDatabase::syncNoteLanding(
    const NotesSyncPayload::Note &incoming, const std::optional<StoredSyncTimes> &stored, bool journalled)
{
    if (!stored)
        return SyncNoteLanding::write;
    if (!incomingSyncRecordWins(stored->updatedAt, incoming.updated_at, journalled, false))
        return SyncNoteLanding::keepStored;
    if (!NotesDatabaseSync::deletion(incoming.deleted_at))
        return SyncNoteLanding::write;
    // Deleted on both sides: the note lies in the trash here as it is.
    return NotesDatabaseSync::deletion(stored->deletedAt) ? SyncNoteLanding::keepStored : SyncNoteLanding::trashStored;
}

bool NotesDatabase::landSyncNote(const NotesSyncPayload::Note &incoming, SyncNoteLanding landing, bool replaceLinks)
{
    using NotesDatabaseSync::notLaterThanNow;
    return onGate([&] {
        if (landing == SyncNoteLanding::trashStored) {
            // As a local deletion: the content stays and the trash keeps it from now on, so that
            // only the user or the trash's own expiry removes it.
            return removeNoteFTS(incoming.id)
                && m_db.run("UPDATE notes SET deleted_at = ?, updated_at = ? WHERE id = ?;",
                    {nowText(), notLaterThanNow(incoming.updated_at), incoming.id})
                && m_db.run("DELETE FROM note_wiki_refs WHERE source_note_id = ?;", {incoming.id});
        }
        NotesSyncPayload::Note note = incoming;
        note.created_at = notLaterThanNow(note.created_at);
        note.updated_at = notLaterThanNow(note.updated_at);
        std::optional<QString> deletedAt = NotesDatabaseSync::deletion(incoming.deleted_at);
        if (deletedAt)
            deletedAt = notLaterThanNow(*deletedAt);
        return writeSyncNote(note, deletedAt, replaceLinks);
    });
}

namespace NotesDatabaseSync {

QString notLaterThanNow(const QString &text)
{
    // An import writes every record: the present second's text is made once, and the stored form
    // (UTC with "Z", whole seconds or a fraction) compares as text; any other form is parsed.
    thread_local qint64 second = -1;
    thread_local QString now;
    const qint64 current = QDateTime::currentMSecsSinceEpoch();
    if (current / 1000 != second) {
        second = current / 1000;
        now = NotesDatabase::nowText();
    }
    if (text.size() >= 20 && text.at(10) == u'T' && (text.at(19) == u'Z' || text.at(19) == u'.') && text.endsWith(u'Z'))
        return QStringView(text).left(19) <= QStringView(now).left(19) ? text : now;
    const std::optional<QDateTime> parsed = NotesDatabase::parseTimestamp(text);
    return parsed && parsed->toMSecsSinceEpoch() > current ? now : text;
}

} // namespace NotesDatabaseSync

} // namespace murmela
