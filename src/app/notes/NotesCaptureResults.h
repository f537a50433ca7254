#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/records/ReminderDraft.h"

namespace murmela {

class NotesDatabase;

// Where every quick capture ends: a voice note's transcript, a typed text, a text for the last
// note, and a dictation that asked for a note or a reminder. Each writes through the capture
// ingest, announces the note, tells the user where the case calls for it (a notification of the
// notes category) and starts the background structuring of a new note. What the database refuses
// waits in the outbox and the user hears so; what not even the outbox takes goes to the clipboard.
// Main thread.
class NotesCaptureResults final
{
public:
    // What the handlers reach beyond the notes database; an empty member takes the application's.
    struct Services
    {
        // Raises or opens the notes window.
        std::function<void()> showNotes;
        // Starts the background structuring of a saved capture; does not wait for it.
        std::function<void(const QString &noteID, const QString &text)> structure;
        // Hands a saved voice note to the assistant's life log, later on the main thread.
        std::function<void(const NoteItem &note)> lifeLog;
        // Arms a spoken reminder once its row is stored (ReminderService::arm).
        std::function<void(const QString &noteID, const QString &reminderID, const ReminderDraft &draft)> armReminder;
        // The time a spoken reminder's date is read against.
        std::function<QDateTime()> now;
    };

    // Hears, once the database has answered, whether the words are stored (a note or an outbox
    // entry that read back) or there were none to store.
    using Stored = std::function<void(bool stored)>;

    explicit NotesCaptureResults(NotesDatabase &db, Services services = {});

    // A voice note's transcript, recorded for `folderID`: a leading reminder phrase makes it a
    // spoken reminder, a leading note phrase leaves the words after it. Like every capture here it
    // is written on the database's queue: the call returns at once, and what follows (told, shown,
    // `stored`) waits for the database's answer.
    void handleNoteCaptureResult(const QString &text, const QString &folderID, Stored stored = {});
    // A typed capture into the folder, else the Inbox; the notes are shown. Written on the
    // database's queue: it returns at once, and what follows waits for the database's answer.
    void handleSaveTextCapture(const QString &text, const std::optional<QString> &folderID);
    // A text added to the last note; the notes are shown. Not structured. Written on the queue too.
    void handleAppendToLastNote(const QString &text);
    // A dictation that asked for a note: an Inbox note. `stored` as for a voice note's transcript.
    void ingestVoiceIntentNote(const QString &body, Stored stored = {});
    // A dictation that asked for a reminder: an Inbox note with a reminder at the time it names.
    // Without a time, or with reminders from voice switched off, a note only. `stored` as above.
    void ingestVoiceIntentReminder(const QString &spokenBody, Stored stored = {});

    // What is not saved: the outbox holds it (the queued notification), or the clipboard does.
    static void tellUnsaved(const NotesCaptureSaveResult &result, const QString &text);
    // True when the result leaves the words in the database: saved, queued, or blank.
    static bool stored(const NotesCaptureSaveResult &result);

private:
    using Save = std::function<NotesCaptureSaveResult(NotesCaptureIngest &ingest)>;

    NotesCaptureIngest ingest() const;
    // `save` run on the database's queue, then finished as a typed capture or an append once it
    // answers; the last edited note and the structuring for a typed one.
    QCoro::Task<void> saveShownCapture(Save save, QString text, bool typed);
    // A spoken capture into `folderID` on the database's queue, then announced and told saved,
    // handed to the life log when `lifeLog`, and structured; `after` runs once it is told, saved or not.
    QCoro::Task<void> saveVoiceNote(
        QString text, QString folderID, bool lifeLog, Stored stored, std::function<void()> after);
    // A spoken reminder's note and its row, written in one turn of the queue; armed and told after.
    QCoro::Task<void> saveVoiceReminder(QString noteText, ReminderDraft draft, Stored stored);
    // A typed capture or an append: announced and the notes shown when saved; the notes shown
    // when queued as well.
    void finishShownCapture(const NotesCaptureSaveResult &result, const QString &text);
    // Announces a new note, records it as last edited and tells the user it is saved.
    void announceSaved(const NoteItem &note);

    NotesDatabase &m_db;
    Services m_services;
    // Gone with the object: an answer that lands later only keeps the words.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
