/*
 * Turns captured text into notes and reminders, then tells the user and the rest of the
 * application what became of it. Each handler picks a path and detaches a coroutine, which writes
 * through MurmelaSQLiteGate and resumes to announce the result. The object may be destroyed during
 * that wait, so the coroutines hold a weak reference to m_alive and use members afterwards only
 * while it is valid. Voice paths report through the optional `stored` callback whether the words
 * were kept; typed and appended captures have no such callback and may open the notes window
 * instead.
 */
#include "app/notes/NotesCaptureResults.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QUuid>

#include "app/notes/LifeVoiceCaptureBridge.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "dictation/session/VoiceIntentRouter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/capture/NotesCaptureStructuring.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderNLParser.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "notes/reminders/ReminderService.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

QString captureText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The notes category's one rule (switch, quiet hours, pressure) is the notifier's.
void notifyNotes(const QString &title, const QString &body)
{
    MurmelaNotifier::post(MurmelaNotificationCategory::Notes, title, body);
}

void postNotesDidChange(const QString &noteID)
{
    NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), noteID}});
}

// Fills only the empty slots and leaves those the caller supplied. After this the services can be
// called without testing them first.
NotesCaptureResults::Services withDefaults(NotesCaptureResults::Services services)
{
    if (!services.showNotes)
        services.showNotes = [] { NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt); };
    if (!services.structure) {
        services.structure = [](const QString &noteID, const QString &text) {
            detach(NotesCaptureStructuring::structureCapturedNote(noteID, text), QStringLiteral("capture structuring"));
        };
    }
    if (!services.lifeLog) {
        services.lifeLog = [](const NoteItem &note) {
            // Queued on the application's event loop, so the life log starts after the current
            // call has returned. The note is captured by value because the caller's reference may
            // be gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [note] { LifeVoiceCaptureBridge::ingestAfterVoiceHotkey(note); },
                Qt::QueuedConnection);
        };
    }
    if (!services.armReminder)
        services.armReminder = &ReminderService::arm;
    if (!services.now)
        services.now = [] { return QDateTime::currentDateTime(); };
    return services;
}

} // namespace

NotesCaptureResults::NotesCaptureResults(NotesDatabase &db, Services services)
    : m_db(db)
    , m_services(withDefaults(std::move(services)))
{
}

NotesCaptureIngest NotesCaptureResults::ingest() const
{
    return NotesCaptureIngest(m_db);
}

// Sorts a dictation by its resolved intent. A reminder ignores `folderID`; everything else is
// saved as a voice note there, or in the Inbox when the id is empty, and is offered to the life
// log.
void NotesCaptureResults::handleNoteCaptureResult(const QString &text, const QString &folderID, Stored stored)
{
    const VoiceIntent intent = VoiceIntentRouter::resolve(text);
    if (intent.kind == VoiceIntent::Kind::Reminder) {
        // A spoken reminder goes to the Inbox with its reminder, whichever slot it was recorded for.
        ingestVoiceIntentReminder(intent.body.isEmpty() ? text : intent.body, std::move(stored));
        return;
    }
    // The resolved body replaces the full text only for a note intent that has one, so a note
    // command with nothing after it keeps the spoken words.
    const QString noteText = intent.kind == VoiceIntent::Kind::Note && !intent.body.isEmpty() ? intent.body : text;
    if (noteText.trimmed().isEmpty()) {
        // Blank text counts as stored, since there are no words to lose.
        if (stored)
            stored(true);
        return;
    }
    detach(saveVoiceNote(noteText, folderID.isEmpty() ? kInbox : folderID, true, std::move(stored), {}),
        QStringLiteral("voice note"));
}

// Saves one voice note and reports on it. `lifeLog` is true only for a plain dictation; spoken
// intents pass false. `after` runs once the note's own announcement is done, and is skipped when
// this object is gone.
QCoro::Task<void> NotesCaptureResults::saveVoiceNote(
    QString text, QString folderID, bool lifeLog, Stored stored, std::function<void()> after)
{
    const std::weak_ptr<bool> alive = m_alive;
    // The job captures the database pointer and copies of the text, not `this`, so it can finish
    // after this object is destroyed. The database itself must outlive it.
    auto saving = MurmelaSQLiteGate::awaitSync(
        [db = &m_db, text, folderID] { return NotesCaptureIngest(*db).saveVoiceCapture(text, folderID); });
    const NotesCaptureSaveResult result = co_await std::move(saving);
    const bool saved = result.kind == NotesCaptureSaveResult::Kind::saved;
    if (!saved || alive.expired()) {
        // Gone meanwhile, a saved note is still in the database: only what is not is handed on.
        tellUnsaved(result, text);
    } else {
        announceSaved(*result.note);
        if (lifeLog)
            m_services.lifeLog(*result.note);
        m_services.structure(result.note->id, text);
    }
    if (after && !alive.expired())
        after();
    // Told last and even when this object is gone: the callback lives in the coroutine's frame and
    // stored() is static in effect, needing only the result.
    if (stored)
        stored(NotesCaptureResults::stored(result));
}

void NotesCaptureResults::handleSaveTextCapture(const QString &text, const std::optional<QString> &folderID)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // A missing folder and an empty one both mean the Inbox.
    const QString folder = folderID && !folderID->isEmpty() ? *folderID : kInbox;
    detach(saveShownCapture(
               [trimmed, folder](NotesCaptureIngest &ingest) { return ingest.saveTextCapture(trimmed, folder); },
               trimmed, true),
        QStringLiteral("typed capture"));
}

void NotesCaptureResults::handleAppendToLastNote(const QString &text)
{
    // The ingest receives the text as it came, while the trimmed copy is what tellUnsaved would
    // put on the clipboard. Passing false for `typed` leaves the last-edited note and the
    // structuring alone.
    detach(saveShownCapture(
               [text](NotesCaptureIngest &ingest) { return ingest.appendToLast(text); }, text.trimmed(), false),
        QStringLiteral("capture appended to the last note"));
}

// Shared by typed and appended captures, which differ only in the `save` function run inside the
// gate and in `typed`.
QCoro::Task<void> NotesCaptureResults::saveShownCapture(Save save, QString text, bool typed)
{
    const std::weak_ptr<bool> alive = m_alive;
    auto saving = MurmelaSQLiteGate::awaitSync([db = &m_db, save = std::move(save)] {
        NotesCaptureIngest ingest(*db);
        return save(ingest);
    });
    const NotesCaptureSaveResult result = co_await std::move(saving);
    if (alive.expired()) {
        // Nothing is left to announce it: only words neither table took are handed on.
        tellUnsaved(result, text);
        co_return;
    }
    const bool saved = result.kind == NotesCaptureSaveResult::Kind::saved;
    // Set before finishShownCapture posts the change and opens the notes, so whatever reacts to
    // those already finds the new note as the last edited one.
    if (saved && typed)
        NotesLastEditedStore::setNoteID(result.note->id);
    finishShownCapture(result, text);
    if (saved && typed)
        m_services.structure(result.note->id, text);
}

// Opens the notes window for a saved or a queued capture. The other outcomes leave the user where
// they are.
void NotesCaptureResults::finishShownCapture(const NotesCaptureSaveResult &result, const QString &text)
{
    if (result.kind == NotesCaptureSaveResult::Kind::saved) {
        postNotesDidChange(result.note->id);
        m_services.showNotes();
        return;
    }
    tellUnsaved(result, text);
    if (result.kind == NotesCaptureSaveResult::Kind::queued)
        m_services.showNotes();
}

// Always saves to the Inbox and skips the life log. It also serves spoken reminders when the
// preference for setting them from voice is off.
void NotesCaptureResults::ingestVoiceIntentNote(const QString &body, Stored stored)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty()) {
        if (stored)
            stored(true);
        return;
    }
    detach(saveVoiceNote(trimmed, kInbox, false, std::move(stored), {}), QStringLiteral("spoken note"));
}

// Falls back step by step: with the preference off the words become a plain note, with no draft
// parsed they become a note with an added line, and only a parsed draft reaches saveVoiceReminder.
void NotesCaptureResults::ingestVoiceIntentReminder(const QString &spokenBody, Stored stored)
{
    const QString trimmed = spokenBody.trimmed();
    if (trimmed.isEmpty()) {
        if (stored)
            stored(true);
        return;
    }
    if (!ReminderPreferencesStore::autoFromVoice()) {
        ingestVoiceIntentNote(trimmed, std::move(stored));
        return;
    }
    // The time comes from the services, so a supplied clock decides what the parser measures the
    // spoken words against.
    const std::optional<ReminderDraft> draft = ReminderNLParser().parse(trimmed, m_services.now());
    if (!draft) {
        // The note says itself that no reminder was set: a notice may pass unseen. It follows the
        // note's own, once the note is there.
        detach(saveVoiceNote(trimmed + QStringLiteral("\n\n") + captureText(u"notes.reminderNotSetInNote"), kInbox,
                   false, std::move(stored),
                   [] { notifyNotes(captureText(u"notes.addReminder"), captureText(u"notes.reminderNotRecognised")); }),
            QStringLiteral("spoken note"));
        return;
    }
    // A draft without text of its own would give an empty note, so the whole spoken body is used
    // instead.
    detach(saveVoiceReminder(draft->text.isEmpty() ? trimmed : draft->text, *draft, std::move(stored)),
        QStringLiteral("spoken reminder"));
}

// Saves the note and its reminder in one gate job, the note first because the reminder refers to
// its id. `scheduled` becomes true only when the reminder's row is found again afterwards.
QCoro::Task<void> NotesCaptureResults::saveVoiceReminder(QString noteText, ReminderDraft draft, Stored stored)
{
    struct Answer
    {
        NotesCaptureSaveResult result;
        bool scheduled = false;
    };
    const std::weak_ptr<bool> alive = m_alive;
    // Made before the write so that the stored row, the read-back check and the arming all use the
    // same id.
    const QString reminderID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The reminder's row goes where the reminders live; read here, on the main thread.
    NotesDatabase *reminders = ReminderEnvironment::current().notes();
    auto saving = MurmelaSQLiteGate::awaitSync([db = &m_db, reminders, noteText, draft, reminderID] {
        Answer answer {NotesCaptureIngest(*db).saveVoiceCapture(noteText, kInbox)};
        if (answer.result.kind != NotesCaptureSaveResult::Kind::saved)
            return answer;
        // The reminder's write announces its note, stored or not. Only a row read back counts.
        const QString noteID = answer.result.note->id;
        if (reminders && ReminderService::store(*reminders, noteID, reminderID, draft)) {
            const QList<NoteReminderRow> rows = db->reminders(noteID);
            answer.scheduled = std::any_of(
                rows.cbegin(), rows.cend(), [&](const NoteReminderRow &row) { return row.id == reminderID; });
        }
        return answer;
    });
    const Answer answer = co_await std::move(saving);
    if (answer.result.kind != NotesCaptureSaveResult::Kind::saved) {
        // The outbox holds the note text once already: it is not handed to the note path for a
        // second entry. No reminder is scheduled for a note that does not exist.
        tellUnsaved(answer.result, noteText);
        if (stored)
            stored(NotesCaptureResults::stored(answer.result));
        co_return;
    }
    const NoteItem &note = *answer.result.note;
    // With this object gone, m_services cannot be used, so the reminder service is called directly
    // in place of the supplied function.
    if (answer.scheduled) {
        // Stored, it is armed even when these results went meanwhile: its time must not pass unseen.
        if (alive.expired())
            ReminderService::arm(note.id, reminderID, draft);
        else
            m_services.armReminder(note.id, reminderID, draft);
        notifyNotes(captureText(u"self.companion.reminderCreated"), draft.text);
    } else {
        MurmelaLog::error(QStringLiteral("Voice reminder: the note is saved, its reminder was not stored"));
        notifyNotes(captureText(u"notes.addReminder"), captureText(u"notes.reminderNotStored"));
    }
    if (!alive.expired())
        m_services.structure(note.id, noteText);
    // True even when the reminder was not stored: the callback answers for the words, and the note
    // holds them.
    if (stored)
        stored(true);
}

// Saved, queued and failed all give true; only notStored gives false, which is also the one case
// where tellUnsaved turns to the clipboard.
bool NotesCaptureResults::stored(const NotesCaptureSaveResult &result)
{
    // A queued capture's outbox row read back after its write; a blank one had nothing to keep.
    return result.kind != NotesCaptureSaveResult::Kind::notStored;
}

// The last-edited id is set before the change is posted, the same order as for a typed capture.
void NotesCaptureResults::announceSaved(const NoteItem &note)
{
    NotesLastEditedStore::setNoteID(note.id);
    postNotesDidChange(note.id);
    notifyNotes(captureText(u"notes.saved.title"),
        AppLanguageStore::fillPlaceholders(captureText(u"notes.saved.body"), {note.title}));
}

// Needs no live object: it works from the result and the text alone, which lets the coroutines
// call it after this object has gone.
void NotesCaptureResults::tellUnsaved(const NotesCaptureSaveResult &result, const QString &text)
{
    switch (result.kind) {
    case NotesCaptureSaveResult::Kind::saved:
    case NotesCaptureSaveResult::Kind::failed:
        return;
    case NotesCaptureSaveResult::Kind::queued:
        // The outbox announced its new entry itself.
        notifyNotes(captureText(u"notes.outboxQueued.title"), captureText(u"notes.outboxQueued.body"));
        return;
    case NotesCaptureSaveResult::Kind::notStored: {
        // Neither a note nor an outbox entry holds the words: the clipboard does, when it gives
        // them back.
        bool onClipboard = false;
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
            // Reading the text back shows whether the clipboard really took it. With no clipboard,
            // or a different text returned, the flag stays false and the notice shows the error
            // message instead.
            onClipboard = clipboard->text() == text;
        }
        // Posted as Critical, not through notifyNotes, so the rule for the notes category does not
        // apply to a notice about words that were not stored.
        MurmelaNotifier::post(MurmelaNotificationCategory::Critical, captureText(u"notes.captureNotStored.title"),
            onClipboard ? captureText(u"notes.captureNotStored.onClipboard") : result.errorMessage);
        return;
    }
    }
}

} // namespace murmela
