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
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [note] { LifeVoiceCaptureBridge::ingestAfterVoiceHotkey(note); },
                Qt::QueuedConnection);
        };
    }
    if (!services.scheduleReminder)
        services.scheduleReminder = &ReminderService::schedule;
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

bool NotesCaptureResults::handleNoteCaptureResult(const QString &text, const QString &folderID)
{
    const VoiceIntent intent = VoiceIntentRouter::resolve(text);
    if (intent.kind == VoiceIntent::Kind::Reminder) {
        // A spoken reminder goes to the Inbox with its reminder, whichever slot it was recorded for.
        return ingestVoiceIntentReminder(intent.body.isEmpty() ? text : intent.body);
    }
    const QString noteText = intent.kind == VoiceIntent::Kind::Note && !intent.body.isEmpty() ? intent.body : text;
    if (noteText.trimmed().isEmpty())
        return true;
    const NotesCaptureSaveResult result = ingest().saveVoiceCapture(noteText, folderID.isEmpty() ? kInbox : folderID);
    if (result.kind != NotesCaptureSaveResult::Kind::saved) {
        tellUnsaved(result, noteText);
        return stored(result);
    }
    announceSaved(*result.note);
    m_services.lifeLog(*result.note);
    m_services.structure(result.note->id, noteText);
    return true;
}

void NotesCaptureResults::handleSaveTextCapture(const QString &text, const std::optional<QString> &folderID)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString folder = folderID && !folderID->isEmpty() ? *folderID : kInbox;
    detach(saveShownCapture(
               [trimmed, folder](NotesCaptureIngest &ingest) { return ingest.saveTextCapture(trimmed, folder); },
               trimmed, true),
        QStringLiteral("typed capture"));
}

void NotesCaptureResults::handleAppendToLastNote(const QString &text)
{
    detach(saveShownCapture(
               [text](NotesCaptureIngest &ingest) { return ingest.appendToLast(text); }, text.trimmed(), false),
        QStringLiteral("capture appended to the last note"));
}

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
    if (saved && typed)
        NotesLastEditedStore::setNoteID(result.note->id);
    finishShownCapture(result, text);
    if (saved && typed)
        m_services.structure(result.note->id, text);
}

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

bool NotesCaptureResults::ingestVoiceIntentNote(const QString &body)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return true;
    const NotesCaptureSaveResult result = ingest().saveVoiceCapture(trimmed, kInbox);
    if (result.kind != NotesCaptureSaveResult::Kind::saved) {
        tellUnsaved(result, trimmed);
        return stored(result);
    }
    announceSaved(*result.note);
    m_services.structure(result.note->id, trimmed);
    return true;
}

bool NotesCaptureResults::ingestVoiceIntentReminder(const QString &spokenBody)
{
    const QString trimmed = spokenBody.trimmed();
    if (trimmed.isEmpty())
        return true;
    if (!ReminderPreferencesStore::autoFromVoice())
        return ingestVoiceIntentNote(trimmed);
    const std::optional<ReminderDraft> draft = ReminderNLParser().parse(trimmed, m_services.now());
    if (!draft) {
        // The note says itself that no reminder was set: a notice may pass unseen.
        const bool kept
            = ingestVoiceIntentNote(trimmed + QStringLiteral("\n\n") + captureText(u"notes.reminderNotSetInNote"));
        notifyNotes(captureText(u"notes.addReminder"), captureText(u"notes.reminderNotRecognised"));
        return kept;
    }
    const QString noteText = draft->text.isEmpty() ? trimmed : draft->text;
    const NotesCaptureSaveResult result = ingest().saveVoiceCapture(noteText, kInbox);
    if (result.kind != NotesCaptureSaveResult::Kind::saved) {
        // The outbox holds the note text once already: it is not handed to the note path for a
        // second entry. No reminder is scheduled for a note that does not exist.
        tellUnsaved(result, noteText);
        return stored(result);
    }
    const NoteItem &note = *result.note;
    const QString reminderID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The reminder's write announces its note, stored or not.
    m_services.scheduleReminder(note.id, reminderID, *draft);
    const QList<NoteReminderRow> stored = m_db.reminders(note.id);
    const bool scheduled
        = std::any_of(stored.cbegin(), stored.cend(), [&](const NoteReminderRow &row) { return row.id == reminderID; });
    if (scheduled) {
        notifyNotes(captureText(u"self.companion.reminderCreated"), draft->text);
    } else {
        MurmelaLog::error(QStringLiteral("Voice reminder: the note is saved, its reminder was not stored"));
        notifyNotes(captureText(u"notes.addReminder"), captureText(u"notes.reminderNotStored"));
    }
    m_services.structure(note.id, noteText);
    return true;
}

bool NotesCaptureResults::stored(const NotesCaptureSaveResult &result)
{
    // A queued capture's outbox row read back after its write; a blank one had nothing to keep.
    return result.kind != NotesCaptureSaveResult::Kind::notStored;
}

void NotesCaptureResults::announceSaved(const NoteItem &note)
{
    NotesLastEditedStore::setNoteID(note.id);
    postNotesDidChange(note.id);
    notifyNotes(captureText(u"notes.saved.title"),
        AppLanguageStore::fillPlaceholders(captureText(u"notes.saved.body"), {note.title}));
}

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
            onClipboard = clipboard->text() == text;
        }
        MurmelaNotifier::post(MurmelaNotificationCategory::Critical, captureText(u"notes.captureNotStored.title"),
            onClipboard ? captureText(u"notes.captureNotStored.onClipboard") : result.errorMessage);
        return;
    }
    }
}

} // namespace murmela
