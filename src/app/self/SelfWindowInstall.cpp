/*
 * Connects the Self window to the account and to the process's shared services. A set of callbacks
 * gives the window's model the session, the outboxes, the personas and the sync clients; a factory
 * registered for the window's slot builds the model, the speech player and the view, then fills
 * the view's column. Installing registers that factory and then sets up the reminders and the tray
 * hook. What is shared lives in singletons, so it does not depend on a window being open.
 */
#include "app/self/SelfWindowInstall.h"
#include "app/self/SelfMemoryInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "app/self/SelfSectionsInstall.h"
#include "app/self/SelfContextInstall.h"
#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "app/shell/WindowSlots.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/config/ConfigStore.h"
#include "self/window/SelfBioDraftController.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/stores/MindOutbox.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfOfflineQueue.h"
#include "self/delivery/SelfOutbox.h"
#include "self/personas/SelfPersonaStore.h"
#include "self/state/SelfPushClient.h"
#include "self/state/SelfStateSync.h"
#include "self/ui/window/SelfView.h"
#include "self/voice/SelfChatVoiceCapture.h"
#include "self/voice/SelfLiveMode.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "self/window/SelfWindowModel.h"
#include "settings/SettingsActions.h"

namespace murmela {

// One list of personas for the process: the window and the chat's requests read the same.
SelfPersonaStore &selfPersonaStore()
{
    // Allocated on the first call and never deleted, so references held by sections and suspended
    // coroutines stay valid, also while other statics are destroyed at exit.
    static SelfPersonaStore *store = new SelfPersonaStore();
    return *store;
}

namespace {

SelfPersonaStore &personaStore()
{
    return selfPersonaStore();
}

// The hooks are called long after this returns. The lambdas that need the delegate hold a QPointer
// and, once it is gone, answer as signed out or with no chosen microphone.
SelfWindowHooks accountHooks(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    SelfWindowHooks hooks;
    hooks.session = accountSessionProvider<SelfSession>(app);
    hooks.signedIn = [self] { return self && self->authStore().isLoggedIn(); };
    hooks.microphoneDeviceID
        = [self] { return self ? self->configStore().config().microphoneDeviceID : std::optional<QString>(); };
    // Both outboxes read as one number: 2 waiting in one and 3 in the other give 5.
    hooks.outboxPendingCount = [] { return SelfOutbox::shared().count() + MindOutbox::shared().count(); };
    // The banner's retry: what was refused too often, or may have arrived, goes again too.
    hooks.drainOutboxes = [](bool retry) -> QCoro::Task<void> {
        // The coroutine lambdas in these hooks capture nothing. Captures live in the lambda
        // object, not in the coroutine's frame, and would dangle if the hooks were destroyed
        // during a wait; parameters are taken by value and so are copied into the frame.
        auto selfDraining = SelfCaptureIngest::drainOutbox(
            retry ? SelfCaptureIngest::DrainKind::retry : SelfCaptureIngest::DrainKind::automatic);
        co_await selfDraining;
        auto mindDraining = MindCaptureIngest::drainOutbox();
        co_await mindDraining;
    };
    // Read at each call, so a change of the active persona shows the next time the prompt is asked
    // for.
    hooks.personaPrompt = [] { return personaStore().activePersona().systemPrompt; };
    hooks.syncPersonas = [](SelfSession session) -> QCoro::Task<std::optional<QString>> {
        SelfPersonaStore &store = personaStore();
        auto syncing = store.syncFromCloud(session.baseURL, session.token);
        co_await syncing;
        // The outcome is read from the store after the wait: no value means that the sync left no
        // error.
        co_return store.lastError();
    };
    hooks.startDelivery = [](SelfSession session) -> QCoro::Task<void> {
        // Both clients get the session before anything waiting is sent. The flush and the drain
        // then run one after the other, and an exception from the flush skips the drain.
        SelfStateSync::shared().start(session.baseURL, session.token);
        SelfPushClient::shared().connectTo(session.baseURL, session.token);
        auto flushing = SelfStateSync::shared().flush(session.baseURL, session.token);
        co_await flushing;
        auto draining = SelfOfflineQueue::shared().drain(session.baseURL, session.token);
        co_await draining;
    };
    hooks.syncNow = [](SelfSession session) -> QCoro::Task<void> {
        // The same two sends in the same order as startDelivery, without starting the clients
        // again.
        auto flushing = SelfStateSync::shared().flush(session.baseURL, session.token);
        co_await flushing;
        auto draining = SelfOfflineQueue::shared().drain(session.baseURL, session.token);
        co_await draining;
    };
    // The window adds the offline queue's requests itself.
    hooks.pendingChanges = [] { return SelfStateSync::shared().pendingCount(); };
    hooks.lastSyncedAt = [] { return SelfStateSync::shared().lastSyncedAt(); };
    hooks.publishOutboxCount = [](int count) { SelfCaptureOutboxBadgeStore::shared().setPendingCount(count); };
    // The text is not used here; the call only serves as the signal to bump the status menu.
    hooks.adoptBriefSummary = [self](const QString &) {
        if (self)
            self->bumpStatusMenuIfNeeded(true);
    };
    return hooks;
}

} // namespace

void installSelfWindow(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Self, [self]() -> QWidget * {
        // A window built again gets a new model, player and view, but the voice capture, live mode
        // and draft controller are the same shared objects as before.
        auto *model = new SelfWindowModel(withSelfContext(accountHooks(*self)), &SelfChatVoiceCapture::shared(),
            &SelfLiveMode::shared(), &SelfBioDraftController::shared());
        auto *player = new SelfChatTTSPlayer(AudioFeedback::shared().speech());
        SelfView::Actions actions;
        actions.openPrivacySettings = [self] {
            if (self)
                self->showSettings(SettingsTab::Privacy);
        };
        auto *view = new SelfView(model, player, std::move(actions));
        // The sections go into the view's own column, so they are placed once the view is
        // constructed and before the window receives it.
        placeSelfMemorySearch(*self, *view->setupColumn());
        placeSelfSections(*self, *view);
        placeSelfContextSections(*view);
        return view;
    });
    installSelfSections(app);
}

} // namespace murmela
