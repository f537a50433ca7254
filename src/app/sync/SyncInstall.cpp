#include "app/sync/SyncInstall.h"

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/account/SignInShell.h"
#include "app/runtime/ShellRuntime.h"

namespace murmela {

void startBackgroundWork(AppDelegate &app)
{
    app.syncNow();
    app.startPeriodicSync();
    // The notes outbox drains with the notes' start-up; Self queues no captures here.
    AppDelegate::standIn(QStringLiteral("the capture outbox of Self"));
    if (app.shellHooks().drainCaptureOutboxes)
        app.shellHooks().drainCaptureOutboxes();
    // Session validation, then the service health probe (once the event loop runs).
    app.accountSession().startAfterLaunch([&app] {
        if (app.authStore().isLoggedIn()) {
            app.rebuildMenu();
            app.syncNow();
        }
        app.signInShell().syncCompanion();
    });
}

} // namespace murmela
