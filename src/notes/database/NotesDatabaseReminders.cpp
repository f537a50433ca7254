// Reminder rows of the notes database.
#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "base/Dates.h"
#include "base/NotificationCenter.h"
#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"

namespace murmela {

namespace {

// Entity type under which markSyncDirty journals a reminder. The exports, the tombstone joins and
// the purge at the end of this namespace compare entity_type with the same text written out as a
// literal, so the two spellings must change together.
const QString kReminderEntity = QStringLiteral("reminder");

// Thirteen placeholders for fourteen columns, because item_id is a literal NULL. completed_at and
// the two system link columns are not named and start as NULL, so a new row is open and unlinked.
// A plain INSERT: an id already stored fails on the primary key instead of overwriting the row.
constexpr const char *kInsertReminder = "INSERT INTO note_reminders (\n"
                                        "    id, note_id, item_id, remind_text, remind_at,\n"
                                        "    recurrence_kind, recurrence_cron, channels_json,\n"
                                        "    location_lat, location_lng, location_radius_m, location_label,\n"
                                        "    timezone, source\n"
                                        ")\n"
                                        "VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// The full row in the order of StoredReminder; the statements below add their own tails.
#define MURMELA_REMINDER_COLUMNS                                                                                       \
    "SELECT id, note_id, item_id, remind_text, remind_at, completed_at,\n"                                             \
    "       recurrence_kind, recurrence_cron, channels_json,\n"                                                        \
    "       location_lat, location_lng, location_radius_m, location_label,\n"                                          \
    "       timezone, source, system_external_id, system_provider\n"                                                   \
    "FROM note_reminders"

constexpr const char *kAllReminders = MURMELA_REMINDER_COLUMNS ";";
constexpr const char *kOneReminder = MURMELA_REMINDER_COLUMNS " WHERE id = ? LIMIT 1;";
// Filtered and ordered in SQL, on the note's index: rowid keeps the stored order among equal due
// texts, which is the table order of a full read.
constexpr const char *kNoteReminders = MURMELA_REMINDER_COLUMNS " WHERE note_id = ? ORDER BY remind_at, rowid;";

#undef MURMELA_REMINDER_COLUMNS

const QString kNotesDidChange = QStringLiteral("murmela.notesDidChange");

// An empty cron or label is stored as NULL, so that it reads back as an absent optional, not as an
// empty text.
SQLiteBind textOrNull(const QString &text)
{
    return text.isEmpty() ? SQLiteBind(std::monostate {}) : SQLiteBind(text);
}

SQLiteBind realOrNull(const std::optional<double> &value)
{
    return value ? SQLiteBind(*value) : SQLiteBind(std::monostate {});
}

// The null test comes before the read, so that a missing coordinate stays apart from 0, which is a
// valid latitude and longitude. The reader is passed as a member pointer, which lets one helper
// serve both real and int64 columns.
template <typename T> std::optional<T> unlessNull(const SQLiteRow &row, int column, T (SQLiteRow::*read)(int) const)
{
    if (row.isNull(column))
        return std::nullopt;
    return (row.*read)(column);
}

// Writes the array that decodeChannels reads back. No channels gives "[]", not NULL: the column is
// NOT NULL, and an empty list differs from an absent one.
QString channelsJSON(const QList<ReminderChannel> &channels)
{
    QJsonArray names;
    for (ReminderChannel channel : channels)
        names.append(toRaw(channel));
    return QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
}

// Qt returns an empty id when it cannot tell the system's zone; UTC is also the default of the
// timezone column.
QString currentTimeZoneID()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

// Without a note id the "object" key is left out altogether, so observers must cope with its
// absence. That happens when the reminder's owner was not found.
void postNotesDidChange(const std::optional<QString> &noteID)
{
    QVariantMap userInfo;
    if (noteID)
        userInfo.insert(QStringLiteral("object"), *noteID);
    NotificationCenter::shared().post(kNotesDidChange, userInfo);
}

} // namespace

QString NotesDatabase::reminderNotificationIdentifier(const QString &reminderID)
{
    return QLatin1String(kReminderNotificationPrefix) + reminderID;
}

void NotesDatabase::setPendingReminderRemover(PendingReminderRemover remover)
{
    std::lock_guard lock(m_reminderRemoverMutex);
    m_removePendingReminder = std::move(remover);
}

// The remover is copied under the mutex and called after its release, so a slow one does not hold
// up setPendingReminderRemover. With no remover set, nothing happens.
void NotesDatabase::removePendingReminder(const QString &id)
{
    PendingReminderRemover remover;
    {
        std::lock_guard lock(m_reminderRemoverMutex);
        remover = m_removePendingReminder;
    }
    if (remover)
        remover(reminderNotificationIdentifier(id));
}

QSet<QString> NotesDatabase::openReminderIDs()
{
    return onGate([&] {
        QSet<QString> ids;
        m_db.query("SELECT id FROM note_reminders WHERE completed_at IS NULL;", {},
            [&](const SQLiteRow &row) { ids.insert(row.text(0)); });
        return ids;
    });
}

// Takes the difference of two states: the caller reads openReminderIDs before its change and calls
// this after it. With A, B and C open before and only A now, B and C lose their pending
// notification, whether they were completed or deleted. Reminders opened in between are not
// touched.
void NotesDatabase::removePendingOfClosed(const QSet<QString> &openBefore)
{
    // With nothing open before, nothing can have closed, and the second query is spared.
    if (openBefore.isEmpty())
        return;
    const QSet<QString> openNow = openReminderIDs();
    for (const QString &id : openBefore) {
        if (!openNow.contains(id))
            removePendingReminder(id);
    }
}

// Three answers: nullopt when the query failed, false for a completed reminder and also for an id
// that is not stored, true for an open one.
std::optional<bool> NotesDatabase::isReminderOpen(const QString &id)
{
    return onGate([&]() -> std::optional<bool> {
        bool open = false;
        if (!m_db.query("SELECT 1 FROM note_reminders WHERE id = ? AND completed_at IS NULL LIMIT 1;", {id},
                [&](const SQLiteRow &) { open = true; }))
            return std::nullopt;
        return open;
    });
}

// The short form for a one-time notification: it fills a draft, makes the id from the current time
// and hands both to scheduleReminderV2. The iso text is passed on as it came, and that text
// becomes remind_at.
bool NotesDatabase::scheduleReminder(const QString &noteID, const QString &text, const QString &iso)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ReminderDraft draft;
    draft.text = text;
    draft.date = Dates::fromIso8601(iso).value_or(now);
    draft.recurrence = ReminderRecurrenceKind::once;
    draft.channels = {ReminderChannel::notification};
    draft.locationRadiusM = 200;
    return scheduleReminderV2(noteID, UUIDv7::generate(now), draft, iso, QStringLiteral("manual"));
}

// The caller supplies the id. The result tells only whether the row was inserted; the change is
// announced either way, after the gate's block has ended.
bool NotesDatabase::scheduleReminderV2(const QString &noteID, const QString &reminderID, const ReminderDraft &draft,
    const QString &iso, const QString &source)
{
    // A radius without a centre means nothing, even when a longitude came alone.
    const SQLiteBind radius = draft.locationLat ? SQLiteBind(draft.locationRadiusM) : SQLiteBind(std::monostate {});
    const bool inserted = onGate([&] {
        const bool written = m_db.run(kInsertReminder,
            {reminderID, noteID, draft.text, iso, toRaw(draft.recurrence), textOrNull(draft.cron),
                channelsJSON(draft.channels), realOrNull(draft.locationLat), realOrNull(draft.locationLng), radius,
                textOrNull(draft.locationLabel), currentTimeZoneID(), source});
        // An id stored again is live again: its old deletion must not travel after it.
        if (written)
            m_db.run("DELETE FROM note_reminder_tombstones WHERE id = ?;", {reminderID});
        // Also when the insert failed: the next push then carries the row as it is stored.
        markSyncDirty(kReminderEntity, reminderID);
        return written;
    });
    postNotesDidChange(noteID);
    return inserted;
}

// Nullopt when no such reminder is stored. The writers below call this from inside their own gate
// block, so onGate has to accept nested calls.
std::optional<QString> NotesDatabase::noteIDForReminder(const QString &id)
{
    return onGate([&] { return m_db.queryText("SELECT note_id FROM note_reminders WHERE id = ? LIMIT 1;", {id}); });
}

// Leaves remind_at as it is and clears completed_at, so snoozing a completed reminder opens it
// again. snoozed_until is not among the columns read into StoredReminder, so sync payloads do not
// carry it.
bool NotesDatabase::snoozeReminder(const QString &id, const QDateTime &until)
{
    std::optional<QString> owner;
    const bool snoozed = onGate([&] {
        owner = noteIDForReminder(id);
        if (!m_db.run("UPDATE note_reminders SET snoozed_until = ?, completed_at = NULL WHERE id = ?;",
                {timestampText(until), id}))
            return false;
        markSyncDirty(kReminderEntity, id);
        return true;
    });
    if (snoozed)
        postNotesDidChange(owner);
    return snoozed;
}

// Completing stores the current time, reopening stores NULL; openReminderIDs and the other open
// queries test just for that NULL. Only completing takes back the pending notification.
bool NotesDatabase::setReminderCompleted(const QString &id, bool completed)
{
    std::optional<QString> owner;
    const bool written = onGate([&] {
        owner = noteIDForReminder(id);
        const SQLiteBind completedAt = completed ? SQLiteBind(nowText()) : SQLiteBind(std::monostate {});
        const bool ran = m_db.run("UPDATE note_reminders SET completed_at = ? WHERE id = ?;", {completedAt, id});
        markSyncDirty(kReminderEntity, id);
        return ran;
    });
    // Reopening schedules nothing: that is the reminder service's, which knows the channels.
    if (completed)
        removePendingReminder(id);
    postNotesDidChange(owner);
    return written;
}

// Reminder rows are removed outright, so a tombstone keeps what the next push has to tell.
// Cancelling the notification and announcing the change follow whatever the result was.
bool NotesDatabase::deleteReminder(const QString &id)
{
    std::optional<QString> owner;
    const bool deleted = onGate([&] {
        // Read before the deletion: afterwards no row is left to name the note for the
        // announcement.
        owner = noteIDForReminder(id);
        if (!owner) {
            // Nothing stored, so nothing to carry to the service.
            return m_db.run("DELETE FROM note_reminders WHERE id = ?;", {id});
        }
        // The tombstone, the deletion and the journal entry land together: a deletion without
        // its tombstone would never reach the service.
        return m_db.transaction([&] {
            // The tombstone is copied from the live row, so it must be written before the DELETE;
            // in the other order the SELECT would find no row and store nothing. OR REPLACE lets a
            // newer deletion of the same id take the place of an older tombstone. Returning false
            // here gives up the whole transaction.
            if (!id.isEmpty()
                && !m_db.run("INSERT OR REPLACE INTO note_reminder_tombstones (id, note_id, remind_at, deleted_at)\n"
                             "SELECT id, note_id, remind_at, ? FROM note_reminders WHERE id = ?;",
                    {nowText(), id}))
                return false;
            // An empty id is removed like any other but never journalled.
            return m_db.run("DELETE FROM note_reminders WHERE id = ?;", {id})
                && (id.isEmpty() || markSyncDirty(kReminderEntity, id));
        });
    });
    removePendingReminder(id);
    postNotesDidChange(owner);
    return deleted;
}

// A missing externalID clears the stored link to NULL, while the provider is written as given.
bool NotesDatabase::updateReminderSystemLink(
    const QString &id, const std::optional<QString> &externalID, const QString &provider)
{
    std::optional<QString> owner;
    const bool linked = onGate([&] {
        owner = noteIDForReminder(id);
        const SQLiteBind external = externalID ? SQLiteBind(*externalID) : SQLiteBind(std::monostate {});
        const bool ran
            = m_db.run("UPDATE note_reminders\nSET system_external_id = ?, system_provider = ?\nWHERE id = ?;",
                {external, provider, id});
        // The link travels in the reminder's record, so the service learns of it with the next push.
        if (ran && owner)
            markSyncDirty(kReminderEntity, id);
        return ran;
    });
    postNotesDidChange(owner);
    return linked;
}

// Reads by position: the indexes follow the SELECT list of the column macro, and the initializers
// follow the fields of StoredReminder. Index 9 is location_lat, 11 the radius, 16 system_provider.
// A column added in the middle shifts everything after it, so all three places must change
// together.
NotesDatabase::StoredReminder NotesDatabase::storedReminderFrom(const SQLiteRow &row)
{
    return StoredReminder {row.text(0), row.text(1), row.optionalText(2), row.text(3), row.text(4), row.optionalText(5),
        row.optionalText(6), row.optionalText(7), row.optionalText(8), unlessNull(row, 9, &SQLiteRow::real),
        unlessNull(row, 10, &SQLiteRow::real), unlessNull(row, 11, &SQLiteRow::int64), row.optionalText(12),
        row.optionalText(13), row.optionalText(14), row.optionalText(15), row.optionalText(16)};
}

QList<NotesDatabase::StoredReminder> NotesDatabase::fetchAllReminders()
{
    return onGate([&] {
        QList<StoredReminder> result;
        m_db.query(kAllReminders, {}, [&](const SQLiteRow &row) { result.append(storedReminderFrom(row)); });
        return result;
    });
}

// Completed reminders are included. The order compares remind_at as text, so it follows time only
// as far as the stored texts share one format and zone.
QList<NoteReminderRow> NotesDatabase::reminders(const QString &noteID)
{
    return onGate([&] {
        QList<NoteReminderRow> result;
        m_db.query(kNoteReminders, {noteID}, [&](const SQLiteRow &row) {
            StoredReminder stored = storedReminderFrom(row);
            result.append({std::move(stored.id), std::move(stored.noteID), std::move(stored.text),
                std::move(stored.remindAt), std::move(stored.completedAt)});
        });
        return result;
    });
}

// All or nothing: a NULL column, broken JSON, a value that is no array or one entry that is no
// string gives nullopt, so ["notification", 5] yields no channels at all. "[]" gives an empty list
// instead. insertReminderFromSync keeps that difference: it stores the notification default for
// nullopt and "[]" for an empty list.
std::optional<QStringList> NotesDatabase::decodeChannels(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        names.append(value.toString());
    }
    return names;
}

// deleted_at stays unset, which marks the record as live. Besides the exports,
// restoreRemindersFromPayload uses this to put back the local rows when a payload brings no
// reminders.
NotesSyncPayload::Reminder NotesDatabase::reminderPayload(const StoredReminder &stored)
{
    NotesSyncPayload::Reminder reminder;
    reminder.id = stored.id;
    reminder.note_id = stored.noteID;
    reminder.item_id = stored.itemID;
    reminder.remind_text = stored.text;
    reminder.remind_at = stored.remindAt;
    reminder.completed_at = stored.completedAt;
    reminder.recurrence_kind = stored.recurrenceKind;
    reminder.recurrence_cron = stored.recurrenceCron;
    reminder.channels = decodeChannels(stored.channelsJSON);
    reminder.location_lat = stored.locationLat;
    reminder.location_lng = stored.locationLng;
    reminder.location_radius_m = stored.locationRadiusM;
    reminder.location_label = stored.locationLabel;
    reminder.timezone = stored.timezone;
    reminder.source = stored.source;
    reminder.system_external_id = stored.systemExternalID;
    reminder.system_provider = stored.systemProvider;
    return reminder;
}

// The live row is looked up first and the tombstone only when there is none, so a reminder stored
// again is sent as live. With neither, the result is nullopt and the partial export skips the
// journal entry.
std::optional<NotesSyncPayload::Reminder> NotesDatabase::syncReminderPayload(const QString &id)
{
    return onGate([&]() -> std::optional<NotesSyncPayload::Reminder> {
        std::optional<NotesSyncPayload::Reminder> result;
        m_db.query(
            kOneReminder, {id}, [&](const SQLiteRow &row) { result = reminderPayload(storedReminderFrom(row)); });
        if (result)
            return result;
        // A tombstone carries no text: the service needs only to know which reminder went.
        m_db.query("SELECT id, note_id, remind_at, deleted_at FROM note_reminder_tombstones WHERE id = ? LIMIT 1;",
            {id}, [&](const SQLiteRow &row) {
                NotesSyncPayload::Reminder tombstone;
                tombstone.id = row.text(0);
                tombstone.note_id = row.text(1);
                tombstone.remind_at = row.text(2);
                tombstone.deleted_at = row.text(3);
                result = tombstone;
            });
        return result;
    });
}

// Both coordinates are required, as one alone gives no place. A NULL radius is handed out as 0.
QList<NotesDatabase::ReminderPlace> NotesDatabase::openReminderPlaces()
{
    return onGate([&] {
        QList<ReminderPlace> result;
        m_db.query("SELECT id, note_id, remind_text, location_lat, location_lng, location_radius_m\n"
                   "FROM note_reminders\n"
                   "WHERE completed_at IS NULL AND location_lat IS NOT NULL AND location_lng IS NOT NULL;",
            {}, [&](const SQLiteRow &row) {
                result.append({row.text(0), row.text(1), row.text(2), row.real(3), row.real(4),
                    row.isNull(5) ? 0 : row.int64(5)});
            });
        return result;
    });
}

// A tombstone is needed only while its journal entry waits. clearSentSyncJournal deletes the sent
// entries by sequence number and then calls this: if a push carried number 7 and the reminder was
// marked again as 9 meanwhile, entry 9 stays and keeps the tombstone.
void NotesDatabase::purgeSentReminderTombstones()
{
    onGate([&] {
        // NOT IN would match no row at all if the subquery returned a NULL; entity_id is declared
        // NOT NULL, which rules that out.
        m_db.run("DELETE FROM note_reminder_tombstones WHERE id NOT IN\n"
                 "(SELECT entity_id FROM notes_sync_dirty WHERE entity_type = 'reminder');");
    });
}

} // namespace murmela
