#include "app/sync/SyncInstall.h"

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/account/SignInShell.h"
#include "app/runtime/ShellRuntime.h"
#include "foundation/NetworkMonitor.h"

namespace murmela {

void startBackgroundWork(AppDelegate &app)
{
    app.syncNow();
    app.startPeriodicSync();
    // The notes outbox drains with the notes' start-up; Mind's and Self's join this hook.
    const auto drainOutboxes = [&app](bool atLaunch) {
        if (app.shellHooks().drainCaptureOutboxes)
            app.shellHooks().drainCaptureOutboxes(atLaunch);
    };
    drainOutboxes(true);
    // The outboxes wait on an account and a network: they drain again once the stored session is
    // confirmed, at each sign-in and each time the network comes back, with or without a window.
    QObject::connect(&app.authStore(), &AuthStore::isLoggedInChanged, &app, [&app, drainOutboxes](bool loggedIn) {
        // The stored session's restoring is the launch's; a sign-in is not.
        if (loggedIn)
            drainOutboxes(!app.authStore().isRestored());
    });
    QObject::connect(&NetworkMonitor::shared(), &NetworkMonitor::onlineChanged, &app, [drainOutboxes](bool online) {
        if (online)
            drainOutboxes(false);
    });
    // Session validation, then the service health probe (once the event loop runs).
    app.accountSession().startAfterLaunch([&app, drainOutboxes] {
        if (app.authStore().isLoggedIn()) {
            app.rebuildMenu();
            app.syncNow();
            drainOutboxes(true);
        }
        app.signInShell().syncCompanion();
    });
}

} // namespace murmela
