#pragma once

#include <optional>

#include <QString>

#include "notes/records/NoteItem.h"
#include "notes/database/NotesDatabase.h"
#include "notes/capture/NotesOutbox.h"

namespace murmela {

// What became of one capture.
struct NotesCaptureSaveResult
{
    enum class Kind {
        // The note is in the database: it read back after the write.
        saved,
        // The database gave no note; the trimmed text waits in the outbox (in the pending file
        // where the database took no outbox row either).
        queued,
        // Nothing to save: the text was blank.
        failed,
        // Neither the note nor its outbox entry could be stored: the text is the caller's to keep.
        notStored,
    };

    Kind kind = Kind::failed;
    // The note written, for `saved`.
    std::optional<NoteItem> note;
    // What to tell the user, for `notStored`; it holds none of the user's words.
    QString errorMessage;

    static NotesCaptureSaveResult saved(NoteItem note) { return {Kind::saved, std::move(note), {}}; }
    static NotesCaptureSaveResult queued() { return {Kind::queued, std::nullopt, {}}; }
    static NotesCaptureSaveResult failed() { return {Kind::failed, std::nullopt, {}}; }
    static NotesCaptureSaveResult notStored();

    bool operator==(const NotesCaptureSaveResult &) const = default;
};

// The one way quick captures become notes: a typed or dictated text as a new note in a folder,
// or a text added to the last edited note. What the database refuses waits in the outbox, which
// `drainOutbox` replays. Synchronous, on the caller's thread; posts no note notifications and
// leaves the last-edited note alone (its callers do both), except in the replay.
class NotesCaptureIngest final
{
public:
    // Where an entry without a folder is replayed.
    static constexpr const char *kInboxID = NotesDatabase::kInboxID;
    // Recorded as the error of an entry whose replay wrote no note.
    static constexpr const char *kReplayFailure = "sqlite save failed";

    explicit NotesCaptureIngest(NotesDatabase &db);

    // A typed capture; queued as saveText.
    NotesCaptureSaveResult saveTextCapture(const QString &text, const QString &folderID);
    // A dictated capture; queued as voiceCapture.
    NotesCaptureSaveResult saveVoiceCapture(const QString &text, const QString &folderID);
    // Appends to the last edited note (else the newest, else a new Inbox note); queued as
    // appendToLast, without a folder.
    NotesCaptureSaveResult appendToLast(const QString &text);

    // Where a voice note started for the numbered slot goes: its destination, else the Inbox.
    QString folderIDForVoiceSlot(int slot);

    // Replays the outbox oldest first and answers how many entries became notes. An entry that
    // fails stays (one more refusal counted when the store took the count) and the rest go on; the
    // last note written becomes the last edited one; "murmela.notesDidChange" follows later on the
    // main thread when any was.
    int drainOutbox();

private:
    NotesCaptureSaveResult saveCapture(const QString &text, const QString &folderID, NotesOutboxKind kind);
    NotesCaptureSaveResult queue(NotesOutboxKind kind, const QString &text, const std::optional<QString> &folderID);
    // The note as stored, when it reads back with the text written.
    std::optional<NoteItem> readBack(const std::optional<NoteItem> &written);
    std::optional<NoteItem> newNote(const QString &folderID, const QString &trimmed);

    NotesDatabase &m_db;
    NotesOutbox m_outbox;
};

} // namespace murmela
