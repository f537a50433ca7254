#include "app/mind/MindInstall.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/links/AppLinks.h"
#include "app/runtime/ShellRuntime.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/navigation/MindChatDraftController.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/ui/MindView.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

void installMindWindow(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Mind, [self]() -> QWidget * {
        auto *model = new MindWindowModel(MindWindowStores::shared());
        model->setDraftController(&MindChatDraftController::shared());
        model->setSignedInCheck([self] { return self && self->authStore().isLoggedIn(); });
        return new MindView(model);
    });
}

void installMindCapture(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    MindCaptureIngest::Environment environment;
    environment.host = &app.accountSession();
    environment.signedIn = [self] { return self && self->authStore().isLoggedIn(); };
    environment.network = &NetworkMonitor::shared();
    environment.keepUnqueued = [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        return AppLanguageStore::shared().t(u"mind.saveToMindOnClipboard");
    };
    MindCaptureIngest::install(std::move(environment));
    app.links().setDispatchMind([](const MindCaptureRequest &request) { MindCapturePipeline::dispatch(request); });

    ShellHooks &hooks = app.shellHooks();
    std::function<void()> previous = hooks.drainCaptureOutboxes;
    hooks.drainCaptureOutboxes = [previous] {
        if (previous)
            previous();
        detach([]() -> QCoro::Task<void> { co_await MindCaptureIngest::drainOutbox(); }(),
            QStringLiteral("Mind outbox drain"));
    };
}

} // namespace murmela
