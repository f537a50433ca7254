/*
 * Turns dictated texts into notes in the notes Inbox, one text at a time as it is spoken or in a
 * pass over the newest history rows. Both ways pick the preferred body, drop it when it is not
 * worth keeping, and compare its normalized key with the bodies and titles of today's notes before
 * NotesCaptureIngest stores it. The once-a-day wrapper keeps the last day it ran in the user
 * defaults. Listeners hear of new notes through one notification name, with the note's id for a
 * single save and without it for a backfill.
 */
#include "voice/today/VoiceTodayIngest.h"

#include <QRegularExpression>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "dictation/session/VoiceIntentRouter.h"
#include "dictation/session/VoiceLibraryServices.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NoteVoiceDestination.h"
#include "storage/LocalDatabase.h"

namespace murmela {

namespace {

constexpr const char *kNotesDidChange = "murmela.notesDidChange";
constexpr int kHistoryRows = 500;
// Today's notes in one read; a day holds far fewer.
constexpr int kTodaysNotes = 100000;

// The day is the local one, so a UTC time shortly before midnight can already count as tomorrow
// east of Greenwich.
bool isToday(const QDateTime &date)
{
    return date.toLocalTime().date() == QDate::currentDate();
}

} // namespace

VoiceTodayIngest::VoiceTodayIngest(NotesDatabase &notes, LocalDatabase &history)
    : m_notes(notes)
    , m_history(history)
{
}

QString VoiceTodayIngest::preferredBody(const QString &raw, const QString &polished)
{
    return VoiceLibraryServices::preferredBody(raw, polished);
}

bool VoiceTodayIngest::shouldPersist(const QString &text)
{
    return VoiceLibraryServices::shouldPersist(text);
}

QString VoiceTodayIngest::normalizeForDedup(const QString &text)
{
    // Static, so the pattern is compiled once. "  Buy\n MILK " becomes "buy milk".
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return text.trimmed().toLower().replace(spaces, QStringLiteral(" "));
}

QString VoiceTodayIngest::dayKey(const QDateTime &date)
{
    return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QSet<QString> VoiceTodayIngest::todaysKeys()
{
    NotesDatabase::NotesListQuery query;
    query.smartCollection = NotesSmartCollection::voiceToday;
    query.pageSize = kTodaysNotes;
    QSet<QString> keys;
    for (const NoteItem &note : m_notes.fetchNotesListSync(query).notes) {
        if (!isToday(note.createdAt))
            continue;
        // Body and title are separate keys, so a text equal to either counts as known. An untitled
        // note adds the empty key, which does no harm because callers test for an empty key first.
        keys.insert(normalizeForDedup(note.body));
        keys.insert(normalizeForDedup(note.title));
    }
    return keys;
}

bool VoiceTodayIngest::noteAlreadyExistsToday(const QString &body)
{
    const QString key = normalizeForDedup(body);
    return key.isEmpty() || todaysKeys().contains(key);
}

std::optional<NoteItem> VoiceTodayIngest::saveDictationIfNeeded(const QString &raw, const QString &polished)
{
    const QString body = preferredBody(raw, polished);
    if (!shouldPersist(body))
        return std::nullopt;
    // Anything but plain text ends here, before today's notes are read for the duplicate check.
    if (VoiceIntentRouter::resolve(raw).kind != VoiceIntent::Kind::PlainText)
        return std::nullopt;
    if (noteAlreadyExistsToday(body))
        return std::nullopt;
    const NotesCaptureSaveResult result
        = NotesCaptureIngest(m_notes).saveVoiceCapture(body, QLatin1String(NotesDatabase::kInboxID));
    switch (result.kind) {
    case NotesCaptureSaveResult::Kind::saved:
        // The last-edited id is set before the notification, so a listener that reads it finds the
        // new note.
        NotesLastEditedStore::setNoteID(result.note->id);
        NotificationCenter::shared().post(
            QLatin1String(kNotesDidChange), {{QStringLiteral("object"), result.note->id}});
        MurmelaLog::info(QStringLiteral("Voice today: saved dictation → note ") + result.note->id);
        return result.note;
    case NotesCaptureSaveResult::Kind::queued:
        // The outbox said so itself ("murmela.notesOutboxChanged") when it took the text.
        return std::nullopt;
    case NotesCaptureSaveResult::Kind::notStored:
        // The dictation itself stays in the history.
        MurmelaLog::error(QStringLiteral("Voice today: the day's note was not stored — ") + result.errorMessage);
        return std::nullopt;
    case NotesCaptureSaveResult::Kind::failed:
        break;
    }
    return std::nullopt;
}

int VoiceTodayIngest::backfillTodayFromHistory()
{
    const QList<HistoryEntry> rows = m_history.recentHistory(kHistoryRows);
    if (rows.isEmpty())
        return 0;
    QSet<QString> existing;
    bool read = false;
    int count = 0;
    NotesCaptureIngest ingest(m_notes);
    for (const HistoryEntry &row : rows) {
        if (!isToday(row.createdAt))
            continue;
        const QString body = preferredBody(row.rawText, row.polishedText);
        if (!shouldPersist(body))
            continue;
        // Today's notes are read once for the whole pass; the pass's own notes join them.
        if (!read) {
            // Read at the first row that passes the checks above, so a history without such rows
            // costs no notes query.
            existing = todaysKeys();
            read = true;
        }
        const QString key = normalizeForDedup(body);
        if (key.isEmpty() || existing.contains(key))
            continue;
        const NotesCaptureSaveResult result = ingest.saveVoiceCapture(body, QLatin1String(NotesDatabase::kInboxID));
        if (result.kind == NotesCaptureSaveResult::Kind::saved) {
            ++count;
            // Without this, two equal dictations in the history would become two notes, as the set
            // is not read again.
            existing.insert(key);
        } else if (result.kind == NotesCaptureSaveResult::Kind::queued) {
            // A queued text is no note yet and is not counted, but its key must still block a
            // later row with the same text.
            existing.insert(key);
        }
    }
    return count;
}

int VoiceTodayIngest::backfillTodayFromHistoryIfNeeded()
{
    UserDefaults &defaults = UserDefaults::shared();
    // Taken before the pass: one that starts at 23:59 and ends after midnight records the old day,
    // so the next call runs again.
    const QString today = dayKey(QDateTime::currentDateTime());
    if (defaults.stringValue(QLatin1String(kBackfillDayKey)) == today)
        return 0;
    const int count = backfillTodayFromHistory();
    // Written after the pass and also when it saved nothing. A pass cut short leaves the old day
    // and is repeated at the next call.
    defaults.setValue(QLatin1String(kBackfillDayKey), today);
    if (count > 0) {
        NotificationCenter::shared().post(QLatin1String(kNotesDidChange));
        MurmelaLog::info(QStringLiteral("Voice today: backfilled %1 history row(s)").arg(count));
    }
    return count;
}

} // namespace murmela
