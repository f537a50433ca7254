// The application delegate's side of the first run: the welcome window, its completion, the
// one-time welcome notification and the background load of the on-device model.
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/onboarding/OnboardingPlaceholderView.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

using uitext::t;

namespace {

const QString kWelcomeShownKey = QStringLiteral("murmela.welcomeNotificationShown");
const QString kOnboardingSkippedKey = QStringLiteral("murmela.onboarding.skipped");

bool onboardingDone()
{
    return UserDefaults::shared().boolValue(PermissionsStore::onboardingCompletedKey);
}

QCoro::Task<void> prefetchModel(QPointer<AppDelegate> app)
{
    ModelManager &models = ModelManager::shared();
    auto pendingDownloadOfflineModel = models.downloadOfflineModel();
    co_await std::move(pendingDownloadOfflineModel);
    if (models.state().isReady()) {
        MurmelaLog::info(QStringLiteral("Offline STT model ready"));
        if (!app)
            co_return;
        const HotkeyHealthStore &health = HotkeyHealthStore::shared();
        const QString hotkey
            = health.dictationHotkeyName(effectiveDictationHotkey(app->configStore().config()).displayName());
        MurmelaNotifier::post(MurmelaNotificationCategory::Tips, t(u"offline.ready"),
            health.shortcutsUnavailable()
                ? t(u"notify.toggleDictation.body")
                : AppLanguageStore::fillPlaceholders(t(u"notify.offlineModelReadyHint.body"), {hotkey}));
        co_return;
    }
    const QString reason = models.lastError().value_or(t(u"offline.failed"));
    MurmelaLog::error(QStringLiteral("Offline STT model failed: ") + reason);
}

} // namespace

void AppDelegate::showOnboarding()
{
    QPointer<AppDelegate> self(this);
    m_windows.setRootFactory(WindowSlot::Onboarding, [self]() -> QWidget * {
        OnboardingPlaceholderView::Actions actions;
        actions.openMicrophoneSettings = [] { openMicrophoneSettings(); };
        actions.openAccessibilitySettings = [self] {
            if (self)
                self->openAccessibilitySettings();
        };
        actions.openSettings = [self] {
            if (self)
                self->showSettings();
        };
        actions.finish = [self] {
            if (!self)
                return;
            // Past the first run by the user's choice, as the guided one would record it.
            UserDefaults::shared().setValue(PermissionsStore::onboardingCompletedKey, true);
            self->finishOnboarding();
        };
        // Closed without finishing: the welcome is done with, and a second start shows the dashboard.
        actions.dismiss = [] {
            if (!onboardingDone())
                UserDefaults::shared().setValue(kOnboardingSkippedKey, true);
        };
        return new OnboardingPlaceholderView(std::move(actions));
    });
    m_windows.open(WindowSlot::Onboarding);
}

bool AppDelegate::welcomeDone()
{
    return onboardingDone() || UserDefaults::shared().boolValue(kOnboardingSkippedKey);
}

void AppDelegate::finishOnboarding()
{
    if (QWidget *window = m_windows.window(WindowSlot::Onboarding))
        window->close();
    if (onboardingDone() && MicrophonePermission::systemStatus() == MicrophonePermission::SystemStatus::undetermined)
        MicrophonePermission::requestAccess();
    prefetchOfflineModelIfNeeded();
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (onboardingDone())
            self->showHome();
        else
            self->showOnboarding();
    });
}

void AppDelegate::resetOnboarding()
{
    UserDefaults::shared().remove(PermissionsStore::onboardingCompletedKey);
    UserDefaults::shared().remove(kOnboardingSkippedKey);
    showOnboarding();
}

void AppDelegate::postWelcomeNotificationIfNeeded()
{
    if (UserDefaults::shared().boolValue(kWelcomeShownKey))
        return;
    // Recorded first: the welcome is tried once, even when the rule holds it back.
    UserDefaults::shared().setValue(kWelcomeShownKey, true);
    // Where the desktop binds no shortcuts, no hotkey is held: the HUD or the desktop's own shortcut.
    // There it offers, at a press, the desktop's own shortcut (GNOME).
    const bool unbound = HotkeyHealthStore::shared().shortcutsUnavailable();
    MurmelaNotifier::post(MurmelaNotificationCategory::Tips,
        DesktopShortcutOffer::shared().notice(
            t(u"notify.welcome.title"), t(unbound ? u"notify.welcome.toggleBody" : u"notify.welcome.body")));
}

void AppDelegate::prefetchOfflineModelIfNeeded()
{
    if (m_modelPrefetchStarted || configStore().config().engineMode == EngineMode::Cloud)
        return;
    m_modelPrefetchStarted = true;
    MurmelaLog::info(QStringLiteral("Prefetch offline STT model…"));
    QPointer<AppDelegate> self(this);
    detach(prefetchModel(self), QStringLiteral("model prefetch"));
}

} // namespace murmela
