/*
 * Persists refused captures as rows of notes_outbox and reads them back for a replay. Enqueueing
 * counts only a row it can read again, so its caller learns whether the text is really stored.
 * Failed replays raise a counter on the row rather than removing it, and the failed list is a
 * filter over that counter. Writes end by posting a change, except an enqueue that stored nothing.
 */
#include "notes/capture/NotesOutbox.h"

#include "base/Graphemes.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {

constexpr const char *kInsert
    = "INSERT INTO notes_outbox (id, kind, text, folder_id, created_at, attempts, last_error)\n"
      "VALUES (?, ?, ?, ?, ?, 0, NULL);";
// The column order must stay in step with entryFrom(), which reads by index; the single-row query
// below selects the same seven columns.
constexpr const char *kList = "SELECT id, kind, text, folder_id, created_at, attempts, last_error\n"
                              "FROM notes_outbox ORDER BY created_at ASC;";
constexpr const char *kOne = "SELECT id, kind, text, folder_id, created_at, attempts, last_error\n"
                             "FROM notes_outbox WHERE id = ?;";
constexpr const char *kDelete = "DELETE FROM notes_outbox WHERE id = ?;";
constexpr const char *kRecordFailure = "UPDATE notes_outbox\n"
                                       "SET attempts = attempts + 1, last_error = ?\n"
                                       "WHERE id = ?;";
constexpr const char *kCount = "SELECT COUNT(*) FROM notes_outbox;";

NotesOutboxEntry entryFrom(const SQLiteRow &row)
{
    NotesOutboxEntry entry;
    entry.id = row.text(0);
    entry.kind = fromRaw(row.text(1), NotesOutboxKind::voiceCapture);
    entry.text = row.text(2);
    entry.folderID = row.optionalText(3);
    entry.createdAt = NotesDatabase::readTimestamp(row.text(4));
    entry.attempts = row.int64(5);
    entry.lastError = row.optionalText(6);
    return entry;
}

} // namespace

NotesOutbox::NotesOutbox(NotesDatabase &db)
    : m_db(db)
{
}

std::optional<QString> NotesOutbox::enqueue(
    NotesOutboxKind kind, const QString &text, const std::optional<QString> &folderID)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString id = UUIDv7::generate(QDateTime::currentDateTimeUtc());
    // No folder is bound as SQL NULL, which entryFrom() reads back as none.
    const SQLiteBind folder = folderID ? SQLiteBind(*folderID) : SQLiteBind(std::monostate {});
    const bool ran = m_db.run(kInsert, {id, toRaw(kind), trimmed, folder, NotesDatabase::nowText()});
    // The outbox is where a capture goes when the database refuses writes: only a row that reads
    // back is a queued capture.
    const std::optional<NotesOutboxEntry> stored = ran ? entry(id) : std::nullopt;
    if (!stored || stored->text != trimmed) {
        // The log gets the kind and length, not the text.
        MurmelaLog::error(
            QStringLiteral("Notes outbox enqueue failed (%1, %2 chars)").arg(toRaw(kind)).arg(graphemeCount(trimmed)));
        return std::nullopt;
    }
    MurmelaLog::info(
        QStringLiteral("Notes outbox enqueue (%1, %2 chars)").arg(toRaw(kind)).arg(graphemeCount(trimmed)));
    postChanged();
    return id;
}

QList<NotesOutboxEntry> NotesOutbox::list()
{
    QList<NotesOutboxEntry> entries;
    m_db.query(kList, {}, [&](const SQLiteRow &row) { entries.append(entryFrom(row)); });
    return entries;
}

bool NotesOutbox::remove(const QString &id)
{
    const bool ran = m_db.run(kDelete, {id});
    postChanged();
    return ran;
}

bool NotesOutbox::recordFailure(const QString &id, const QString &error)
{
    // The count is itself a write: a store that refuses it refused the replay too, whatever the
    // entry holds.
    const bool counted = m_db.isAvailable() && m_db.run(kRecordFailure, {error, id});
    // An UPDATE that matches no row still succeeds, so the read-back is what shows that the entry
    // exists and gives its new count.
    const std::optional<NotesOutboxEntry> failed = counted ? entry(id) : std::nullopt;
    // Equality logs the error once, on the step from 6 to 7; an eighth refusal adds no such line,
    // though hasFailed() stays true from 7 on.
    if (failed && failed->attempts == kFailedAttempts)
        MurmelaLog::error(
            QStringLiteral("Notes outbox entry failed %1 replays, kept for the user: %2").arg(kFailedAttempts).arg(id));
    postChanged();
    return failed.has_value();
}

qint64 NotesOutbox::pendingCount()
{
    // Stays 0 when the query delivers no row, so 0 alone does not prove the outbox empty.
    qint64 count = 0;
    m_db.query(kCount, {}, [&](const SQLiteRow &row) { count = row.int64(0); });
    return count;
}

QList<NotesOutboxEntry> NotesOutbox::failedEntries()
{
    QList<NotesOutboxEntry> entries = list();
    // Filtering the full list keeps its oldest-first order: attempts of 3, 7 and 9 leave the
    // entries with 7 and 9.
    entries.removeIf([](const NotesOutboxEntry &e) { return !hasFailed(e); });
    return entries;
}

std::optional<NotesOutboxEntry> NotesOutbox::entry(const QString &id)
{
    std::optional<NotesOutboxEntry> found;
    m_db.query(kOne, {id}, [&](const SQLiteRow &row) { found = entryFrom(row); });
    return found;
}

void NotesOutbox::postChanged()
{
    NotificationCenter::shared().post(QString::fromLatin1(kChangedNotification));
}

} // namespace murmela
