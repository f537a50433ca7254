// The application delegate's side of the first run: the welcome window, its callbacks and the
// system facts it reads, its completion, the
// one-time welcome notification and the background load of the on-device model.
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/menus/ShortcutOwners.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/shell/MainWindowView.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ui/OnboardingView.h"
#include "platform/NotificationAuthorization.h"
#include "settings/SettingsActions.h"
#include "settings/ui/SettingsShortcutRules.h"

namespace murmela {

using uitext::t;

namespace {

const QString kWelcomeShownKey = QStringLiteral("murmela.welcomeNotificationShown");
bool onboardingDone()
{
    return OnboardingStore::isCompleted();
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
        const QString hotkey = effectiveDictationHotkey(app->configStore().config()).displayName();
        // Where the desktop binds no shortcuts its notice has said how to dictate: not again here.
        const QString howTo = DesktopShortcutOffer::shared().tipText(hotkey, t(u"notify.offlineModelReadyHint.body"));
        MurmelaNotifier::post(MurmelaNotificationCategory::Tips, t(u"offline.ready"),
            howTo.isEmpty() ? t(u"notify.offlineModelReady.body") : howTo);
        co_return;
    }
    const QString reason = models.lastError().value_or(t(u"offline.failed"));
    MurmelaLog::error(QStringLiteral("Offline STT model failed: ") + reason);
}

// The tutorial's hold on dictations: its handler takes the place of the focused window's paste
// while the welcome window is the active one, and only then.
struct WelcomeTutorialCapture
{
    std::function<void(const std::optional<QString> &)> heard;
    // The session's result handler is this capture's.
    bool installed = false;

    void apply(AppDelegate &app)
    {
        DictationCoordinator *session = CoordinatorDictation::sessionOf(app.coordinator());
        if (!session)
            return;
        const QWidget *welcome = app.windows().window(WindowSlot::Onboarding);
        if (heard && welcome && welcome->isActiveWindow()) {
            session->testResultHandler = heard;
            installed = true;
        } else if (installed) {
            session->testResultHandler = nullptr;
            installed = false;
        }
    }
};

} // namespace

OnboardingPermissions AppDelegate::onboardingPermissions()
{
    QPointer<AppDelegate> self(this);
    OnboardingPermissions permissions;
    permissions.microphone = [] { return MicrophonePermission::isAuthorized(); };
    permissions.accessibility = [] { return PermissionsStore::isAccessibilityTrusted(); };
    if (const std::shared_ptr<NotificationAuthorization> authorization = notificationAuthorization()) {
        permissions.notifications = [authorization](std::function<void(bool)> done) {
            authorization->requestStatus([done = std::move(done)](NotificationAuthorization::Status status) {
                done(status == NotificationAuthorization::Status::authorized);
            });
        };
        permissions.openNotificationSettings = [authorization] {
            if (!authorization->openSettings())
                SettingsHelpDialog::present(SettingsHelpDialog::Topic::Notifications);
        };
    }
    // A microphone that was refused or must be granted again is the settings' business: asking
    // again would change nothing.
    permissions.requestMicrophone = [] {
        if (MicrophonePermission::systemStatus() == MicrophonePermission::SystemStatus::denied
            || PermissionsStore::needsMicRetoggle())
            openMicrophoneSettings();
        else
            MicrophonePermission::requestAccess();
    };
    permissions.probeMicrophone = [](std::function<void(bool)> done) { MicrophonePermission::probe(std::move(done)); };
    permissions.openMicrophoneSettings = [] { openMicrophoneSettings(); };
    permissions.openAccessibilitySettings = [self] {
        if (self)
            self->openAccessibilitySettings();
    };
    permissions.devices = [] { return MicrophoneDevices::list(); };
    return permissions;
}

void AppDelegate::showOnboarding()
{
    QPointer<AppDelegate> self(this);
    m_windows.setRootFactory(WindowSlot::Onboarding, [self]() -> QWidget * {
        if (!self)
            return nullptr;
        const SettingsActions settings = self->makeSettingsActions();
        const MainWindowCallbacks dashboard = self->mainWindowCallbacks();
        OnboardingActions actions;
        actions.onHotkeyChange = settings.onHotkeyChange;
        // One owner per key, as in the settings' shortcuts.
        actions.hotkeyRefusal = [self](const HotkeyBinding &candidate) -> std::optional<QString> {
            if (!self)
                return std::nullopt;
            const AppConfig &config = self->configStore().config();
            if (auto refusal = SettingsShortcutRules::refusal(config, SettingsHotkey::Dictation, candidate))
                return refusal;
            const HotkeyRecorderView::Validator held
                = ShortcutOwners::refusingHeldKeys(*self, [self]() -> std::optional<HotkeyBinding> {
                      if (!self)
                          return std::nullopt;
                      return SettingsShortcutRules::configured(self->configStore().config(), SettingsHotkey::Dictation);
                  });
            return held ? held(candidate) : std::nullopt;
        };
        actions.onUILanguageChange = settings.onLanguageChange;
        actions.onDictationLanguagesChange = settings.onDictationLanguagesChange;
        actions.onPrivacyModeChange = settings.onPrivacyModeChange;
        actions.onDemoRecordStart = dashboard.onTestRecordStart;
        actions.onOpenSettings = [self] {
            if (self)
                self->showSettings();
        };
        actions.onOpenDashboard = [self] {
            if (self)
                self->presentMainWindow(true);
        };
        actions.onOpenTextEditTutorial = [self] {
            if (self)
                self->openTextEditForTutorial();
        };
        // A dictation made while the tutorial is in front shows there, not in the window that had
        // the focus before; in another window (the tutorial's text editor) it is typed as always.
        auto capture = std::make_shared<WelcomeTutorialCapture>();
        const auto follow = [self, capture] {
            if (self)
                capture->apply(*self);
        };
        actions.onTutorialCapture = [capture, follow](std::function<void(const std::optional<QString> &)> heard) {
            capture->heard = std::move(heard);
            follow();
        };
        // The test's own answer takes the place of the capture.
        actions.onDemoRecordStop = [capture, stop = dashboard.onTestRecordStop](
                                       std::function<void(const std::optional<QString> &)> completion) {
            capture->installed = false;
            if (stop)
                stop(std::move(completion));
        };
        const auto complete = [self] {
            if (self)
                self->finishOnboarding();
        };
        // A window closed without finishing leaves the first run in progress: it is offered again.
        auto *view = new OnboardingView(
            self->authStore(), self->configStore(), std::move(actions), self->onboardingPermissions(), complete);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, view, [follow] { follow(); });
        return view;
    });
    m_windows.open(WindowSlot::Onboarding);
}

bool AppDelegate::welcomeDone()
{
    return onboardingDone();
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
    OnboardingStore::reset();
    showOnboarding();
}

void AppDelegate::postWelcomeNotificationIfNeeded()
{
    if (UserDefaults::shared().boolValue(kWelcomeShownKey))
        return;
    HotkeyHealthStore &health = HotkeyHealthStore::shared();
    // Its text depends on what the desktop binds: chosen once the desktop has said, also of the
    // dictation key itself.
    const QString configured = effectiveDictationHotkey(configStore().config()).displayName();
    const DesktopShortcutOffer::DictationKey key = DesktopShortcutOffer::shared().dictationKey(configured);
    if (key.way == DesktopShortcutOffer::DictationKey::Way::pending) {
        if (!m_welcomeWaits) {
            m_welcomeWaits = true;
            for (const auto signal :
                {&HotkeyHealthStore::captureAnsweredChanged, &HotkeyHealthStore::dictationKeyChanged})
                connect(&health, signal, this, &AppDelegate::postWelcomeNotificationIfNeeded);
        }
        return;
    }
    // Recorded first: the welcome is tried once, even when the rule holds it back.
    UserDefaults::shared().setValue(kWelcomeShownKey, true);
    // Where the desktop binds no shortcuts, its notice (what works there, with GNOME's shortcut
    // offered) is the first one: said once.
    if (health.shortcutsUnavailable())
        return;
    // A key the desktop left unbound has its own notice: the welcome does not say it again.
    const QString howTo
        = key.holds() ? t(u"notify.welcome.body") : DesktopShortcutOffer::shared().tipText(configured, QString());
    MurmelaNotifier::post(MurmelaNotificationCategory::Tips, t(u"notify.welcome.title"),
        howTo.isEmpty() ? t(u"notify.welcomeTray.body") : howTo);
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
