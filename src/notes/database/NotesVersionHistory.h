#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "notes/records/NoteChecklistItem.h"
#include "notes/records/NoteItem.h"
#include "notes/database/NotesDatabase.h"

// Earlier states of each note in note_revisions: taken just before a save overwrites a stored
// note, at most one per 120 s and only when the content changed, the newest 20 kept. Every
// statement passes the gate; any thread. Nothing here throws or logs.
namespace murmela::NotesVersionHistory {

inline constexpr int kKeptRevisions = 20;
inline constexpr qint64 kMinimumSpacingSeconds = 120;

// One earlier state of a note.
struct Revision
{
    QString id;
    QString noteID;
    QString title;
    QString body;
    NoteChecklist checklist;
    QString blocksJSON = QStringLiteral("[]");
    QDateTime savedAt;

    bool operator==(const Revision &) const = default;
};

// The time revisions are stamped with and spaced by; none means the system clock.
using Clock = std::function<QDateTime()>;

// Takes the note as a new revision unless its content equals the newest revision's (reminder
// times aside) or that one is younger than 120 s (or dated ahead); then keeps the newest 20.
void record(NotesDatabase &db, const NoteItem &note, const Clock &clock = {});
// The same without the spacing: for content that a synced copy is about to replace.
void recordReplaced(NotesDatabase &db, const NoteItem &note, const Clock &clock = {});
// The note's newest revisions, at most `limit`, newest first.
QList<Revision> list(NotesDatabase &db, const QString &noteID, int limit = kKeptRevisions);
// Puts the revision's content back into its live note as one piece of work on the gate: the
// content it replaces is taken as a revision first, the save is journalled like any other, and
// "murmela.notesDidChange" is posted with the note's id. Returns the note as stored; none, with
// the note as it was, when the revision or the live note is missing or the save failed.
std::optional<NoteItem> restore(NotesDatabase &db, const QString &revisionID, const Clock &clock = {});
// Deletes every revision of the note but the newest 20.
void prune(NotesDatabase &db, const QString &noteID);

// Sets the database's revision hooks to record() and recordReplaced(), so that every save of a
// stored note, and every synced copy replacing one, keeps the content it overwrites.
void install(NotesDatabaseHooks &hooks, Clock clock = {});

} // namespace murmela::NotesVersionHistory
