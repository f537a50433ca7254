#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace murmela {

class NotesDatabase;

// What a palette text searches: a leading "note:", "cal:" or "mind:" narrows it.
enum class NotesSearchScope { all, notes, calendar, mind };

struct NotesSearchQuery
{
    NotesSearchScope scope = NotesSearchScope::all;
    QString term;

    bool operator==(const NotesSearchQuery &) const = default;
};

// The scope prefix (any case, after trimming) and the trimmed rest. Never fails.
NotesSearchQuery parseNotesSearchScope(const QString &text);
// "all", "notes", "calendar", "mind".
QString notesSearchScopeRawValue(NotesSearchScope scope);

// One row of the palette's search.
struct NotesHybridSearchHit
{
    // "note:<id>", "cal:<link id>" or "mind:hint".
    QString id;
    QString title;
    QString subtitle;
    // Never `all`.
    NotesSearchScope scope = NotesSearchScope::notes;
    // None for the Mind hint.
    std::optional<QString> noteID;

    bool operator==(const NotesHybridSearchHit &) const = default;
};

// The palette's local search over notes, their calendar links and a hint for the Mind. Blocking:
// every query runs through the notes database's gate, so callers keep it off the main thread.
namespace NotesHybridSearch {

// The interface texts the rows use, read on the main thread before the search leaves it.
struct Texts
{
    QString untitled;
    QString mindHint;
    QString mindHintBody;

    // From the current UI language; main thread.
    static Texts current();
};

// Note rows first (pinned, then newest), then calendar rows to fill `limit` (scopes all and
// calendar), or the Mind hint alone (scope mind). None for a blank term. Searches of notes are
// counted in the notes telemetry with their latency.
QList<NotesHybridSearchHit> search(
    NotesDatabase &db, const QString &term, NotesSearchScope scope, int limit, const Texts &texts);

} // namespace NotesHybridSearch

} // namespace murmela
