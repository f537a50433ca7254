#include "app/self/SelfWindowInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "app/shell/WindowSlots.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/SelfBioDraftController.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/window/MindOutbox.h"
#include "self/ui/window/SelfView.h"
#include "self/voice/SelfChatVoice.h"
#include "self/voice/SelfLiveMode.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "self/window/SelfWindowModel.h"
#include "settings/SettingsActions.h"

namespace murmela {

namespace {

SelfWindowHooks accountHooks(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    SelfWindowHooks hooks;
    // A token asked for each request, so a long-open window never sends an expired one.
    hooks.session = [self]() -> QCoro::Task<std::optional<SelfSession>> {
        if (!self)
            co_return std::nullopt;
        AccountSession &account = self->accountSession();
        const QString base = account.apiBaseURL();
        try {
            auto asking = account.validAccessToken(base);
            const QString token = co_await asking;
            if (token.isEmpty())
                co_return std::nullopt;
            co_return SelfSession {account.apiBaseURL(), token};
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    };
    hooks.signedIn = [self] { return self && self->authStore().isLoggedIn(); };
    hooks.microphoneDeviceID
        = [self] { return self ? self->configStore().config().microphoneDeviceID : std::optional<QString>(); };
    hooks.outboxPendingCount = [] { return MindOutbox::shared().count(); };
    hooks.drainOutboxes = []() -> QCoro::Task<void> {
        auto draining = MindCaptureIngest::drainOutbox();
        co_await draining;
    };
    hooks.publishOutboxCount = [](int count) { SelfCaptureOutboxBadgeStore::shared().setPendingCount(count); };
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
        auto *model = new SelfWindowModel(
            accountHooks(*self), &selfChatVoiceCapture(), &SelfLiveMode::shared(), &SelfBioDraftController::shared());
        auto *player = new SelfChatTTSPlayer(AudioFeedback::shared().speech());
        SelfView::Actions actions;
        actions.openPrivacySettings = [self] {
            if (self)
                self->showSettings(SettingsTab::Privacy);
        };
        return new SelfView(model, player, std::move(actions));
    });
}

} // namespace murmela
