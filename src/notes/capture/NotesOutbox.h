#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/RawValues.h"

namespace murmela {

class NotesDatabase;

// What kind of capture waits in the outbox, stored in `kind` as its raw value.
enum class NotesOutboxKind {
    voiceCapture,
    saveText,
    appendToLast,
};
MURMELA_RAW_VALUES(NotesOutboxKind, {NotesOutboxKind::voiceCapture, "voiceCapture"},
    {NotesOutboxKind::saveText, "saveText"}, {NotesOutboxKind::appendToLast, "appendToLast"})

// One capture that waits to be written as a note: a row of notes_outbox.
struct NotesOutboxEntry
{
    QString id;
    NotesOutboxKind kind = NotesOutboxKind::voiceCapture;
    // Trimmed at enqueue.
    QString text;
    // Where a new note goes; none for an append.
    std::optional<QString> folderID;
    QDateTime createdAt;
    // Replays the database refused for this entry so far (a locked or unavailable store counts
    // none).
    qint64 attempts = 0;
    std::optional<QString> lastError;

    bool operator==(const NotesOutboxEntry &) const = default;
};

// The captures the notes database refused when they came, kept in a table of that same database
// until a replay writes them. Every call runs its statements on the gate through `db` and
// returns once they ran; a change posts "murmela.notesOutboxChanged" on the calling thread.
class NotesOutbox final
{
public:
    static constexpr const char *kChangedNotification = "murmela.notesOutboxChanged";
    // From this many refusals on an entry is listed as failed, for the user to copy or discard.
    // No entry ever leaves the table unless written or discarded by the user.
    static constexpr qint64 kFailedAttempts = 7;
    static bool hasFailed(const NotesOutboxEntry &entry) { return entry.attempts >= kFailedAttempts; }

    explicit NotesOutbox(NotesDatabase &db);

    // Stores the trimmed text under a new id and answers the id once the row reads back; none
    // for blank text (nothing written, logged or posted) or when the row was not stored, so the
    // caller keeps the text.
    std::optional<QString> enqueue(
        NotesOutboxKind kind, const QString &text, const std::optional<QString> &folderID = std::nullopt);
    // Oldest first; entries of the same second in no set order.
    QList<NotesOutboxEntry> list();
    // Deletes the entry and posts the change, whether a row matched or not. False when the
    // statement failed.
    bool remove(const QString &id);
    // Counts one more replay the database refused for the entry, with its error text; true when
    // it was counted. A store that takes no write now (locked, unavailable) counts nothing: that
    // refusal is the store's, not the entry's. Never drops the entry.
    bool recordFailure(const QString &id, const QString &error);
    qint64 pendingCount();
    // The entries listed as failed, oldest first.
    QList<NotesOutboxEntry> failedEntries();

private:
    std::optional<NotesOutboxEntry> entry(const QString &id);
    static void postChanged();

    NotesDatabase &m_db;
};

} // namespace murmela
