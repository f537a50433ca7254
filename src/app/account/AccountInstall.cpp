/*
 * Registers one observer with the delegate as its context; the glance hook is looked up at each
 * change, so it may be installed after this call.
 */
#include "app/account/AccountInstall.h"

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "base/NotificationCenter.h"

namespace murmela {

void installAccountObservers(AppDelegate &app)
{
    NotificationCenter::shared().observe(QLatin1String(AuthStore::kAuthChanged), &app, [&app](const QVariantMap &) {
        app.rebuildMenu();
        app.syncNow();
        if (app.shellHooks().refreshSelfBriefMenuGlance)
            app.shellHooks().refreshSelfBriefMenuGlance();
    });
}

} // namespace murmela
