#include "app/AppDelegate.h"

#include <cstdio>
#include <iterator>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

#include "account/AuthStore.h"
#include "app/account/AccountInstall.h"
#include "app/account/AccountSession.h"
#include "app/capture/CaptureInstall.h"
#include "app/dictation/DictationInstall.h"
#include "app/links/AppLinks.h"
#include "app/links/HubLinkActions.h"
#include "app/links/LinksInstall.h"
#include "app/settings/HudSettingsActions.h"
#include "app/selftests/PermissionCheck.h"
#include "app/selftests/SelfTests.h"
#include "app/capture/NotesHotkeyMonitor.h"
#include "app/runtime/ShellRuntime.h"
#include "app/runtime/SystemWakeObserver.h"
#include "app/account/SignInShell.h"
#include "app/clipboard/ClipboardInstall.h"
#include "app/voice/VoiceInstall.h"
#include "app/insights/InsightsInstall.h"
#include "app/voice/VoiceLibraryWindowInstall.h"
#include "app/meetings/MeetingsInstall.h"
#include "app/mind/MindInstall.h"
#include "app/self/SelfContextInstall.h"
#include "app/self/SelfDeliveryInstall.h"
#include "app/self/SelfWindowInstall.h"
#include "app/notes/NotesInstall.h"
#include "app/notes/ScratchpadInstall.h"
#include "app/notes/NotesPanelsInstall.h"
#include "app/menus/StatusMenuBuilder.h"
#include "app/sync/SyncInstall.h"
#include "app/shell/DraftQuitSteps.h"
#include "account/TeamNotesDraftController.h"
#include "account/TelemetryClient.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "base/TurnPacer.h"
#include "base/UserDefaults.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/LeftoverRecordings.h"
#include "dictation/audio/RecordingOwnership.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "foundation/L10n/UiText.h"
#include "foundation/ui/HelpArticleButton.h"
#include "foundation/DatabaseRestoreNotice.h"
#include "foundation/SettingsWriteNotice.h"
#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/LaunchAtLogin.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/SingleInstance.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "dictation/history/HistoryView.h"
#include "mind/stores/MindStoreFile.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "platform/LocationSource.h"
#include "platform/SystemAppearance.h"
#include "platform/SystemCalendar.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

AppDelegate *g_shared = nullptr;

// Posts the captures kept while the stores opened beside the start.
std::function<void()> &releaseKeptCaptures()
{
    static std::function<void()> release;
    return release;
}

const QString kOnboardingCompletedKey = QStringLiteral("murmela.onboarding.completed");
const QString kNotificationsRequestedKey = QStringLiteral("murmela.notifications.requested");
constexpr int kReprobeDelayMs = 1000;
constexpr int kFirstBackupCheckMs = 60 * 1000;
constexpr int kBackupCheckMs = 60 * 60 * 1000;

bool onboardingCompleted()
{
    return UserDefaults::shared().boolValue(kOnboardingCompletedKey);
}

bool isSelfTest(const QStringList &arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
        [](const QString &argument) { return argument.startsWith(QLatin1String("--self-test")); });
}

// A rebuilt database says what it kept, what came from the backup of when, and where the damaged
// file is.
void announceDatabaseRestore()
{
    const std::optional<MurmelaResilienceGuard::RestoreReport> restore = MurmelaResilienceGuard::takeRestoreReport();
    if (!restore)
        return;
    MurmelaNotifier::post(
        MurmelaNotificationCategory::Critical, DatabaseRestoreNotice::title(), DatabaseRestoreNotice::body(*restore));
}

// A repair made while the application runs says so as it begins: until it is done nothing new is
// saved in the file.
void announceDatabaseRepairing()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"notify.databaseRepairing.title"),
        language.t(u"notify.databaseRepairing.body"));
}

} // namespace

AppDelegate::AppDelegate(AppServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    installRuntime();
    installSettingsAndUpdates();
    installShell();
    connectDictation(*this);
    installDashboard();
    buildLaunchTables();
}

AppDelegate::~AppDelegate()
{
    tearDown();
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

void AppDelegate::openFirstWindow(int weightsRead)
{
    // The first text measured in each weight the window uses loads that weight's font: one a turn
    // of its own, not all in one nor in the window's making.
    static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold};
    if (weightsRead < int(std::size(weights))) {
        QFont font = QApplication::font();
        font.setWeight(weights[weightsRead]);
        QFontMetrics(font).horizontalAdvance(QStringLiteral("Murmela"));
        TurnPacer::shared().post(this, [this, weightsRead] { openFirstWindow(weightsRead + 1); });
        return;
    }
    // Made here, then laid out, drawn off screen and shown each on a turn of its own.
    m_windows.holdShows();
    if (!onboardingCompleted())
        showOnboarding();
    else
        showHome();
    m_windows.releaseShows();
}

void AppDelegate::buildLaunchTables()
{
    // Before launch finishes.
    m_beforeLaunch.add(QStringLiteral("window restoration off"), [] {
        // Qt restores no window by itself; the keys say so for anything that reads them.
        UserDefaults::shared().setValue(QStringLiteral("ApplePersistenceIgnoreState"), true);
        UserDefaults::shared().setValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), false);
    });
    m_beforeLaunch.addGuard(QStringLiteral("permission check switch"), [this] {
        if (!m_arguments.contains(QLatin1String(PermissionCheck::switchName)))
            return true;
        m_checkPermsStatus = checkPermissions();
        return false;
    });
    m_beforeLaunch.addGuard(QStringLiteral("single instance"), [this] { return claimSingleInstance(); });
    m_beforeLaunch.add(QStringLiteral("shared delegate"), [this] {
        g_shared = this;
        // Before any window: the dashboard and the welcome window read the model's state.
        installLocalEngine();
        NavigationOrchestrator::shared().setHost(this);
        if (m_services.makeNavigationAlerts)
            m_navigationAlerts = m_services.makeNavigationAlerts();
        NavigationOrchestrator::shared().setAlerts(m_navigationAlerts.get());
        installNotesDraft(NavigationOrchestrator::shared());
        TeamNotesDraftController::installQuitFlushStep(NavigationOrchestrator::shared());
        installDraftQuitSteps(NavigationOrchestrator::shared());
    });
    m_beforeLaunch.add(QStringLiteral("activation policy"), [] {
        // Closing the last window leaves the process in the tray.
        QApplication::setQuitOnLastWindowClosed(false);
    });
    m_beforeLaunch.add(
        QStringLiteral("services provider"), [this] { installLinks(*this, m_services.registerLinkHandler); });
    m_beforeLaunch.add(QStringLiteral("status item"), [this] {
        m_statusItem.install({&m_menuState, [this] { return statusTooltip(); },
            [this](QMenu &menu) { StatusMenuBuilder::populate(menu, *this); }, [this] { showPrimaryWindow(); }});
    });

    // After launch has finished.
    m_afterLaunch.add(QStringLiteral("shared delegate again"), [this] {
        if (!g_shared)
            g_shared = this;
    });
    // Before the migration: the reminders that came due while Murmela was closed go out as the
    // notes open, and the user's switches must already hold for them.
    m_afterLaunch.add(QStringLiteral("notification preferences"), [this] {
        QPointer<AppDelegate> self(this);
        MurmelaNotifier::setPreferencesProvider([self] {
            if (!self)
                return NotificationPreferences {};
            return self->configStore().config().notificationPreferences;
        });
    });
    m_afterLaunch.addGuard(QStringLiteral("start-up migration"), [this] { return runStartupMigration(); });
    m_afterLaunch.add(QStringLiteral("permission re-probe in 1 s"), [this] {
        if (m_services.installAudioPlatform)
            m_services.installAudioPlatform();
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(kReprobeDelayMs, this, [self] {
            if (self)
                self->reprobePermissionsAndRestartHotkey();
        });
    });
    m_afterLaunch.add(QStringLiteral("language store"), [this] { AppLanguageStore::shared().attach(&configStore()); });
    // Every "learn more" button opens its article through the hub of the configuration.
    m_afterLaunch.add(QStringLiteral("help articles"), [this] {
        QPointer<AppDelegate> self(this);
        HelpArticleButton::setOpener([self](const QString &category, const QString &slug) {
            if (self)
                HubLinkActions::openHelpArticle(self->configStore(), category, slug);
        });
    });
    m_afterLaunch.add(QStringLiteral("appearance store"), [this] {
        if (m_services.makeSystemAppearance)
            m_systemAppearance = m_services.makeSystemAppearance();
        AppearanceStore::shared().setSystemAppearance(m_systemAppearance.get());
        AppearanceStore::shared().attach(configStore());
    });
    m_afterLaunch.add(QStringLiteral("application icon"), [] {
        QApplication::setWindowIcon(
            themedIcon(QStringLiteral("murmela"), QIcon(QStringLiteral(":/icons/murmela-tray.svg"))));
    });
    m_afterLaunch.add(QStringLiteral("notification authorisation"), [] {
        // Desktop notifications need no authorisation: the status is settled from the start.
        UserDefaults::shared().setValue(kNotificationsRequestedKey, true);
    });
    // Every window gets the main menu as it is created; those made before now get it renewed.
    m_afterLaunch.add(QStringLiteral("main menu"), [this] { renewMenuBars(); });
    m_afterLaunch.add(QStringLiteral("status item checks"), [this] { installMenuBarStatusItem(); });
    m_afterLaunch.add(QStringLiteral("hand-over observers"), [this] { installHandOverObservers(*this); });
    m_afterLaunch.add(QStringLiteral("dictation coordinator"), [this] { installDictation(*this); });
    m_afterLaunch.addAfterStores(
        QStringLiteral("clipboard history"), [this] { startClipboardHistory(*this, m_services.makeClipboardCapture); });
    m_afterLaunch.addAfterStores(QStringLiteral("capture observers"), [this] { installCaptureObservers(*this); });
    m_afterLaunch.addAfterStores(QStringLiteral("history retention"),
        [this] { LocalDatabase::shared().applyRetentionPolicy(days(configStore().config().historyRetention)); });
    m_afterLaunch.add(QStringLiteral("coordinator starts hotkey capture"), [this] { startDictation(*this); });
    m_afterLaunch.addAfterStores(QStringLiteral("self-test runners"), [this] { runSelfTestsIfRequested(); });
    m_afterLaunch.addAfterStores(QStringLiteral("notes hotkeys and indexers"), [this] { installNotesHotkeys(*this); });
    // A window, the welcome and the "started" line wait for the stores where they open late (a new
    // version's copy): a file another program holds ends the start with the alert alone, never
    // over windows that could not show their stores.
    m_afterLaunch.addAfterStores(QStringLiteral("first window"), [this] {
        if (isSelfTest(m_arguments))
            return;
        // Before the first window: a dictation right after a fresh install must not wait for it.
        prefetchOfflineModelIfNeeded();
        // Onboarding until it is done, then the Mind section, as on a reopen. Built on later turns
        // of the start's line, not in the launch: the Mind window and its backdrop cost a start a
        // few hundred milliseconds, which the tray, the hotkey and a second start's hand-over do
        // not wait for.
        TurnPacer::shared().post(this, [this] { openFirstWindow(0); });
    });
    m_afterLaunch.addAfterStores(QStringLiteral("store maintenance"), [this] {
        // In the start's line, behind the first window's first step.
        TurnPacer::shared().post(this, [] { StartupMigration::startDeferredMaintenance(); });
    });
    m_afterLaunch.addAfterStores(QStringLiteral("background work"), [this] { startBackgroundWork(*this); });
    m_afterLaunch.addAfterStores(
        QStringLiteral("sign-in observer"), [this] { installSignInObserver(*this, m_arguments); });
    m_afterLaunch.add(QStringLiteral("service health"), [] {
        // The session validation of "background work" probes the service right after itself.
    });
    m_afterLaunch.addAfterStores(QStringLiteral("resilience monitor and update check"), [this] {
        MurmelaResilienceGuard::startPeriodicMonitoring();
        installSelfContext(*this, m_services.makeCalendarEventSource, m_services.makeFocusWorkspace);
        checkForAppUpdate(false);
    });
    m_afterLaunch.addAfterStores(QStringLiteral("start-up log lines"), [this] {
        // In the start's line, once every step of the launch has run: from then on a quit by
        // signal is taken up at once, so "started" means the process answers.
        TurnPacer::shared().post(this, [this] {
            MurmelaLog::info(QStringLiteral("Murmela %1 started").arg(QApplication::applicationVersion()));
            // The readings as they are now: the insertion's trust and the accessibility flag, and
            // whether the microphone opened.
            DictationRuntime *runtime = dictationRuntime();
            const bool ax = runtime && runtime->accessibilityTrusted();
            MurmelaLog::info(QStringLiteral("Bundle: %1, ax=%2, axFlag=%3, mic=%4")
                                 .arg(QApplication::applicationFilePath(), uitext::flag(ax),
                                     uitext::flag(PermissionsStore::isAccessibilityTrusted()),
                                     uitext::flag(MicrophonePermission::isAuthorized())));
        });
    });
    m_afterLaunch.add(QStringLiteral("ad hoc signing hints"), [] {
        // No code signing on Linux: never an ad hoc build.
    });
    m_afterLaunch.addAfterStores(QStringLiteral("welcome notification"), [this] { postWelcomeNotificationIfNeeded(); });
    m_afterLaunch.add(QStringLiteral("microphone request"), [] {
        // The microphone is granted by opening a device; the re-probe above does that.
    });
    m_afterLaunch.add(QStringLiteral("permission polling"), [this] {
        DictationRuntime *runtime = dictationRuntime();
        if (!(runtime && runtime->accessibilityTrusted()) || !shellHooks().microphoneAuthorized())
            startAccessibilityPolling();
    });
    m_afterLaunch.add(QStringLiteral("permission re-probe schedule"), [this] { schedulePermissionReprobe(); });
    m_afterLaunch.add(QStringLiteral("re-exec re-probe"), [this] {
        // Permissions here are no database that a restart must re-read: the switch is accepted only.
        if (m_arguments.contains(QLatin1String("--reexec-for-tcc")))
            MurmelaLog::info(QStringLiteral("Re-exec re-probe: nothing to re-read on this desktop"));
    });
    m_afterLaunch.addAfterStores(QStringLiteral("wake observer"), [this] { observeActivationAndWake(); });
    m_afterLaunch.addAfterStores(QStringLiteral("sign-in menu observer"), [this] { installAccountObservers(*this); });
}

std::optional<int> AppDelegate::applicationWillFinishLaunching(const QStringList &arguments)
{
    m_arguments = arguments;
    if (!m_beforeLaunch.run())
        return m_checkPermsStatus.value_or(m_handOverStatus);
    return std::nullopt;
}

std::optional<int> AppDelegate::applicationDidFinishLaunching()
{
    // The windows the launch opens show one after another once it is done, each after the
    // frames before it: drawn in one batch they would hold the first key press.
    m_windows.holdShows();
    const bool launched = m_afterLaunch.run();
    m_windows.releaseShows();
    if (!launched)
        return 1;
    m_launched = true;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    return std::nullopt;
}

bool AppDelegate::claimSingleInstance()
{
    const auto claim = m_services.activateExistingOrClaim
        ? m_services.activateExistingOrClaim
        : [](const QStringList &arguments) { return SingleInstance::activateExistingOrClaim(arguments); };
    // A second copy hands its request to the running one and ends here.
    if (!claim(m_arguments)) {
        if (!m_services.activateExistingOrClaim)
            m_handOverStatus = SingleInstance::exitStatus();
        return false;
    }
    // Folders and files that earlier versions made with the umask's modes become private.
    PrivateFiles::tightenApplicationFolders();
    if (m_services.loginItem)
        LaunchAtLogin::setService(m_services.loginItem);
    if (m_services.notificationCenter)
        MurmelaNotifier::setCenter(m_services.notificationCenter);
    // Settings changes a full disk keeps from their file are told, not only logged.
    SettingsWriteNotice::install(this);
    // Started here so the first reachability report is in before any feature asks.
    NetworkMonitor::shared();
    m_configStore.emplace();
    return true;
}

bool AppDelegate::runStartupMigration()
{
    installNotesStore();
    installCaptureRecovery(*this);
    installClipboardStore();
    installVoiceStore();
    m_stores = Stores::opening;
    QPointer<AppDelegate> self(this);
    StartupMigration::start(configStore(), [self](std::optional<StartupMigration::Failure> failure) {
        if (self)
            self->storesOpened(failure);
    });
    if (m_stores != Stores::opening)
        return m_stores == Stores::open;
    // A new version's backup copy is being made: the tray, the hotkey and the dictation come up
    // now, what needs a store once the stores have opened.
    m_afterLaunch.deferStoreSteps();
    releaseKeptCaptures() = keepCapturesUntilObserved(*this);
    return true;
}

void AppDelegate::storesOpened(std::optional<StartupMigration::Failure> failure)
{
    const bool late = m_stores == Stores::opening && m_launched;
    announceDatabaseRestore();
    // A repair made later, while the stores run, is told as the start's is.
    // Captures kept outside the database while it was repaired are stored once it takes writes.
    MurmelaResilienceGuard::setRepairListener([] {
        announceDatabaseRestore();
        NotesCaptureIngest(NotesDatabase::shared()).drainOutbox();
    });
    MurmelaResilienceGuard::setRepairStartListener([] { announceDatabaseRepairing(); });
    if (failure) {
        m_stores = Stores::failed;
        if (m_services.showStartupMigrationFailure)
            m_services.showStartupMigrationFailure(*failure);
        // The launch went on while the stores opened: it ends here as it would have before.
        if (late && m_services.exitApplication)
            m_services.exitApplication(1);
        else if (late)
            QCoreApplication::exit(1);
        return;
    }
    m_stores = Stores::open;
    installVoiceDestinations(shellHooks());
    installNotesWriter();
    installNotesWindowStore(*m_runtime, *this);
    installMindWindow(*this);
    installSelfWindow(*this);
    installMeetingsWindow(*this, m_services.makeMeetingsWorkspace, m_services.makeSystemAudioSources);
    installInsightsWindow(*this);
    installVoiceLibraryWindow(*this);
    installMindCapture(*this);
    installSelfDelivery(*this);
    installNoteCaptures(shellHooks());
    installNotesAssist(*this);
    installScratchpad(shellHooks(), *this);
    installReminderDelivery(*this, m_services.systemCalendar, m_services.makeLocationSource);
    installNotesCalendar(m_services.makeCalendarEventSource);
    if (!configStore().loadReport().isEmpty() && m_services.showStartupNotice)
        m_services.showStartupNotice(configStore().loadReport());
    recoverLeftoverRecordings();
    recoverInterruptedMeetings();
    startDailyBackups();
    if (late) {
        // Each kept step on a turn of its own: run in this event, they held the main thread for
        // as long as the whole start, and a key pressed meanwhile waited for all of them.
        m_windows.holdShows();
        QPointer<AppDelegate> self(this);
        m_afterLaunch.runDeferredInTurns(this, [self](bool) {
            if (!self)
                return;
            self->m_windows.releaseShows();
            if (const std::function<void()> release = std::exchange(releaseKeptCaptures(), {}))
                release();
        });
    }
}

bool AppDelegate::storesOpen() const
{
    return m_stores == Stores::open;
}

bool AppDelegate::laterOnceStoresOpen(std::function<void(AppDelegate &)> open)
{
    if (m_stores != Stores::opening)
        return false;
    // A window asked for while the stores open opens once they have (not when they failed).
    QPointer<AppDelegate> self(this);
    MurmelaSQLiteBackup::afterStartCopy([self, open = std::move(open)] {
        if (self && self->storesOpen())
            open(*self);
    });
    return true;
}

ConfigStore &AppDelegate::configStore()
{
    if (!m_configStore)
        m_configStore.emplace();
    return *m_configStore;
}

AuthStore &AppDelegate::authStore()
{
    return accountSession().authStore();
}

AppLinks &AppDelegate::links()
{
    if (!m_links)
        m_links = std::make_unique<AppLinks>(*this);
    return *m_links;
}

SignInShell &AppDelegate::signInShell()
{
    if (!m_signInShell)
        m_signInShell = std::make_unique<SignInShell>(configStore(), authStore());
    return *m_signInShell;
}

AccountSession &AppDelegate::accountSession()
{
    if (!m_accountSession) {
        m_accountSession = std::make_unique<AccountSession>(configStore());
        // Crash reports go out with the stored token from here on.
        TelemetryClient::installAsCrashTelemetry(m_accountSession->authStore());
    }
    return *m_accountSession;
}

DictationService &AppDelegate::coordinator()
{
    if (!m_coordinator) {
        installLocalEngine();
        if (m_services.makeCoordinator)
            m_coordinator = m_services.makeCoordinator(configStore(), authStore());
        if (!m_coordinator) {
            // A service that does nothing keeps every caller working where none is given.
            struct Idle final : DictationService
            {
                void start() override { }
                void stop() override { }
                void setOnDictationActiveChange(std::function<void(bool)>) override { }
                void startDictationFromHUD() override { }
                void restartHotkey() override { }
            };
            m_coordinator = std::make_unique<Idle>();
        }
    }
    return *m_coordinator;
}

void AppDelegate::startDailyBackups()
{
    // Hourly checks: a restore then loses at most a day and an hour. Off the main thread: the
    // snapshot reads the whole file.
    m_runtime->backupTimer.setInterval(kBackupCheckMs);
    const auto renew = [] { QThreadPool::globalInstance()->start([] { MurmelaSQLiteBackup::backupIfNeeded(); }); };
    connect(&m_runtime->backupTimer, &QTimer::timeout, this, renew);
    m_runtime->backupTimer.start();
    // The start renews only a new version's copy; a day-old one is renewed a minute after it.
    QTimer::singleShot(kFirstBackupCheckMs, this, renew);
}

void AppDelegate::recoverLeftoverRecordings()
{
    // Off the main thread: a long recording is read through to tell speech from silence.
    const QString own = RecordingOwnership::folderFor();
    // Earlier versions recorded straight into the temporary folder.
    const QString earlier = QDir::tempPath();
    const QString kept = Paths::failedRecordingsDir();
    QPointer<AppDelegate> self(this);
    QThreadPool::globalInstance()->start([self, own, earlier, kept] {
        LeftoverRecordings::Outcome outcome = LeftoverRecordings::recover(earlier, kept);
        if (!own.isEmpty()) {
            const LeftoverRecordings::Outcome owned = LeftoverRecordings::recover(own, kept);
            outcome.kept += owned.kept;
            outcome.removed += owned.removed;
        }
        if (outcome.kept == 0)
            return;
        QMetaObject::invokeMethod(qApp, [self, outcome] {
            if (!self)
                return;
            const AppLanguageStore &language = AppLanguageStore::shared();
            MurmelaNotifier::post(MurmelaNotificationCategory::DictationIssues,
                language.t(u"notify.leftoverRecordings.title"),
                AppLanguageStore::fillPlaceholders(
                    language.t(u"notify.leftoverRecordings.body"), {QString::number(outcome.kept), outcome.folder}));
        });
    });
}

void AppDelegate::installLocalEngine()
{
    if (m_localEngine || !m_services.makeSpeechBackend)
        return;
    m_localEngine = std::make_unique<LocalEngine>(m_services.makeSpeechBackend());
    LocalEngine::setShared(m_localEngine.get());
    m_modelManager = std::make_unique<ModelManager>(*m_localEngine);
    ModelManager::setShared(m_modelManager.get());
    MurmelaLog::info(ModelManager::installedModelSummary(*m_localEngine));
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // A start's copy under way is for a migration this process will not run: stopped before
    // anything below could wait for it.
    MurmelaSQLiteBackup::stopStartCopy();
    // The windows' views take their close step first; the flush then finds what is left.
    m_windows.hideAll();
    NavigationOrchestrator::shared().flushAllDraftsOnTerminate();
    // Mind's offline copy and outbox are written on a thread of their own: what was scheduled
    // reaches the disk before the process goes.
    MindStoreWriter::shared().flush();
    // Cancels a check of the database under way; the next start knows this run ended cleanly.
    if (m_launched)
        MurmelaResilienceGuard::endRun();
    m_runtime->syncTimer.stop();
    m_runtime->backupTimer.stop();
    m_runtime->permissionWatch = false;
    m_runtime->refreshDebounce.stop();
    if (m_runtime->notesHotkeys)
        m_runtime->notesHotkeys->stop();
    coordinator().stop();
    // The dictations' rows queued for the store are written while the application can still
    // tell a failed write.
    MurmelaSQLiteGate::drain();
    // The settings are written by threads of their own: what the steps above changed is on
    // disk, or told as not, while the application can still say so.
    configStore().flush();
    UserDefaults::shared().flush();
}

void AppDelegate::quit()
{
    QCoreApplication::quit();
}

void AppDelegate::tearDown()
{
    m_selfTests.reset();
    m_runtime->syncTimer.stop();
    m_runtime->backupTimer.stop();
    m_runtime->permissionWatch = false;
    m_runtime->refreshDebounce.stop();
    // They listen on the dictation service's keyboard.
    m_runtime->notesHotkeys.reset();
    m_runtime->wakeObserver.reset();
    delete m_runtime->scratchpadPanel.data();
    if (m_launched)
        MurmelaResilienceGuard::stopPeriodicMonitoring();
    if (m_coordinator)
        m_coordinator->stop();
    m_coordinator.reset();
    // Their writes end before the stores they write may go.
    waitForVoiceLibraryLaunchPasses();
    // The process-wide stores outlive the delegate: they let go of what dies with it.
    if (g_shared == this) {
        NavigationOrchestrator::shared().setHost(nullptr);
        NavigationOrchestrator::shared().setAlerts(nullptr);
    }
    if (m_systemAppearance || m_launched) {
        AppearanceStore::shared().setSystemAppearance(nullptr);
        AppearanceStore::shared().detach();
    }
    if (m_launched) {
        AppLanguageStore::shared().attach(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
    }
    if (m_localEngine) {
        ModelManager::setShared(nullptr);
        m_modelManager.reset();
        LocalEngine::setShared(nullptr);
        m_localEngine.reset();
    }
    m_links.reset();
    m_signInShell.reset();
    if (m_accountSession)
        MurmelaResilienceGuard::setCrashTelemetry(nullptr);
    m_accountSession.reset();
    // The device list is a QObject of this thread.
    if (m_services.installAudioPlatform)
        AudioPlatform::uninstall();
}

void AppDelegate::showPrimaryWindow()
{
    if (welcomeDone())
        showHome();
    else
        showOnboarding();
}

bool AppDelegate::mindWindowExists() const
{
    // Installed once the start-up migration has run.
    return m_windows.hasRootFactory(WindowSlot::Mind);
}

void AppDelegate::showHome()
{
    if (mindWindowExists())
        NavigationOrchestrator::shared().navigate(NavigationSection::Mind, std::nullopt);
    else
        presentMainWindow(true);
}

void AppDelegate::presentMainWindow(bool)
{
    // Opened while the stores open (the one way in without a tray, too), it waits for them: a
    // start they fail ends with its alert, not with the alert over an open window.
    if (laterOnceStoresOpen([](AppDelegate &app) { app.presentMainWindow(false); }))
        return;
    m_windows.open(WindowSlot::Main);
}

void AppDelegate::showHistory()
{
    if (laterOnceStoresOpen([](AppDelegate &app) { app.showHistory(); }))
        return;
    // Every opening shows a new screen over a new model of the process-wide stores.
    m_windows.setRootFactory(WindowSlot::History, [] { return new HistoryView; });
    m_windows.open(WindowSlot::History);
}

std::optional<WindowSlot> AppDelegate::slotForSection(NavigationSection section)
{
    switch (section) {
    case NavigationSection::Main:
        return WindowSlot::Main;
    case NavigationSection::Notes:
        return WindowSlot::Notes;
    case NavigationSection::Mind:
        return WindowSlot::Mind;
    case NavigationSection::Meetings:
        return WindowSlot::Meetings;
    case NavigationSection::Insights:
        return WindowSlot::Insights;
    case NavigationSection::Voice:
        return WindowSlot::VoiceLibrary;
    case NavigationSection::SelfSection:
        return WindowSlot::Self;
    default:
        return std::nullopt;
    }
}

bool AppDelegate::isSectionWindowVisible(NavigationSection section) const
{
    const auto slot = slotForSection(section);
    return slot && m_windows.isVisible(*slot);
}

void AppDelegate::raiseSectionWindow(NavigationSection section)
{
    if (const auto slot = slotForSection(section))
        m_windows.raise(*slot);
}

void AppDelegate::openSection(NavigationSection section)
{
    if (laterOnceStoresOpen([section](AppDelegate &app) { app.openSection(section); }))
        return;
    NavigationOrchestrator::shared().setActiveSection(section);
    switch (section) {
    case NavigationSection::Main:
        presentMainWindow(true);
        return;
    case NavigationSection::Dictionary:
    case NavigationSection::Snippets:
        // Their tabs live in the settings window; the sync pass runs on without being waited for.
        syncNow();
        showSettings(section == NavigationSection::Dictionary ? SettingsTab::Dictionary : SettingsTab::Snippets);
        return;
    case NavigationSection::Settings:
        showSettings();
        return;
    case NavigationSection::Clipboard:
        m_windows.open(WindowSlot::Clipboard);
        return;
    case NavigationSection::Compose:
        m_windows.open(WindowSlot::Compose);
        return;
    case NavigationSection::Graph:
        m_windows.open(WindowSlot::Graph);
        return;
    case NavigationSection::Hub:
        QDesktopServices::openUrl(
            HubHelpLinks::resolveHubOrigin(configStore().config().hubURL, configStore().config().apiBaseURL));
        return;
    default:
        if (const auto slot = slotForSection(section))
            m_windows.open(*slot);
        return;
    }
}

} // namespace murmela

#include "moc_AppDelegate.cpp"
