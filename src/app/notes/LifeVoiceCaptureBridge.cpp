#include "app/notes/LifeVoiceCaptureBridge.h"

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "base/MurmelaLog.h"

namespace murmela::LifeVoiceCaptureBridge {

void ingestAfterVoiceHotkey(const NoteItem &note)
{
    AppDelegate *delegate = AppDelegate::shared();
    if (!delegate)
        return;
    if (delegate->configStore().config().notesStorage != NotesStorage::CloudSync)
        return;
    if (!delegate->authStore().isLoggedIn())
        return;
    MurmelaLog::info(
        QStringLiteral("Life voice capture skipped: the assistant's life log is not in this version (note %1)")
            .arg(note.id));
}

} // namespace murmela::LifeVoiceCaptureBridge
