#pragma once

#include <optional>

#include <QDateTime>
#include <QSet>
#include <QString>

#include "notes/records/NoteItem.h"

namespace murmela {

class LocalDatabase;
class NotesDatabase;

// Every ordinary dictation of the day also becomes a note in the notes Inbox, once: spoken notes
// and reminders are left to their own handling, texts without substance are not kept, and a text
// already a note created today is not saved again. Synchronous, on the caller's thread (the
// dictation's book-keeping, the launch's backfill off the main thread).
class VoiceTodayIngest final
{
public:
    static constexpr const char *kBackfillDayKey = "murmela.voice_today.history_backfill_day";

    VoiceTodayIngest(NotesDatabase &notes, LocalDatabase &history);

    // Keeps one dictation as a note of the day; the new note, or none when nothing was saved (the
    // intent is read on the raw text, the note's text is the preferred body).
    std::optional<NoteItem> saveDictationIfNeeded(const QString &raw, const QString &polished);
    // The backfill at most once a calendar day; the notes it saved.
    int backfillTodayFromHistoryIfNeeded();
    // Today's dictations of the newest 500 history rows that are no note yet; the notes saved.
    int backfillTodayFromHistory();

    static QString preferredBody(const QString &raw, const QString &polished);
    static bool shouldPersist(const QString &text);
    // Trimmed, lower-cased, every run of white space one space.
    static QString normalizeForDedup(const QString &text);
    // "yyyy-MM-dd" of the local day.
    static QString dayKey(const QDateTime &date);
    // Whether a note created today has the body's key as its body or its title; an empty key
    // counts as existing. Reads today's notes (the notes' "voice today" list), not every note.
    bool noteAlreadyExistsToday(const QString &body);

private:
    QSet<QString> todaysKeys();

    NotesDatabase &m_notes;
    LocalDatabase &m_history;
};

} // namespace murmela
