#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "notes/database/NotesSyncRunner.h"
#include "sync/NotesSyncWire.h"

// The notes sync: the delta and page reads, the snapshot merge, the push with its idempotency key
// and the retrying pass that the notes screens follow through NotesSyncStatus. Main thread; every
// store step runs on the SQLite gate; nothing is logged.
namespace murmela::SyncService {

// Brings the local notes and the service's copy into step, retrying a failed pass up to four
// passes in all while online; throws the last pass's error. One call runs at a time: a caller
// that arrives meanwhile waits for the one call queued behind it.
QCoro::Task<void> syncNotes(QString baseURL, QString token);

// The steps of a pass, apart for their tests.
namespace Notes {

inline constexpr int kPageSize = 100;
inline constexpr int kMaxPasses = 4;

// The delta since `sinceVersion`; none for a bad address or any answer but 200. Throws on a
// transport failure or an unreadable answer.
QCoro::Task<std::optional<RemoteNotesDelta>> fetchNotesDelta(QString baseURL, QString token, qint64 sinceVersion);
// One page, by cursor when one is given, else by offset. Throws NotesSyncError or the decoding
// error.
QCoro::Task<RemoteNotesPage> fetchNotesPage(
    QString baseURL, QString token, int offset, int limit, std::optional<QString> cursor);
// Every page, one after another, until one says no more follow or gives no cursor to go on with.
// Records the service's note total and whether all of it arrived.
QCoro::Task<std::optional<RemoteNotes>> fetchAllNotesPages(QString baseURL, QString token);
// `incoming` over `existing` by id, newest first.
QList<NotesSyncPayload::Note> mergeNoteRows(
    const QList<NotesSyncPayload::Note> &existing, const QList<NotesSyncPayload::Note> &incoming);

// The ids of the local records waiting in the journal: they keep their content.
struct Journalled
{
    QSet<QString> folders;
    QSet<QString> tags;
    QSet<QString> notes;
};
// The instant of a sync timestamp in milliseconds since 1970, a time ahead of now counting as
// now; the earliest instant for text that is not an internet date-time (with or without a
// fraction of a second).
qint64 instant(const QString &text);
// Per id the row the notes database's sync rule keeps: a journalled local row, else the later one,
// a tie going to the remote row. `keptIncoming` receives the remote notes left to a journalled
// local one that differs and is older. Reminders: the remote copy wins.
NotesSyncPayload mergeNotesSnapshots(const NotesSyncPayload &local, const NotesSyncPayload &remote,
    const Journalled &journalled = {}, QList<NotesSyncPayload::Note> *keptIncoming = nullptr);
QList<NotesSyncPayload::Reminder> mergeReminders(
    const QList<NotesSyncPayload::Reminder> &local, const QList<NotesSyncPayload::Reminder> &remote);

QJsonObject folderDict(const NotesSyncPayload::Folder &folder);
QJsonObject tagDict(const NotesSyncPayload::Tag &tag);
QJsonObject noteDict(const NotesSyncPayload::Note &note);
QJsonObject reminderDict(const NotesSyncPayload::Reminder &reminder);

// One pass; returns the version it confirmed.
QCoro::Task<qint64> syncNotesOnce(QString baseURL, QString token);

// Tests: the pause before retry `attempt` (1 to 3), in milliseconds; nullptr restores the
// default 500 × 2^(attempt−1) plus up to 350.
void setRetryPause(std::function<int(int attempt)> pause);

} // namespace Notes

// The runner the notes screens and services call.
class NotesCloudSync final : public NotesSyncRunner
{
public:
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override;
    static std::shared_ptr<NotesSyncRunner> make() { return std::make_shared<NotesCloudSync>(); }
};

} // namespace murmela::SyncService
