#include "app/capture/KeptOnClipboard.h"
#include "app/self/SelfDeliveryInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/links/AppLinks.h"
#include "app/runtime/ShellRuntime.h"
#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "mind/stores/MindOutbox.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfOutbox.h"

namespace murmela {

namespace {

void recountBadge()
{
    SelfCaptureOutboxBadgeStore::shared().setPendingCount(SelfOutbox::shared().count() + MindOutbox::shared().count());
}

} // namespace

void installSelfDelivery(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    SelfCaptureIngest::Environment environment;
    environment.host = &app.accountSession();
    environment.signedIn = [self] { return self && self->authStore().isLoggedIn(); };
    environment.network = &NetworkMonitor::shared();
    // Empty when the clipboard did not take it: the notice then says the text is where it was.
    environment.keepUnqueued = [](const QString &text) {
        return keepOnClipboard(text) ? AppLanguageStore::shared().t(u"self.askOnClipboard") : QString();
    };
    SelfCaptureIngest::install(std::move(environment));
    app.links().setDispatchSelf([](const SelfCaptureRequest &request) { SelfCapturePipeline::dispatch(request); });

    // The dot of the Self section counts what waits in both outboxes, recounted on their notices.
    auto &badge = SelfCaptureOutboxBadgeStore::shared();
    for (const char *name : {"murmela.selfOutboxChanged", "murmela.mindOutboxChanged"})
        NotificationCenter::shared().observe(QLatin1String(name), &badge, [](const QVariantMap &) { recountBadge(); });
    recountBadge();

    ShellHooks &hooks = app.shellHooks();
    std::function<void(bool)> previous = hooks.drainCaptureOutboxes;
    hooks.drainCaptureOutboxes = [previous](bool atLaunch) {
        if (previous)
            previous(atLaunch);
        detach(
            [](SelfCaptureIngest::DrainKind kind) -> QCoro::Task<void> {
                auto draining = SelfCaptureIngest::drainOutbox(kind);
                co_await draining;
            }(atLaunch ? SelfCaptureIngest::DrainKind::launch : SelfCaptureIngest::DrainKind::automatic),
            QStringLiteral("Self outbox drain"));
    };
}

} // namespace murmela
