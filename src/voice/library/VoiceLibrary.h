#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "notes/capture/NotesCaptureIngest.h"
#include "storage/VoiceRecords.h"

// What the voice library does across its store, its audio folder, the notes and the dictation
// history: merges, notes of items, the one history backfill and the audio retention pass. Each
// runs synchronously on the caller's thread, which is never the main thread for a merge of audio
// (the join takes as long as the audio) nor for the launch's passes. None throws.
namespace murmela::VoiceLibrary {

// Posted by every writer of voice items; its object is the changed item's id, or none.
inline constexpr const char *kDidChange = "murmela.voiceLibrary.didChange";
inline constexpr const char *kHistoryBackfillDoneKey = "murmela.voice.history_backfill_done";
inline constexpr int kHistoryBackfillRows = 500;

// Joins the ready items among `ids` (at least two, earliest first) into one new item, their texts
// separated by an empty line and their audio joined into an M4A file (a single recording is
// copied), and marks them merged into it, all in one transaction. None when fewer than two
// ready items are given or the rows could not be written (the joined audio is removed then).
// `useLLMJoin` has no effect: the texts are joined here.
std::optional<VoiceItem> merge(const QStringList &ids, bool useLLMJoin = false);

// Saves the item's text as a note in `folderID`: saved (the item keeps the note's id), queued
// (the notes outbox holds it and makes the note later: do not save it again), or failed (a
// blank text; `notStored` when neither the note nor its outbox entry could be written).
NotesCaptureSaveResult saveAsNote(const VoiceItem &item, const QString &folderID);

// Once per user: the newest 500 dictation history rows with substance become text-only items, in
// one transaction. The flag is set once that transaction committed (or there was nothing to
// take); a refused write leaves it for the next launch. Returns the items made.
int backfillFromHistoryIfNeeded();

// The retention days and size cap of the preferences applied to the audio; the items stripped.
int applyRetentionOnLaunch();

// Removes the audio files that merges of an earlier run cut short left behind (no row names
// them); files modified from `runStarted` on are this run's and stay. The files removed.
int sweepOrphanedAudio(const QDateTime &runStarted);

} // namespace murmela::VoiceLibrary
