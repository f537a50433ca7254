// The application delegate's side of the settings window: the window's services and the record
// of callbacks through which every change comes back to the delegate.
#include <QThreadPool>
#include <QtConcurrent>

#include "account/APIHealth.h"
#include "app/AppDelegate.h"
#include "app/clipboard/ClipboardInstall.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/updates/UpdateCheckAnswer.h"
#include "app/links/HubLinkActions.h"
#include "app/menus/ShortcutOwners.h"
#include "app/settings/HudSettingsActions.h"
#include "app/settings/SettingsCallbacks.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "app/runtime/ShellRuntime.h"
#include "app/sync/SyncServiceClient.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/appearance/AppearanceStore.h"
#include "settings/ui/SettingsWindowView.h"
#include "storage/LocalDatabase.h"
#include "sync/PreferencesSync.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"

namespace murmela {

using uitext::t;

namespace {

// A forced check, then the menus and the dashboard re-read the update state whatever it is.
QCoro::Task<void> checkThenRefresh(QPointer<AppDelegate> app, QString base)
{
    const bool force = true;
    auto pendingCheck = AppUpdateChecker::shared().check(base, force);
    co_await std::move(pendingCheck);
    // The delegate may go while the check is awaited. The QPointer lives in the coroutine's own
    // frame, so the loss shows here as null, before the first dereference below.
    if (!app)
        co_return;
    // The user asked: the answer shows in the window they asked from.
    UpdateCheckAnswer::show(app->windows().window(WindowSlot::Settings), AppUpdateChecker::shared());
    app->rebuildMenu();
    app->bumpStatusMenuIfNeeded(true);
    NotificationCenter::shared().post(QStringLiteral("murmela.mainWindow.refresh"));
}

} // namespace

// Builds the callback record in three layers whose order matters. SettingsCallbacks::make turns
// the effects into callbacks that store a change and then run its effect; HudSettingsActions::fill
// overwrites the HUD callbacks that make has set; guarded wraps the finished record last, so the
// HUD's callbacks come under the same liveness test. Filling after guarding would leave them
// unwrapped.
SettingsActions AppDelegate::makeSettingsActions()
{
    QPointer<AppDelegate> self(this);
    // Runs `body` on the delegate while it exists.
    const auto onSelf = [self](auto body) {
        // The result puts the delegate in front of whatever arguments the effect passes:
        // setPrivacyMode(mode) becomes body(app, mode). It returns nothing, and holds copies of
        // `self` and `body`, so it does not depend on this function's frame.
        return [self, body](const auto &...arguments) {
            if (self)
                body(*self, arguments...);
        };
    };
    SettingsEffects effects;
    effects.refreshRuntime = onSelf([](AppDelegate &app) { app.refreshRuntime(); });
    effects.rebuildMenu = onSelf([](AppDelegate &app) { app.rebuildMenu(); });
    effects.restartActionShortcuts = onSelf([](AppDelegate &app) { app.coordinator().restartActionShortcuts(); });
    effects.applyTheme = [](UiTheme theme) { AppearanceStore::shared().apply(theme); };
    effects.applyHistoryRetention = [](int days) { LocalDatabase::shared().applyRetentionPolicy(days); };
    effects.pushPreferences = onSelf([](AppDelegate &app) { app.pushPreferencesIfLoggedIn(); });
    effects.restartVoiceNoteHotkey
        = onSelf([](AppDelegate &app, const HotkeyBinding &binding) { app.restartNotesHotkeys(binding); });
    // The poll is stopped first even when it is to go on, so a restart begins from a stopped
    // state. With enabled = false it stays stopped, and applyClipboardSettings still receives the
    // new limits.
    effects.restartClipboard = onSelf([](AppDelegate &app, bool enabled, qint64 maxItems, int retentionDays) {
        const ShellHooks &hooks = app.shellHooks();
        if (hooks.stopClipboardPoll)
            hooks.stopClipboardPoll();
        if (enabled && hooks.restartClipboardPoll)
            hooks.restartClipboardPoll();
        applyClipboardSettings(enabled, maxItems, retentionDays);
    });
    // This setter and those down to the microphone's store the value themselves. When such an
    // effect is set, the callback made in SettingsCallbacks skips its own write, so a replacement
    // put here has to persist as well.
    effects.setUILanguage = onSelf([](AppDelegate &app, AppLanguage language) { app.setUILanguage(language); });
    effects.setDictationLanguages = onSelf(
        [](AppDelegate &app, const DictationLanguagePreferences &languages) { app.setDictationLanguages(languages); });
    effects.setCustomTransforms = onSelf(
        [](AppDelegate &app, const CustomTransformsCollection &transforms) { app.setCustomTransforms(transforms); });
    effects.setPrivacyMode = onSelf([](AppDelegate &app, PrivacyMode mode) { app.setPrivacyMode(mode); });
    effects.setMicrophoneDeviceID
        = onSelf([](AppDelegate &app, const std::optional<QString> &device) { app.setMicrophoneDeviceID(device); });
    effects.syncNow = onSelf([](AppDelegate &app) { app.syncNow(); });
    effects.restartHotkey = onSelf([](AppDelegate &app) { app.coordinator().restartHotkey(); });
    effects.repairHotkey = onSelf([](AppDelegate &app) { app.coordinator().repairHotkey(); });
    effects.showLogin = onSelf([](AppDelegate &app) { app.showLogin(); });
    // The sign-in window offers the browser sign-in and reports its failures.
    effects.signInBrowser = effects.showLogin;
    effects.signOut = onSelf([](AppDelegate &app) { app.signOut(); });
    effects.openHub = onSelf([](AppDelegate &app) { HubLinkActions::openHub(app.configStore()); });
    effects.openHubSecurity = onSelf([](AppDelegate &app) { HubLinkActions::openHubSecurity(app.configStore()); });
    effects.openNotificationsCenter
        = onSelf([](AppDelegate &app) { HubLinkActions::openNotificationsCenter(app.configStore()); });
    effects.openHelp = onSelf([](AppDelegate &app) { HubLinkActions::openHelp(app.configStore()); });
    effects.showOfflineModel = onSelf([](AppDelegate &app) { app.showOfflineModel(); });
    effects.openAccessibility = onSelf([](AppDelegate &app) { app.openAccessibilitySettings(); });
    effects.openConfigFolder = onSelf([](AppDelegate &app) { HubLinkActions::openConfigFolder(app.configStore()); });
    effects.openLogs = [] { HubLinkActions::openLogsFolder(); };
    effects.resetOnboarding = onSelf([](AppDelegate &app) { app.resetOnboarding(); });
    effects.showMainWindow = onSelf([](AppDelegate &app) { app.presentMainWindow(true); });
    effects.checkForUpdates = [self] {
        if (!self)
            return;
        // Worked out when the user asks, not when the record is built, so a changed apiBaseURL
        // counts at once.
        const QString base = APIHealth::shared().activeBaseFor(self->configStore().config().apiBaseURL);
        // The callback returns void and cannot await, so the coroutine is detached. It takes
        // `self` and `base` by value: they live in its frame and do not rely on this lambda's
        // captures.
        detach(checkThenRefresh(self, base), QStringLiteral("update check from the settings"));
    };
    effects.openUpdate = [] { AppUpdateChecker::shared().openDownload(); };
    SettingsActions actions = SettingsCallbacks::make(configStore(), std::move(effects));
    // The HUD's switch, look and place (their effects are left empty above): stored, then applied
    // to the HUD through the coordinator.
    HudSettingsActions::fill(actions, *this);
    // The record may outlive the delegate (a window closing late): then nothing happens at all,
    // the writes into its configuration included.
    return SettingsCallbacks::guarded(std::move(actions), [self] { return !self.isNull(); });
}

void AppDelegate::showSettings()
{
    showSettings(SettingsTab::General);
}

SettingsServices AppDelegate::makeSettingsServices()
{
    QPointer<AppDelegate> self(this);
    SettingsServices services;
    // A key held by a menu entry or a notes capture stays with it.
    services.heldKeyCheck = [self](std::function<std::optional<HotkeyBinding>()> own) -> HotkeyRecorderView::Validator {
        if (!self)
            return {};
        return ShortcutOwners::refusingHeldKeys(*self, std::move(own));
    };
    services.transformShortcutCheck = [self](const CustomTransform &edited) -> HotkeyRecorderView::Validator {
        if (!self)
            return {};
        // The shortcut is copied out of `edited`, because the validator may be called after that
        // reference has ended. It therefore answers with the shortcut as it was when the check was
        // made.
        return ShortcutOwners::refusingHeldKeys(*self, [shortcut = edited.shortcut] { return shortcut; });
    };
    services.openMicrophoneSettings = [] { openMicrophoneSettings(); };
    // The pass reads and deletes files: never on the main thread, and one after another.
    services.applyVoiceRetention = [] {
        // Created on the first call and shared by later ones. It is not deleted, so no destructor
        // waits at exit for a running pass. With one thread, two quick changes of the setting
        // queue two passes, and the second starts when the first has ended.
        static QThreadPool *const passes = [] {
            auto *pool = new QThreadPool;
            pool->setMaxThreadCount(1);
            return pool;
        }();
        (void)QtConcurrent::run(passes, [] {
            // Asked inside the task, so it reflects the moment the pass runs, which may be later
            // than the moment it was queued.
            if (VoiceLibraryDatabase::hasShared())
                VoiceLibrary::applyRetentionOnLaunch();
        });
    };
    services.notificationAuthorization = m_services.notificationAuthorization;
    services.showNotificationSettingsHelp
        = [] { SettingsHelpDialog::present(SettingsHelpDialog::Topic::Notifications); };
    // A snapshot: the window has to ask again after the `changed` signal that watchUpdates passes
    // on.
    services.updateState = [] {
        const AppUpdateChecker &checker = AppUpdateChecker::shared();
        SettingsUpdateState state;
        state.isUpdateAvailable = checker.isUpdateAvailable();
        state.isBelowMinSupported = checker.isBelowMinSupported();
        state.latestVersion = checker.latestVersion();
        state.currentVersion = AppUpdateChecker::currentVersion();
        // Unreachable alone counts as a failure; any other outcome leaves the flag false.
        state.lastCheckFailed = checker.lastOutcome() == AppUpdateChecker::Outcome::Unreachable;
        return state;
    };
    // Hands the checker's task to the caller to await. The lambda has no co_await and so is not a
    // coroutine itself: its captures are needed just during the call. Unlike the checkForUpdates
    // action, it shows no answer and rebuilds no menu.
    services.checkForUpdatesNow = [self]() -> QCoro::Task<void> {
        // Without the delegate the default configuration supplies the address, so a task can still
        // be returned.
        const QString base = APIHealth::shared().activeBaseFor(
            self ? self->configStore().config().apiBaseURL : AppConfig::defaults().apiBaseURL);
        return AppUpdateChecker::shared().check(base, true);
    };
    services.openReleaseNotes = [] { AppUpdateChecker::shared().openReleaseNotes(); };
    services.watchUpdates = [](QObject *receiver, std::function<void()> changed) {
        // With `receiver` as the context object, Qt drops the connection when it is destroyed, so
        // `changed` may use it.
        QObject::connect(&AppUpdateChecker::shared(), &AppUpdateChecker::changed, receiver, changed);
    };
    services.markPreferencesChanged = [] { SyncService::markPreferencesChanged(); };
    services.openHelpArticle = [self](const QString &category, const QString &slug) {
        if (self)
            HubLinkActions::openHelpArticle(self->configStore(), category, slug);
    };
    return services;
}

void AppDelegate::showSettings(SettingsTab tab)
{
    // Its dictionary, snippets and clipboard sections read the stores.
    if (laterOnceStoresOpen([tab](AppDelegate &app) { app.showSettings(tab); }))
        return;
    // The factory outlives this call, so it holds a QPointer and a copy of `tab`. It is set again
    // before each open because the tab is fixed inside it.
    QPointer<AppDelegate> self(this);
    // Every opening builds the window anew on the tab asked for: no selection is kept.
    m_windows.setRootFactory(WindowSlot::Settings, [self, tab]() -> QWidget * {
        if (!self)
            return nullptr;
        SettingsContext context;
        // Plain pointers: the delegate's stores have to outlive the view.
        context.configStore = &self->configStore();
        context.authStore = &self->authStore();
        context.actions = self->makeSettingsActions();
        context.services = self->makeSettingsServices();
        return new SettingsWindowView(std::move(context), tab);
    });
    m_windows.open(WindowSlot::Settings);
}

} // namespace murmela
