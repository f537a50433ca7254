#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "app/clipboard/ClipboardInstall.h"
#include "app/menus/AppMenuState.h"
#include "app/dictation/DictationService.h"
#include "app/LaunchSequence.h"
#include "app/shell/MainWindowView.h"
#include "app/menus/MenuBarStatusItem.h"
#include "app/shell/WindowSlots.h"
#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavigationHost.h"
#include "settings/SettingsActions.h"
#include "startup/StartupMigration.h"

class QAction;
class QMenu;
class QMessageBox;

namespace murmela {

class AccountSession;
class LocationSource;
class CalendarEventSource;
class SystemCalendar;
class AppLinks;
class ApplicationWorkspace;
class SystemAudioSources;
class SignInShell;
class AuthStore;
class NotificationAuthorization;
struct SettingsServices;
struct OnboardingPermissions;
class LocalEngine;
class LoginItemService;
class ModelManager;
class SelfTests;
class SettingsHostWindow;
struct ShellHooks;
struct ShellRuntimeState;
class NotesStore;
class PermissionEvents;
class DictationRuntime;
class SyncServiceClient;
class SpeechRecognizerBackend;
class SystemAppearance;
class UserNotificationCenter;

// What the composition root hands the delegate: the platform's implementations and the hooks
// that subsystems still to come will fill. Every entry may be empty (a test's fakes).
struct AppServices
{
    std::shared_ptr<LoginItemService> loginItem;
    std::shared_ptr<UserNotificationCenter> notificationCenter;
    // Whether the desktop shows notifications (the settings and the first run ask it).
    std::shared_ptr<NotificationAuthorization> notificationAuthorization;
    std::function<std::unique_ptr<SystemAppearance>()> makeSystemAppearance;
    // The desktop's clipboard and frontmost application for the clipboard history's capture;
    // empty: no capture.
    std::function<ClipboardCapturePlatform()> makeClipboardCapture;
    std::function<void()> installAudioPlatform;
    std::function<std::shared_ptr<SpeechRecognizerBackend>()> makeSpeechBackend;
    // The dictation service, created on first use with the delegate's two stores.
    std::function<std::unique_ptr<DictationService>(ConfigStore &, AuthStore &)> makeCoordinator;
    std::function<std::unique_ptr<NavigationAlerts>()> makeNavigationAlerts;
    // The modal alert of a failed start-up; start-up stops after it.
    std::function<void(StartupMigration::Failure)> showStartupMigrationFailure;
    // Ends the event loop of a start that failed after the launch went on; empty:
    // QCoreApplication::exit.
    std::function<void(int status)> exitApplication;
    // The warning of a start that went on with some settings at their defaults; not modal.
    std::function<void(const ConfigMigration::LoadReport &)> showStartupNotice;
    // False when another copy runs and has been asked to show itself.
    std::function<bool(const QStringList &arguments)> activateExistingOrClaim;
    // Makes the desktop hand murmela:// links to this executable.
    std::function<void()> registerLinkHandler;
    // Whether the desktop's accessibility interface answers and is on ("--check-perms").
    std::function<bool()> accessibilityTrusted;
    // The account sync; none: preferences only, every domain sync reports not synced.
    std::function<std::shared_ptr<SyncServiceClient>()> makeSyncService;
    // The bus logind speaks on (its wake signal); empty: the system bus.
    QString loginManagerBusAddress;
    // The desktop's calendar and reminders store; none: every system reminder is refused.
    std::shared_ptr<SystemCalendar> systemCalendar;
    // The desktop's calendar events, one reader per agenda panel; none: the panels are refused.
    std::function<std::unique_ptr<CalendarEventSource>()> makeCalendarEventSource;
    // The desktop's location service for reminder places, made once for the watched places and once
    // for the reminder form's current place; none: places are not watched, the form has none.
    std::function<std::unique_ptr<LocationSource>()> makeLocationSource;
    // What the Meetings window reads of the desktop, made at its first opening: the running
    // applications (the meeting-app prompt) and the sound server's monitor sources (system audio);
    // none: no prompt, no monitor listed.
    std::function<std::unique_ptr<ApplicationWorkspace>()> makeMeetingsWorkspace;
    std::function<std::unique_ptr<SystemAudioSources>()> makeSystemAudioSources;
    // The frontmost application for the assistant's app-focus tracker; none: nothing is tracked.
    std::function<std::shared_ptr<ApplicationWorkspace>()> makeFocusWorkspace;
};

// The composition root: owns the stores, the dictation service, the status item and every
// window slot, runs the launch sequence and the stop sequence. One per process; main thread.
class AppDelegate final : public QObject, public NavigationHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    explicit AppDelegate(AppServices services, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The running delegate; null before launch sets it.
    static AppDelegate *shared();

    // The steps before and after launch has finished, in the order they run.
    LaunchSequence &beforeLaunch() { return m_beforeLaunch; }
    LaunchSequence &afterLaunch() { return m_afterLaunch; }

    // Whether the stores of the shared file have opened (after a new version's backup copy).
    bool storesOpen() const;

    // Runs the steps before launch finishes; an exit status when the process must end here.
    std::optional<int> applicationWillFinishLaunching(const QStringList &arguments);
    // Runs the steps after launch; an exit status when start-up stopped (failed migration).
    std::optional<int> applicationDidFinishLaunching();
    // The stop sequence: drafts flushed first, then the monitors and the dictation service.
    void applicationWillTerminate();
    // Asks the application to quit (the stop sequence runs on the way out).
    void quit();

    AppMenuState &menuState() { return m_menuState; }
    ConfigStore &configStore();
    AuthStore &authStore();
    // The account session (auth store, health probe); made on first use, after the migration.
    AccountSession &accountSession();
    // The sign-in window, companion pairing and murmela://login links; made on first use.
    SignInShell &signInShell();
    // Created on first use with the delegate's stores; the same instance afterwards.
    DictationService &coordinator();
    MenuBarStatusItem &statusItem() { return m_statusItem; }
    WindowSlots &windows() { return m_windows; }
    // murmela:// links and the "--service" entries; made before the status item.
    AppLinks &links();

    // Window openers.
    void presentMainWindow(bool userInitiated);
    // Home once onboarding is completed, else onboarding (a second copy's plain start).
    void showPrimaryWindow();
    // The dashboard's root view, built once per window (shell/AppDelegateDashboard.cpp).
    QWidget *makeMainWindowRootView();
    MainWindowCallbacks mainWindowCallbacks();
    // What later features give the dashboard: the voice-note start and stop, the update offer,
    // the capture health sections. Read when the dashboard is built.
    MainWindowCallbacks &dashboardHooks() { return m_dashboardHooks; }
    void showSettings();
    // Opens the welcome window on a new first run (the wizard's first step).
    void showOnboarding();
    // The first run was completed or skipped.
    static bool welcomeDone();
    // Whether the window of `slot` has the application's menu bar.
    static bool carriesMenuBar(WindowSlot slot);
    void showHistory();

    // NavigationHost
    bool isSectionWindowVisible(NavigationSection section) const override;
    void raiseSectionWindow(NavigationSection section) override;
    void openSection(NavigationSection section) override;
    // The slot holding the section's window; none for the sections without one of their own.
    static std::optional<WindowSlot> slotForSection(NavigationSection section);

    void showLogin();
    void showOfflineModel();
    void bringAllWindowsToFront();

    // The tray's tooltip and its menu (built afresh at each opening).
    QString statusTooltip() const;
    std::unique_ptr<QMenu> buildStatusMenu();

    // Menus (menus/AppDelegateMenus.cpp).
    // The account's e-mail, else its name, else the signed-in text.
    QString accountMenuTitle();
    // The signed-in text when signed in, else empty.
    QString accountMenuDetail();
    QString statusMenuSignature();
    const QString &lastStatusMenuSignature() const { return m_lastStatusMenuSignature; }
    // Refreshes the tray when the signature changed, or always with `force`.
    void bumpStatusMenuIfNeeded(bool force);
    // Renews the menu bar of every window and forces a tray refresh.
    void rebuildMenu();
    // Gives a new window its menu bar.
    void installMainMenu(QWidget &window);
    // Fills the menu bar of every window again, without a tray refresh.
    void renewMenuBars();
    // Clears the glances and the session once the menu has closed, then rebuilds the menus.
    void signOut();
    void updateOpenWindowTitles();

    // Preference setters (settings/PreferenceSetters.cpp): each change is on disk when they return; the
    // network work they start is not awaited and its failure is not reported.
    // Switches and stores the UI language, retitles the windows, rebuilds the menus.
    void setUILanguage(AppLanguage language);
    void setPrivacyMode(PrivacyMode mode);
    void setDictationLanguages(const DictationLanguagePreferences &preferences);
    void setCustomTransforms(const CustomTransformsCollection &collection);
    void setNotesStorage(NotesStorage storage);
    void setCloudSyncEnabled(bool enabled);
    void setCloudHistorySync(bool enabled);
    void setNotesCloudSync(bool enabled);
    // None or the empty text: the system's default input.
    void setMicrophoneDeviceID(const std::optional<QString> &deviceID);
    // Sends the preferences to the account service when signed in with a stored token.
    void pushPreferencesIfLoggedIn();

    // Sync and service health (sync/SyncTriggers.cpp).
    QCoro::Task<void> syncIfLoggedIn();
    // Uploads the usage events when signed in and a valid token can be had; errors are dropped.
    QCoro::Task<void> syncInsightsIfLoggedIn();
    void startPeriodicSync();
    void syncNow();
    QCoro::Task<void> refreshAPIHealth();
    // Adopts a fallback API base that answered when the configured one did not.
    void persistAPIFallback(const QString &base);
    SyncServiceClient &syncService();
    // Work of other parts that the shell calls; the composition root connects them.
    ShellHooks &shellHooks();
    // The notes window's model; null until the start-up migration opened the notes database
    // (notes/NotesInstall.cpp).
    NotesStore *notesStore();

    // Runtime refresh (runtime/RuntimeRefresh.cpp).
    // The application became active.
    void applicationDidBecomeActive();
    // A debounced re-apply of hotkeys, shortcuts, menus and service health.
    void refreshRuntime();
    // A re-apply pass is waiting for its debounce.
    bool isRefreshPending() const;
    void reprobePermissionsAndRestartHotkey();
    // What the shell reads and drives of the dictation service; null when it offers none.
    DictationRuntime *dictationRuntime();

    // Permissions (runtime/PermissionPolling.cpp).
    // While a grant is missing, every event that may change one (PermissionEvents, the end of a
    // dictation, which opened the microphone) runs a pass; nothing is asked on a timer.
    void startAccessibilityPolling();
    bool isPollingPermissions() const;
    void permissionsMayHaveChanged();
    PermissionEvents &permissionEvents();
    void schedulePermissionReprobe();
    void applyPermissionReprobeResults();
    // Opens the desktop's default text editor for the first-dictation tutorial.
    void openTextEditForTutorial();
    void openAccessibilitySettings();

    // Capture entry points (capture/CaptureEntryPoints.cpp).
    void setupNotesCaptureObservers();
    void setupSelfCaptureObservers();
    void setupMindCaptureObservers();
    void setupNotesHotkeys();
    // Restarts the notes hotkeys with `binding` as the voice-note key and remembers it.
    void restartNotesHotkeys(const HotkeyBinding &binding);
    void startNoteCaptureFromUI();
    // A voice note for the numbered slot's folder.
    void startNoteCaptureToDestination(int slot);
    void toggleNoteCaptureFromMenu();
    bool noteCaptureFromMenuActive() const;
    void showScratchpad();
    void toggleScratchpad();
    QWidget *scratchpadPanel() const;
    void hudShortcutVoiceNote();
    void hudShortcutScratchpad();
    void hudShortcutNotes();
    void hudShortcutMind();
    void hudShortcutPasteLast();
    void hudShortcutClipboard();
    void hudShortcutSettings();
    void hudShortcutStyle();
    void hudShortcutToggleAutoPolish();
    // The workflow items of the status menu carry the workflow's id as their data.
    void runWorkflowMenu(QAction *item);

    // Onboarding (onboarding/AppDelegateOnboarding.cpp).
    // Clears the completion state, then shows onboarding again.
    void resetOnboarding();
    // Closes onboarding, prefetches the model, then opens the home window (or onboarding while
    // not completed).
    void finishOnboarding();
    // The system facts and settings pages the first run reads and opens.
    OnboardingPermissions onboardingPermissions();
    // Once per user account, through the tips rule.
    void postWelcomeNotificationIfNeeded();
    // Loads the on-device model in the background unless the engine is the cloud's; once a launch.
    void prefetchOfflineModelIfNeeded();

    // Update checks (updates/AppDelegateUpdates.cpp).
    // Starts a check against the healthy service address and returns at once.
    void checkForAppUpdate(bool force);
    // The critical alert of a version below the minimum supported; never a nested event loop.
    void presentUpdateHardBlockIfNeeded();
    void openUpdateDownloadAction();
    // The alert while it is open, else null.
    QMessageBox *updateHardBlockAlert() const;

    // Settings (settings/AppDelegateSettings.cpp).
    // The record the settings views call; every callback holds the delegate weakly.
    SettingsActions makeSettingsActions();
    // The application's services the settings tabs use besides the callbacks.
    SettingsServices makeSettingsServices();
    void showSettings(SettingsTab tab);
    std::shared_ptr<NotificationAuthorization> notificationAuthorization() const
    {
        return m_services.notificationAuthorization;
    }

private:
    void buildLaunchTables();
    bool claimSingleInstance();
    bool runStartupMigration();
    // The start-up migration's answer: what the stores' opening brings, and the launch's store
    // steps where they waited for it.
    void storesOpened(std::optional<StartupMigration::Failure> failure);
    // True when `open` waits for the stores being opened (it runs once they are).
    bool laterOnceStoresOpen(std::function<void(AppDelegate &)> open);
    void installMenuBarStatusItem();
    void installShell();
    void installDashboard();
    // Mind once its window is installed (after the start-up migration); before that the dashboard.
    void showHome();
    // The first window of the start: the fonts its text needs read first, a weight a turn (the
    // first `weightsRead` are), then made and shown step by step.
    void openFirstWindow(int weightsRead);
    bool mindWindowExists() const;
    void tearDown();
    // The update checker's hooks, the dashboard's update banner and the shell's ways into the
    // settings and the update check.
    void installSettingsAndUpdates();
    void runSelfTestsIfRequested();
    int checkPermissions();
    void installRuntime();
    void runReapplyPass();
    void startPreferencePush(std::function<void()> push);
    void observeActivationAndWake();
    // The one on-device engine and its model manager, installed before anything asks for them.
    void installLocalEngine();
    // Recordings left by a copy that ended during a dictation: kept or removed in the background,
    // one notice for those kept.
    void recoverLeftoverRecordings();
    void startDailyBackups();

    AppServices m_services;
    QStringList m_arguments;
    AppMenuState m_menuState;
    // Made once this copy owns the data folder: a second copy never loads or repairs it.
    std::optional<ConfigStore> m_configStore;
    // Opens the local database, so it comes after the start-up migration's repair.
    std::unique_ptr<AccountSession> m_accountSession;
    std::unique_ptr<SignInShell> m_signInShell;
    std::unique_ptr<AppLinks> m_links;
    MainWindowCallbacks m_dashboardHooks;
    std::unique_ptr<DictationService> m_coordinator;
    std::unique_ptr<LocalEngine> m_localEngine;
    std::unique_ptr<ModelManager> m_modelManager;
    std::unique_ptr<SystemAppearance> m_systemAppearance;
    std::unique_ptr<NavigationAlerts> m_navigationAlerts;
    // Declared before the windows and the status item, so that its timers die after them.
    std::unique_ptr<ShellRuntimeState> m_runtime;
    MenuBarStatusItem m_statusItem;
    WindowSlots m_windows;
    LaunchSequence m_beforeLaunch;
    LaunchSequence m_afterLaunch;
    QString m_lastStatusMenuSignature;
    std::unique_ptr<SelfTests> m_selfTests;
    QPointer<QMessageBox> m_updateAlert;
    std::optional<int> m_checkPermsStatus;
    // A second copy's exit status: whether the running copy took its request.
    int m_handOverStatus = 0;
    bool m_modelPrefetchStarted = false;
    // The welcome waits for the desktop to say whether it binds shortcuts.
    bool m_welcomeWaits = false;
    bool m_launched = false;
    bool m_terminated = false;
    // The stores of the shared file: opening from the start-up migration until they answer.
    enum class Stores { closed, opening, open, failed };
    Stores m_stores = Stores::closed;
};

} // namespace murmela
