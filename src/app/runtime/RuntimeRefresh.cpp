// Activation and the debounced re-apply pass: permissions and bindings are read again and what
// depends on them (hotkey capture, shortcuts, notes hotkeys, menus, service health) follows.
#include <utility>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "app/runtime/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/capture/NotesHotkeyMonitor.h"
#include "app/runtime/PermissionEvents.h"
#include "app/runtime/ShellRuntime.h"
#include "app/menus/StatusMenuBuilder.h"
#include "app/sync/SyncServiceClient.h"
#include "app/runtime/SystemWakeObserver.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "notes/store/NotesStore.h"

namespace murmela {

namespace {

constexpr int kRefreshDebounceMs = 250;
constexpr qint64 kHealthRefreshAfterSeconds = 45;
const QString kAccessibilityAlertDismissedKey = QStringLiteral("murmela.accessibilityAlertDismissed");

QCoro::Task<void> healthRefresh(QPointer<AppDelegate> self)
{
    if (self) {
        auto pendingRefreshAPIHealth = self->refreshAPIHealth();
        co_await std::move(pendingRefreshAPIHealth);
    }
}

} // namespace

ShellRuntimeState::ShellRuntimeState()
{
    refreshDebounce.setSingleShot(true);
    refreshDebounce.setInterval(kRefreshDebounceMs);
    hooks.microphoneAuthorized = [] { return MicrophonePermission::isAuthorized(); };
    hooks.microphoneFlag
        = [] { return MicrophonePermission::systemStatus() == MicrophonePermission::SystemStatus::granted; };
    hooks.reprobeMicrophone = [](std::function<void(bool)> completion) {
        // A re-probe forgets the working answer until the device has answered again, and a
        // dictation that starts meanwhile would be refused. On this desktop a microphone that
        // worked stays allowed, so only an open question is asked again.
        if (MicrophonePermission::isAuthorized()) {
            completion(true);
            return;
        }
        // A fresh install has never opened the input: the first re-probe asks once, so that the
        // microphone does not read as unavailable until the first dictation.
        if (MicrophonePermission::askOnceIfNeverGranted(completion))
            return;
        MicrophonePermission::reprobe(std::move(completion));
    };
}

ShellRuntimeState::~ShellRuntimeState() = default;

HotkeyBinding voiceNoteCaptureBinding(const AppConfig &config)
{
    return config.voiceNoteHotkey.value_or(AppConfig::defaultVoiceNoteHotkey());
}

void AppDelegate::installRuntime()
{
    m_runtime = std::make_unique<ShellRuntimeState>();
    QPointer<AppDelegate> self(this);
    connect(&m_runtime->refreshDebounce, &QTimer::timeout, this, [self] {
        if (!self)
            return;
        // This path re-probes without the in-flight guard of the activation's re-probe.
        self->m_runtime->hooks.reprobeMicrophone([self](bool) {
            if (self)
                self->runReapplyPass();
        });
    });
    connect(&m_runtime->syncTimer, &QTimer::timeout, this, [this] { syncNow(); });
    m_runtime->permissionEvents = std::make_unique<PermissionEvents>(QDBusConnection::sessionBus());
    connect(m_runtime->permissionEvents.get(), &PermissionEvents::mayHaveChanged, this,
        &AppDelegate::permissionsMayHaveChanged);
}

DictationRuntime *AppDelegate::dictationRuntime()
{
    return dynamic_cast<DictationRuntime *>(&coordinator());
}

void AppDelegate::applicationDidBecomeActive()
{
    m_statusItem.ensureVisible();
    reprobePermissionsAndRestartHotkey();
    refreshRuntime();
    if (m_runtime->hooks.checkForAppUpdate)
        m_runtime->hooks.checkForAppUpdate();
    const bool atLaunch = !std::exchange(m_runtime->activatedBefore, true);
    if (m_runtime->hooks.drainCaptureOutboxes) {
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(0, this, [self, atLaunch] {
            if (self && self->m_runtime->hooks.drainCaptureOutboxes)
                self->m_runtime->hooks.drainCaptureOutboxes(atLaunch);
        });
    }
}

void AppDelegate::reprobePermissionsAndRestartHotkey()
{
    if (m_runtime->permissionReprobeInFlight)
        return;
    m_runtime->permissionReprobeInFlight = true;
    QPointer<AppDelegate> self(this);
    m_runtime->hooks.reprobeMicrophone([self](bool) {
        if (!self)
            return;
        self->m_runtime->permissionReprobeInFlight = false;
        self->applyPermissionReprobeResults();
    });
}

void AppDelegate::refreshRuntime()
{
    // Each request replaces the pending one: a burst costs one pass, after its last request.
    m_runtime->refreshDebounce.start();
}

bool AppDelegate::isRefreshPending() const
{
    return m_runtime->refreshDebounce.isActive();
}

void AppDelegate::runReapplyPass()
{
    ShellRuntimeState &state = *m_runtime;
    DictationRuntime *runtime = dictationRuntime();
    const bool nowAX = runtime && runtime->accessibilityTrusted();
    const bool nowMic = state.hooks.microphoneAuthorized();
    const bool wasAX = state.lastAccessibilityTrusted;
    const bool wasMic = state.lastMicAuthorized;
    const bool trustChanged = nowAX != wasAX;
    const AppConfig &config = configStore().config();
    const HotkeyBinding hotkey = effectiveDictationHotkey(config);
    const AppLanguageStore &language = AppLanguageStore::shared();

    if (nowAX && !wasAX)
        MurmelaNotifier::post(MurmelaNotificationCategory::Tips, language.t(u"notify.axEnabled.title"),
            DesktopShortcutOffer::shared().tipText(hotkey.displayName(), language.t(u"notify.axEnabled.body")));
    if (nowMic && !wasMic && state.micReadingTaken)
        MurmelaNotifier::post(MurmelaNotificationCategory::Tips, language.t(u"notify.micEnabled.title"),
            language.t(u"notify.micEnabled.body"));

    if (trustChanged || !state.lastHotkeyBinding || *state.lastHotkeyBinding != hotkey) {
        coordinator().restartHotkey();
        state.lastHotkeyBinding = hotkey;
    }
    const QString signature = StatusMenuSignature::actionShortcutsSignature(config);
    if (signature != state.lastActionShortcutsSignature) {
        if (state.hooks.restartActionShortcuts)
            state.hooks.restartActionShortcuts();
        state.lastActionShortcutsSignature = signature;
    }
    const HotkeyBinding voiceNote = voiceNoteCaptureBinding(config);
    if (trustChanged || !state.lastVoiceNoteHotkeyBinding || *state.lastVoiceNoteHotkeyBinding != voiceNote)
        restartNotesHotkeys(voiceNote);
    if (nowAX) {
        UserDefaults::shared().remove(kAccessibilityAlertDismissedKey);
        // An alert asking for it, left behind other windows, has done its work.
        closeAccessibilityAlert();
    }

    state.lastAccessibilityTrusted = nowAX;
    state.lastMicAuthorized = nowMic;
    PermissionsStore::recordCurrentState();

    if (nowMic != wasMic || trustChanged) {
        bumpStatusMenuIfNeeded(false);
        NotificationCenter::shared().post(kMainWindowRefreshNotification);
        QTimer::singleShot(0, this, [] { HotkeyHealthStore::shared().refreshPermissions(); });
    }
    if (nowAX && state.hooks.microphoneAuthorized())
        state.permissionWatch = false;
    else
        startAccessibilityPolling();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool healthStale
        = !state.lastAPIHealthRefresh.isValid() || state.lastAPIHealthRefresh.secsTo(now) > kHealthRefreshAfterSeconds;
    // A service that did not answer is asked again less and less often, until it answers.
    if ((trustChanged || healthStale) && state.healthBackoff.isDue(now)) {
        QPointer<AppDelegate> self(this);
        detach(healthRefresh(self), QStringLiteral("Service health refresh"));
    }
}

void AppDelegate::restartNotesHotkeys(const HotkeyBinding &binding)
{
    if (m_runtime->notesHotkeys) {
        m_runtime->notesHotkeys->stop();
        m_runtime->notesHotkeys->start(binding, bool(m_runtime->hooks.handleNoteCaptureResult));
    }
    m_runtime->lastVoiceNoteHotkeyBinding = binding;
}

void AppDelegate::observeActivationAndWake()
{
    QPointer<AppDelegate> self(this);
    m_runtime->wakeObserver = std::make_unique<SystemWakeObserver>(m_services.loginManagerBusAddress);
    connect(m_runtime->wakeObserver.get(), &SystemWakeObserver::woke, this, [self] {
        if (!self)
            return;
        MurmelaLog::info(QStringLiteral("[systemWakeHotkeyRestart]"));
        self->coordinator().restartHotkey();
        // The notes keys listen on the same keyboard, which may not have survived the sleep.
        self->restartNotesHotkeys(voiceNoteCaptureBinding(self->configStore().config()));
    });
    // The application coming to the front re-checks what may have changed meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (self && state == Qt::ApplicationActive)
            self->applicationDidBecomeActive();
    });
}

} // namespace murmela
