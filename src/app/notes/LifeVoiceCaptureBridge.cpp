/*
 * Starts a detached life-log capture for a voice note once the delegate, cloud storage and sign-in
 * checks have passed, giving it the account's host and a way to sync notes.
 */
#include "app/notes/LifeVoiceCaptureBridge.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/sync/SyncServiceClient.h"
#include "base/Coro.h"
#include "self/delivery/SelfLifeCapture.h"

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
    // The capture outlives this call, so the sync function holds a guarded pointer and tests it
    // when it runs. If the delegate is gone by then, the sync step throws instead of touching a
    // deleted object.
    QPointer<AppDelegate> app(delegate);
    SelfLifeCapture::Environment environment;
    environment.host = &delegate->accountSession();
    environment.syncNotes = [app](QString baseURL, QString token) -> QCoro::Task<void> {
        if (!app)
            throw std::runtime_error("the application is quitting");
        auto syncing = app->syncService().syncNotes(std::move(baseURL), std::move(token));
        co_await syncing;
    };
    detach(SelfLifeCapture::capture(note.id, std::move(environment)), QStringLiteral("Life voice capture"));
}

} // namespace murmela::LifeVoiceCaptureBridge
