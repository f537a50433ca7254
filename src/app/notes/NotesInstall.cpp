#include "app/notes/NotesInstall.h"

#include <memory>

#include <QClipboard>
#include <QGuiApplication>

#include "app/runtime/ShellRuntime.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "notes/NoteVoiceDestination.h"
#include "notes/NotesCaptureIngest.h"
#include "notes/NotesCaptureStartup.h"
#include "startup/StartupMigration.h"

namespace murmela {

namespace {

// Neither a note nor an outbox entry holds the words: the clipboard does, when it gives them back.
void tellNotStored(const NotesCaptureSaveResult &result, const QString &text)
{
    bool onClipboard = false;
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
        onClipboard = clipboard->text() == text;
    }
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"notes.captureNotStored.title"),
        onClipboard ? language.t(u"notes.captureNotStored.onClipboard") : result.errorMessage);
}

void report(const NotesCaptureSaveResult &result, const QString &text, bool newNote)
{
    switch (result.kind) {
    case NotesCaptureSaveResult::Kind::saved: {
        // An append has recorded its note already.
        if (newNote)
            NotesLastEditedStore::setNoteID(result.note->id);
        NotificationCenter::shared().post(
            QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), result.note->id}});
        return;
    }
    case NotesCaptureSaveResult::Kind::queued: {
        const AppLanguageStore &language = AppLanguageStore::shared();
        MurmelaNotifier::post(MurmelaNotificationCategory::Notes, language.t(u"notes.outboxQueued.title"),
            language.t(u"notes.outboxQueued.body"));
        return;
    }
    case NotesCaptureSaveResult::Kind::failed:
        return;
    case NotesCaptureSaveResult::Kind::notStored:
        tellNotStored(result, text);
        return;
    }
}

} // namespace

void installNotesStore()
{
    StartupMigration::setNotesStartup(std::make_shared<NotesCaptureStartup>());
}

void installVoiceDestinations(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.folderIDForVoiceSlot = [](int slot) { return NotesDatabase::shared().folderIDForVoiceSlot(slot); };
    hooks.voiceDestinations = [] { return NotesDatabase::shared().voiceDestinations(); };
}

void installNoteCaptures(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.handleNoteCaptureResult = [](const QString &text, const QString &folderID) {
        report(NotesCaptureIngest(NotesDatabase::shared()).saveVoiceCapture(text, folderID), text, true);
    };
    hooks.handleSaveTextCapture = [](const QString &text, const std::optional<QString> &folderID) {
        const QString folder = folderID.value_or(QString::fromLatin1(NotesCaptureIngest::kInboxID));
        report(NotesCaptureIngest(NotesDatabase::shared()).saveTextCapture(text, folder), text, true);
    };
    hooks.handleAppendToLastNote = [](const QString &text) {
        report(NotesCaptureIngest(NotesDatabase::shared()).appendToLast(text), text, false);
    };
}

} // namespace murmela
