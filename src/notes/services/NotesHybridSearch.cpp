/*
 * Splits a palette text into a scope and a term, then builds the rows for that term. The note
 * query runs first, and calendar links get what is left of the limit; the Mind scope answers one
 * fixed hint row instead. The helpers append to one shared list, so the order of the calls is the
 * order of the rows. The interface texts come in as an argument, so search() does not read the
 * language store itself.
 */
#include "notes/services/NotesHybridSearch.h"

#include <QElapsedTimer>
#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/services/NotesTelemetry.h"

namespace murmela {

namespace {

constexpr int kSubtitleCharacters = 80;
// The calendar rows look at the links of the newest notes only.
constexpr int kCalendarNoteWindow = 500;

struct Prefix
{
    const char *text;
    NotesSearchScope scope;
};
// The keys must be lower case and Latin-1: parseNotesSearchScope() compares them with lowered text
// and wraps them in QLatin1String.
constexpr Prefix kPrefixes[]
    = {{"note:", NotesSearchScope::notes}, {"cal:", NotesSearchScope::calendar}, {"mind:", NotesSearchScope::mind}};

QString titleOrUntitled(const QString &title, const NotesHybridSearch::Texts &texts)
{
    return title.isEmpty() ? texts.untitled : title;
}

void calendarHits(NotesDatabase &db, const QString &term, int limit, const NotesHybridSearch::Texts &texts,
    QList<NotesHybridSearchHit> &hits)
{
    if (limit <= 0)
        return;
    const QLocale locale;
    const QString needle = locale.toLower(term);
    // The links of the first notes in list order, each note's by start; the match is the locale's
    // lower case, which SQLite's lower() does not know, so it is tested here.
    int kept = 0;
    // The inner query picks the window of notes before the join, so a link of a note beyond the
    // first 500 is not found. The order is repeated outside because a join does not promise to
    // keep the subquery's order.
    db.query("SELECT l.id, l.note_id, l.title_snapshot, n.title FROM ("
             "  SELECT id, title, pinned, updated_at FROM notes WHERE deleted_at IS NULL"
             "  ORDER BY pinned DESC, updated_at DESC, id DESC LIMIT ?) n"
             " JOIN note_calendar_links l ON l.note_id = n.id AND l.orphaned = 0"
             " ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC, l.start_at ASC;",
        {qint64(kCalendarNoteWindow)}, [&](const SQLiteRow &row) {
            // The match is made here, so the query cannot carry the limit; rows after the last
            // kept one are still stepped through and skipped.
            if (kept >= limit)
                return;
            const QString snapshot = row.text(2);
            if (!locale.toLower(snapshot).contains(needle))
                return;
            ++kept;
            hits.append({QStringLiteral("cal:") + row.text(0), snapshot, titleOrUntitled(row.text(3), texts),
                NotesSearchScope::calendar, row.text(1)});
        });
}

} // namespace

NotesSearchQuery parseNotesSearchScope(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only the comparison uses lower case; the term is cut from the typed text and keeps its case.
    // " Cal: Standup " gives calendar and "Standup", while "note:" alone gives notes with an empty
    // term.
    const QString lower = trimmed.toLower();
    for (const Prefix &prefix : kPrefixes) {
        const QLatin1String key(prefix.text);
        if (lower.startsWith(key))
            return {prefix.scope, trimmed.mid(key.size()).trimmed()};
    }
    return {NotesSearchScope::all, trimmed};
}

QString notesSearchScopeRawValue(NotesSearchScope scope)
{
    switch (scope) {
    case NotesSearchScope::all:
        break;
    case NotesSearchScope::notes:
        return QStringLiteral("notes");
    case NotesSearchScope::calendar:
        return QStringLiteral("calendar");
    case NotesSearchScope::mind:
        return QStringLiteral("mind");
    }
    return QStringLiteral("all");
}

NotesHybridSearch::Texts NotesHybridSearch::Texts::current()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    return {
        language.t(u"notes.untitled"), language.t(u"notes.search.mindHint"), language.t(u"notes.search.mindHintBody")};
}

QList<NotesHybridSearchHit> NotesHybridSearch::search(
    NotesDatabase &db, const QString &term, NotesSearchScope scope, int limit, const Texts &texts)
{
    const QString trimmed = term.trimmed();
    QList<NotesHybridSearchHit> hits;
    if (trimmed.isEmpty())
        return hits;
    // A negative limit counts as 0, because it is later used as a list size.
    limit = std::max(limit, 0);
    if (scope == NotesSearchScope::all || scope == NotesSearchScope::notes) {
        QElapsedTimer elapsed;
        elapsed.start();
        NotesDatabase::ListFilter filter;
        filter.includeSubfolders = false;
        filter.search = trimmed;
        // A hit shows the title and the body's start, and opens the note by its id.
        filter.readBlocks = false;
        // The limit goes to the query: only the rows shown are read.
        const QList<NoteItem> notes = limit > 0 ? db.notes(filter, limit) : QList<NoteItem> {};
        NotesTelemetry::record(NotesTelemetry::Event::localSearch, 1);
        // The time covers the note query alone, taken before the rows are built and the calendar
        // is read.
        NotesTelemetry::recordLatency(NotesTelemetry::Event::localSearch, elapsed.elapsed());
        for (const NoteItem &note : notes)
            hits.append({QStringLiteral("note:") + note.id, titleOrUntitled(note.title, texts),
                note.body.left(kSubtitleCharacters), NotesSearchScope::notes, note.id});
    }
    if (scope == NotesSearchScope::mind) {
        hits.append(
            {QStringLiteral("mind:hint"), texts.mindHint, texts.mindHintBody, NotesSearchScope::mind, std::nullopt});
    } else if (scope == NotesSearchScope::all || scope == NotesSearchScope::calendar) {
        // With a limit of 10 and 7 note rows, 3 calendar rows may follow. When the notes fill the
        // limit this passes 0, and calendarHits() returns without a query.
        calendarHits(db, trimmed, limit - int(hits.size()), texts, hits);
    }
    // The Mind hint is appended without a look at the limit, so with a limit of 0 it is dropped
    // here.
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

} // namespace murmela
