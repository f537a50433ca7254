#include "dictation/session/DictationCoordinator.h"

#include <algorithm>
#include <utility>

#include <QFile>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/InputLostNotice.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/hotkeys/DeclaredShortcuts.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationDiagnostics.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/LoggingRecordingHUD.h"
#include "dictation/session/NotesCaptureRecovery.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/config/ConfigMigration.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::flag;
using uitext::t;

namespace {

constexpr int kPendingPrepCancelMs = 150;
constexpr qint64 kAccessibilityWarnIntervalSecs = 90;
constexpr qint64 kAccessibilityNotifyIntervalSecs = 300;

} // namespace

DictationCoordinator::DictationCoordinator(ConfigStore &configStore, AuthStore &authStore, KeyEventSource *keySource,
    Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_configStore(configStore)
    , m_authStore(authStore)
    , m_keySource(keySource)
    , m_hotkey(keySource, true)
    , m_tapShortcuts(keySource)
    , m_hud(collaborators.hud ? std::move(collaborators.hud) : std::make_unique<LoggingRecordingHUD>())
    , m_steps(collaborators.steps ? std::move(collaborators.steps) : std::make_unique<UnavailableSessionSteps>())
    , m_targets(collaborators.targets)
    , m_actions(collaborators.actions)
    , m_cancelKey(keySource)
    , m_accessibilityTrusted([] { return true; })
{
    m_prepCancelTimer.setSingleShot(true);
    m_prepCancelTimer.setInterval(kPendingPrepCancelMs);
    connect(&m_prepCancelTimer, &QTimer::timeout, this, &DictationCoordinator::onPendingPrepCancelTimeout);
    connect(&m_hotkey, &HotkeyMonitor::pressed, this, &DictationCoordinator::onHotkeyPressed);
    connect(&m_hotkey, &HotkeyMonitor::released, this, &DictationCoordinator::onHotkeyReleased);
    connect(&m_hotkey, &HotkeyMonitor::accessibilityRequired, this, &DictationCoordinator::warnAccessibilityIfNeeded);
    // The desktop answers for the shortcuts one session after another at a start: what it left
    // unbound is told once, when its answers have settled, and a key already told is not again.
    m_unboundNotice.setSingleShot(true);
    m_unboundNotice.setInterval(kUnboundNoticeSettleMs);
    connect(&m_hotkey, &HotkeyMonitor::shortcutsUnbound, this, [this] { m_unboundNotice.start(); });
    connect(&m_unboundNotice, &QTimer::timeout, this, &DictationCoordinator::noticeUnboundShortcuts);
    // The microphone went away: the recording ends there (nothing else is recorded in its
    // place), what was said before it goes on to be transcribed, and the user is told where.
    connect(&m_recorder, &AudioRecorder::inputLost, this, [this](qint64 atMs) {
        if (!isRecording)
            return;
        InputLostNotice::post(atMs);
        finishRecording();
    });
    // The disk refused the recording: what was written goes on to be transcribed, and
    // finishRecording tells the user where it ends.
    m_recorder.setKeepsWrittenAudioOnFailure(true);
    connect(&m_recorder, &AudioRecorder::recordingFailed, this, [this] {
        if (isRecording)
            finishRecording();
    });
    // With the offer of a desktop shortcut of its own, where the desktop can make one (GNOME).
    // Once a run: the desktop's answer does not change while it runs, whatever restarts the hotkey.
    connect(&m_hotkey, &HotkeyMonitor::shortcutsUnavailable, this, [this] {
        if (std::exchange(m_toldUnavailable, true))
            return;
        MurmelaNotifier::post(
            MurmelaNotificationCategory::DictationIssues, DesktopShortcutOffer::shared().unavailableNotice());
    });
    // The desktop's shortcut service went and could not be started again: nothing else tells the
    // user that the key does nothing now.
    connect(&m_hotkey, &HotkeyMonitor::desktopServiceNotStarted, this, [this] {
        const QString key = DesktopShortcutOffer::shared().dictationKey(effectiveDictationBinding().displayName()).key;
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.shortcutServiceNotStarted.title"),
            AppLanguageStore::fillPlaceholders(t(u"notify.shortcutServiceNotStarted.body"), {key}));
    });
}

DictationCoordinator::DictationCoordinator(ConfigStore &configStore, AuthStore &authStore, KeyEventSource *keySource)
    : DictationCoordinator(configStore, authStore, keySource, Collaborators())
{
}

void DictationCoordinator::setUnboundNoticeSettleMs(int ms)
{
    m_unboundNotice.setInterval(ms);
}

void DictationCoordinator::noticeUnboundShortcuts()
{
    QStringList untold;
    for (const QString &description : HotkeyHealthStore::shared().unapprovedShortcuts())
        if (!m_toldUnbound.contains(description))
            untold.append(description);
    if (untold.isEmpty())
        return;
    m_toldUnbound.unite(QSet<QString>(untold.cbegin(), untold.cend()));
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.shortcutsUnbound.title"),
        AppLanguageStore::fillPlaceholders(
            t(untold.size() == 1 ? u"notify.shortcutsUnbound.bodyOne" : u"notify.shortcutsUnbound.body"),
            {untold.join(QStringLiteral(", "))}));
}

DictationCoordinator::~DictationCoordinator() = default;

void DictationCoordinator::setAccessibilityTrustCheck(std::function<bool()> check)
{
    m_accessibilityTrusted = check ? std::move(check) : [] { return true; };
}

HotkeyBinding DictationCoordinator::effectiveDictationBinding() const
{
    const AppConfig &config = m_configStore.config();
    return config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey));
}

HotkeyBinding DictationCoordinator::cancelBinding() const
{
    return m_configStore.config().cancelHotkey.value_or(AppConfig::defaultCancelHotkey());
}

QString DictationCoordinator::boundKeyName(const QString &id, const HotkeyBinding &binding) const
{
    const QString bound = m_keySource ? m_keySource->desktopTrigger(id) : QString();
    return bound.isEmpty() ? binding.displayName() : bound;
}

void DictationCoordinator::installEscapeMonitor()
{
    removeEscapeMonitor();
    if (m_hud) {
        // No key cancels where the desktop leaves the cancel key unbound, nor during a hold where it
        // ends the hold at any other key: the HUD then names its own Cancel.
        const DeclaredShortcut cancel = declaredShortcutFor(QStringLiteral("cancel"), cancelBinding());
        const bool held = isRecording && !isHandsFreeSession;
        const bool keyCancels = !m_keySource
            || (!m_keySource->leavesToOtherApplications(cancel) && !(held && m_keySource->endsHoldAtOtherKeys()));
        m_hud->setCancelKeyName(keyCancels ? boundKeyName(cancel.id, cancelBinding()) : QString());
    }
    QPointer<DictationCoordinator> self(this);
    m_cancelKey.start({{QStringLiteral("cancel"), cancelBinding(), [self] {
                            if (self)
                                self->cancelRecording();
                        }}});
}

void DictationCoordinator::removeEscapeMonitor()
{
    if (m_cancelKey.isActive() || !m_cancelKey.registrations().isEmpty())
        m_cancelKey.stop();
}

void DictationCoordinator::startNoteCapture(NoteCaptureHandler onResult)
{
    if (isRecording || isProcessing) {
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.busy.title"), t(u"notify.busy.body"));
        if (onResult)
            onResult(std::nullopt, [](bool) {});
        return;
    }
    noteCaptureHandler = std::move(onResult);
    isNoteCapture = true;
    isHandsFreeSession = true;
    isManualTest = false;
    testBlockedHandler = nullptr;
    notify(MurmelaNotificationCategory::Tips, t(u"hud.hover.voiceNote"), t(u"hud.hover.idleHint"));
    MurmelaLog::info(QStringLiteral("Voice note capture started — tap mic to finish; hold ")
        + effectiveDictationBinding().displayName() + QStringLiteral(" for paste dictation"));
    beginRecording();
}

void DictationCoordinator::completeNoteCapture(const std::optional<QString> &text, const QString &reason)
{
    const std::optional<QString> recoveryID = std::exchange(noteCaptureRecoveryID, std::nullopt);
    const bool capturing = noteCaptureHandler || isNoteCapture;
    const auto handler = std::exchange(noteCaptureHandler, nullptr);
    isNoteCapture = false;
    const qsizetype length = text ? text->size() : 0;
    const bool withText = text && !text->trimmed().isEmpty();
    auto answered = std::make_shared<bool>(false);
    // The handler may answer after this returns; what follows needs nothing of the coordinator.
    auto settle = [recoveryID, reason, capturing, length, withText, answered](bool stored) {
        if (std::exchange(*answered, true))
            return;
        if (capturing) {
            const QString outcome = !withText ? QStringLiteral(": no text")
                : stored                      ? QStringLiteral(": saved %1 chars").arg(length)
                                              : QStringLiteral(": %1 chars not stored").arg(length);
            MurmelaLog::info(QStringLiteral("Note capture ") + reason + outcome);
        }
        // The recovery copy goes only once the words are stored or the user threw them away: a
        // failed transcription or a refused save leaves it for the next launch's recovery.
        const bool settled
            = reason == QLatin1String("user cancelled") || (reason == QLatin1String("transcribed") && stored);
        if (recoveryID && settled) {
            if (NotesCaptureRecovery *recovery = NotesCaptureRecovery::shared())
                recovery->clear(*recoveryID);
        }
    };
    if (handler)
        handler(text, std::move(settle));
    else
        settle(false);
}

void DictationCoordinator::reloadConfig()
{
    m_configStore.reload();
}

void DictationCoordinator::start()
{
    reloadConfig();
    m_hotkey.start(effectiveDictationBinding());
    restartActionShortcuts();
    bindHUDPolishHandlers();
    MurmelaLog::info(QStringLiteral("Hotkey started: ") + effectiveDictationBinding().displayName()
        + QStringLiteral(", ax=") + flag(m_accessibilityTrusted()) + QStringLiteral(", mic=")
        + flag(MicrophonePermission::isAuthorized()));
}

void DictationCoordinator::stop()
{
    m_prepCancelTimer.stop();
    m_tapShortcuts.stop();
    if (m_keySource)
        m_keySource->declareShortcuts(this, {});
    // A held hotkey is let go by stop(): that release ends no recording.
    m_captureChanging = true;
    m_hotkey.stop();
    m_captureChanging = false;
    removeEscapeMonitor();
    // The session's recording and every one recorded ahead.
    while (isRecordingAhead())
        stopRecorder(true);
    stopRecorder(true);
    m_hud->hideCompletely();
}

bool DictationCoordinator::sessionActive() const
{
    return isRecording || isProcessing || isAwaitingRecordingStart || hotkeyWantsRecording || m_hotkey.isHeld();
}

void DictationCoordinator::restartHotkey()
{
    if (sessionActive()) {
        pendingHotkeyRestart = true;
        MurmelaLog::info(QStringLiteral("Hotkey restart deferred — dictation active"));
        return;
    }
    pendingHotkeyRestart = false;
    performHotkeyRestart();
}

void DictationCoordinator::repairHotkey()
{
    if (m_keySource && !sessionActive())
        m_keySource->renew();
    restartHotkey();
}

void DictationCoordinator::performHotkeyRestart()
{
    pendingHotkeyRestart = false;
    reloadConfig();
    // Edges the teardown and the new capture produce meanwhile belong to no session; once capture
    // is back, presses and releases work again (a restart must never leave the hotkey dead).
    m_captureChanging = true;
    m_hotkey.stop();
    if (hotkeyCaptureSuspended) {
        m_captureChanging = false;
        return;
    }
    const HotkeyBinding binding = effectiveDictationBinding();
    m_hotkey.start(binding);
    m_captureChanging = false;
    restartActionShortcuts();
    syncPhaseToHealth();
    MurmelaLog::info(QStringLiteral("Hotkey restarted: ") + binding.displayName() + QStringLiteral(", ax=")
        + flag(m_accessibilityTrusted()) + QStringLiteral(", axFlag=") + flag(m_accessibilityTrusted())
        + QStringLiteral(", eventTap=") + flag(m_hotkey.isCaptureActive()) + QStringLiteral(", mic=")
        + flag(MicrophonePermission::isAuthorized()));
}

void DictationCoordinator::applyPendingHotkeyRestartIfNeeded()
{
    if (pendingHotkeyRestart && !sessionActive())
        performHotkeyRestart();
}

void DictationCoordinator::applyPendingHotkeyRestartSoon()
{
    // Queued: a session may end inside the key monitor's own handler, which a restart replaces.
    if (pendingHotkeyRestart)
        QTimer::singleShot(0, this, &DictationCoordinator::applyPendingHotkeyRestartIfNeeded);
}

void DictationCoordinator::onHotkeyPressed()
{
    if (m_captureChanging || hotkeyCaptureSuspended)
        return;
    hotkeyWantsRecording = true;
    beginRecording();
}

void DictationCoordinator::onHotkeyReleased()
{
    if (m_captureChanging || hotkeyCaptureSuspended)
        return;
    handleHotkeyRelease();
}

void DictationCoordinator::warnAccessibilityIfNeeded()
{
    const bool trusted = m_accessibilityTrusted();
    if (trusted && !PermissionsStore::needsEventTapRetoggle())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_lastAccessibilityWarnAt && m_lastAccessibilityWarnAt->secsTo(now) < kAccessibilityWarnIntervalSecs)
        return;
    m_lastAccessibilityWarnAt = now;
    if (PermissionsStore::needsAccessibilityRetoggle() || PermissionsStore::needsEventTapRetoggle()) {
        if (showAccessibilityRetoggleAlert) {
            // The alert takes the keyboard focus: it waits until no dictation needs its target.
            m_accessibilityAlertPending = true;
            QTimer::singleShot(0, this, &DictationCoordinator::showPendingAccessibilityAlert);
        }
        return;
    }
    if (trusted)
        return;
    if (m_lastAccessibilityNotifyAt && m_lastAccessibilityNotifyAt->secsTo(now) < kAccessibilityNotifyIntervalSecs)
        return;
    m_lastAccessibilityNotifyAt = now;
    notify(MurmelaNotificationCategory::Critical, t(u"notify.axRequired.title"), t(u"notify.axRequired.body"));
}

void DictationCoordinator::showPendingAccessibilityAlert()
{
    if (!m_accessibilityAlertPending || phase() != DictationPhase::Idle || queuedHotkeyRecordingAfterProcessing)
        return;
    m_accessibilityAlertPending = false;
    if (showAccessibilityRetoggleAlert)
        showAccessibilityRetoggleAlert();
}

DictationPhase DictationCoordinator::phase() const
{
    if (isRecording)
        return DictationPhase::Recording;
    if (isProcessing)
        return DictationPhase::Transcribing;
    if (isAwaitingRecordingStart)
        return DictationPhase::AwaitingMic;
    return DictationPhase::Idle;
}

void DictationCoordinator::syncPhaseToHealth()
{
    // The store follows on the loop's next turn, as its observers expect.
    const DictationPhase current = phase();
    QTimer::singleShot(0, this, [current] { HotkeyHealthStore::shared().setDictationPhase(current); });
    if (current == DictationPhase::Idle && m_accessibilityAlertPending)
        QTimer::singleShot(0, this, &DictationCoordinator::showPendingAccessibilityAlert);
    if (onDictationActiveChange)
        onDictationActiveChange(isRecording || isAwaitingRecordingStart);
}

bool DictationCoordinator::isCurrentSession(quint64 session) const
{
    return session == dictationSessionID && pasteDeliveredSessionID != session;
}

void DictationCoordinator::resetPrepStateForNewSession()
{
    m_prepCancelTimer.stop();
    isAwaitingRecordingStart = false;
    pendingRecordingAfterModel = false;
}

void DictationCoordinator::beginRecording()
{
    MurmelaLog::info(QStringLiteral("beginRecording (recording=") + flag(isRecording) + QStringLiteral(", processing=")
        + flag(isProcessing) + QStringLiteral(", awaiting=") + flag(isAwaitingRecordingStart) + QStringLiteral(")"));
    if (isRecording) {
        // A press during a hold recording changes nothing; one during a hands-free recording ends it.
        if (isHandsFreeSession)
            finishRecording();
        return;
    }
    pasteDeliveredSessionID.reset();
    if (isProcessing) {
        queuedHotkeyRecordingAfterProcessing = true;
        MurmelaLog::info(QStringLiteral("beginRecording: queued — transcribe still in flight"));
        if (hotkeyWantsRecording && !recordsAhead())
            startRecordingAhead();
        if (m_configStore.config().showRecordingHUD)
            m_hud->showTranscribingAnchor();
        return;
    }
    ++dictationSessionID;
    if (hotkeyWantsRecording)
        isHandsFreeSession = false;
    const bool reachable = APIHealth::shared().isReachable();
    if (m_configStore.config().engineMode != EngineMode::Local && reachable)
        skipCloudForSession = false;
    resetPrepStateForNewSession();
    syncPhaseToHealth();
    if (!m_accessibilityTrusted()) {
        MurmelaLog::info(
            QStringLiteral("Accessibility not granted — recording anyway; paste may fall back to clipboard"));
        warnAccessibilityIfNeeded();
    }
    pendingRecordingAfterModel = !isManualTest && !isNoteCapture;
    isAwaitingRecordingStart = true;
    syncPhaseToHealth();
    // Only the window manager is asked before the recorder starts; the focused field, whose read
    // may wait seconds on a crowded window, is read once the recorder runs.
    if (m_targets) {
        m_targets->captureDictationTargetFromFrontmost();
        dictationTargetBundleId = m_targets->dictationTargetBundleId;
    }
    if (!APIHealth::shared().isReachable())
        skipCloudForSession = true;
    m_steps->prepareRecording(*this, dictationSessionID);
}

void DictationCoordinator::recordingStarted(quint64 session, const QString &engineLabel)
{
    if (session != dictationSessionID || !isAwaitingRecordingStart) {
        MurmelaLog::info(QStringLiteral("Recording start of an abandoned session %1 dropped").arg(session));
        return;
    }
    m_prepCancelTimer.stop();
    isAwaitingRecordingStart = false;
    pendingRecordingAfterModel = false;
    cancelled = false;
    isRecording = true;
    recordingStartedAt = QDateTime::currentDateTimeUtc();
    if (!m_recordingsAhead.isEmpty()) {
        // The hold counts from the press, not from the session's late start.
        const RecordingAhead &adopted = m_recordingsAhead.constFirst();
        recordingStartedAt = adopted.closedWav ? recordingStartedAt->addMSecs(-adopted.heldMs) : adopted.startedAt;
    }
    syncPhaseToHealth();
    logDiagnostic(QStringLiteral("recording_started"), engineLabel);
    const QString kind = isManualTest ? QStringLiteral("test")
        : isNoteCapture               ? QStringLiteral("note")
        : isHandsFreeSession          ? QStringLiteral("hands_free")
                                      : QStringLiteral("hotkey");
    const std::optional<QString> target = m_targets ? m_targets->effectivePasteTargetBundleId() : std::nullopt;
    MurmelaLog::info(QStringLiteral("Recording started (") + kind + QStringLiteral(", engine=") + engineLabel
        + QStringLiteral(", app=") + target.value_or(QStringLiteral("?")) + QStringLiteral(")"));
    // A recording ahead gave its sound at its press.
    if (m_recordingsAhead.isEmpty())
        AudioFeedback::shared().playSound(QStringLiteral("Pop"));
    installEscapeMonitor();
    if (m_configStore.config().showRecordingHUD)
        m_hud->attachRecorder(&m_recorder);
    if (m_targets) {
        m_targets->captureDictationContext(
            m_configStore.config(), LocalDatabase::dictionaryWordsIfOpen(), isNoteCapture);
        dictationTargetBundleId = m_targets->dictationTargetBundleId;
    }
}

void DictationCoordinator::recordingStartFailed(
    quint64 session, const QString &message, const QString &title, MurmelaNotificationCategory category)
{
    if (session != dictationSessionID || !isAwaitingRecordingStart)
        return;
    resetPrepStateForNewSession();
    syncPhaseToHealth();
    refreshRecordingHUDIdleMode();
    notify(category, title.isEmpty() ? t(u"notify.recordingFailed.title") : title, message);
    completeNoteCapture(std::nullopt,
        category == MurmelaNotificationCategory::Critical ? QStringLiteral("mic denied")
                                                          : QStringLiteral("recording start failed"));
    callTestBlockedHandler(message);
    applyPendingHotkeyRestartSoon();
}

void DictationCoordinator::handleHotkeyRelease()
{
    const bool heldForHandsFree = hotkeyWantsRecording && isHandsFreeSession;
    hotkeyWantsRecording = false;
    // The hands-free chord was made while the key held this recording: it lasts past the release.
    if (heldForHandsFree && (isRecording || isAwaitingRecordingStart))
        return;
    if (isRecording) {
        finishRecording();
        return;
    }
    if (recordsAhead()) {
        closeRecordingAhead();
        return;
    }
    if (isAwaitingRecordingStart || pendingRecordingAfterModel) {
        m_hud->detachRecorder();
        if (!isRecording && !isProcessing)
            refreshRecordingHUDIdleMode();
        schedulePendingPrepCancelIfNeeded();
        return;
    }
    if (isProcessing)
        return;
    refreshRecordingHUDIdleMode();
    // A session ended while the key was still held (a cancel) ends for good with the release.
    applyPendingHotkeyRestartSoon();
}

void DictationCoordinator::schedulePendingPrepCancelIfNeeded()
{
    m_prepCancelTimer.start();
}

void DictationCoordinator::onPendingPrepCancelTimeout()
{
    if (!isRecording && !hotkeyWantsRecording && !m_hotkey.isHeld()
        && (isAwaitingRecordingStart || pendingRecordingAfterModel))
        cancelPendingRecordingStart();
}

void DictationCoordinator::cancelPendingRecordingStart()
{
    const quint64 abandoned = dictationSessionID;
    ++dictationSessionID;
    resetPrepStateForNewSession();
    syncPhaseToHealth();
    m_hud->detachRecorder();
    refreshRecordingHUDIdleMode();
    MurmelaLog::info(QStringLiteral("Cancelled pending recording (hotkey released during prep)"));
    m_steps->abandon(abandoned);
    applyPendingHotkeyRestartSoon();
}

void DictationCoordinator::finishRecording()
{
    if (!isRecording)
        return;
    const quint64 session = dictationSessionID;
    isRecording = false;
    isProcessing = true;
    transcribeHUDHandled = false;
    removeEscapeMonitor();
    m_hud->detachRecorder();
    // The steps still see whether the session was hands-free: it exempts from the minimum hold.
    const bool processes = m_steps->finishRecording(*this, session);
    isHandsFreeSession = false;
    if (!processes) {
        // Nothing to transcribe (too short, or no recording path): straight back to idle.
        if (isProcessing && session == dictationSessionID)
            endProcessing();
        return;
    }
    if (!isProcessing)
        return;
    syncPhaseToHealth();
    // The cancel key now ends the processing.
    installEscapeMonitor();
    AudioFeedback::shared().playSound(QStringLiteral("Tink"));
    if (m_configStore.config().showRecordingHUD)
        m_hud->showTranscribingAnchor();
}

void DictationCoordinator::processingEnded(quint64 session)
{
    // After a forced end the session has moved on and its clean-up is done.
    if (session != dictationSessionID || !isProcessing)
        return;
    endProcessing();
}

void DictationCoordinator::processingTimedOut(quint64 session)
{
    if (session != dictationSessionID || !isProcessing)
        return;
    MurmelaLog::error(QStringLiteral("Dictation processing watchdog fired — resetting session"));
    logDiagnostic(QStringLiteral("transcribe_timeout"), QString::number(session));
    // Presses queued behind the stuck processing are dropped with it.
    queuedHotkeyRecordingAfterProcessing = false;
    dropRecordingsAhead();
    skipCloudForSession = true;
    forceEndProcessing(false);
}

void DictationCoordinator::endProcessing()
{
    isProcessing = false;
    removeEscapeMonitor();
    syncPhaseToHealth();
    refreshRecordingHUDIdleMode();
    applyPendingHotkeyRestartIfNeeded();
    maybeStartQueuedHotkeyRecording();
}

void DictationCoordinator::forceEndProcessing(bool userCancelled)
{
    const quint64 ended = dictationSessionID;
    // Whatever the ended session still delivers counts as delivered and is dropped.
    pasteDeliveredSessionID = ended;
    ++dictationSessionID;
    m_steps->abandon(ended);
    if (userCancelled) {
        MurmelaLog::info(QStringLiteral("Processing force-ended by the user"));
        completeNoteCapture(std::nullopt, QStringLiteral("user cancelled"));
    }
    endProcessing();
}

void DictationCoordinator::cancelRecording()
{
    if (!isRecording) {
        if (isProcessing)
            forceEndProcessing(true);
        return;
    }
    discardRecording(QStringLiteral("user cancelled"));
    MurmelaLog::info(QStringLiteral("Recording cancelled by the user"));
}

void DictationCoordinator::recordingFailed(
    quint64 session, const QString &message, const QString &title, MurmelaNotificationCategory category)
{
    if (session != dictationSessionID || !isRecording)
        return;
    discardRecording(category == MurmelaNotificationCategory::Critical ? QStringLiteral("mic denied")
                                                                       : QStringLiteral("recording failed"));
    notify(category, title, message);
    callTestBlockedHandler(message);
}

void DictationCoordinator::discardRecording(const QString &reason)
{
    const quint64 discarded = dictationSessionID;
    pasteDeliveredSessionID = discarded;
    ++dictationSessionID;
    cancelled = true;
    isRecording = false;
    isHandsFreeSession = false;
    syncPhaseToHealth();
    removeEscapeMonitor();
    m_steps->abandon(discarded);
    if (m_targets)
        m_targets->commandSelection.clear();
    completeNoteCapture(std::nullopt, reason);
    stopRecorder(true);
    m_hud->detachRecorder();
    refreshRecordingHUDIdleMode();
    applyPendingHotkeyRestartSoon();
}

void DictationCoordinator::maybeStartQueuedHotkeyRecording()
{
    if (!queuedHotkeyRecordingAfterProcessing) {
        dropRecordingsAhead();
        return;
    }
    queuedHotkeyRecordingAfterProcessing = false;
    const bool letGo = !m_recordingsAhead.isEmpty() && m_recordingsAhead.constFirst().closedWav;
    // A queued press whose hotkey was let go meanwhile is forgotten, unless it was recorded.
    if ((letGo || hotkeyWantsRecording || m_hotkey.isHeld()) && !isProcessing && !isRecording) {
        MurmelaLog::info(QStringLiteral("Starting queued hotkey recording after transcribe"));
        const bool held = hotkeyWantsRecording;
        hotkeyWantsRecording = !letGo;
        beginRecording();
        if (letGo && isRecording) {
            // Later recordings ahead wait for this one's delivery; the newest key may still be down.
            const bool later = m_recordingsAhead.size() > 1;
            queuedHotkeyRecordingAfterProcessing = later;
            hotkeyWantsRecording = held && later && recordsAhead();
            finishRecording();
        }
    }
    if (!isRecording && !isProcessing)
        dropRecordingsAhead();
}

void DictationCoordinator::startRecordingAhead()
{
    try {
        m_recorder.start(m_configStore.config().microphoneDeviceID);
    } catch (const Error &error) {
        // The queued session starts the recorder itself, with its retries and notices.
        MurmelaLog::info(QStringLiteral("Recording ahead of the queued dictation failed: ") + error.message());
        return;
    }
    m_recordingsAhead.append(RecordingAhead {QDateTime::currentDateTimeUtc(), std::nullopt, 0});
    MurmelaLog::info(QStringLiteral("Recording ahead of the queued dictation"));
    AudioFeedback::shared().playSound(QStringLiteral("Pop"));
}

void DictationCoordinator::closeRecordingAhead()
{
    // Audio after the release is not the user's dictation: the file closes now.
    RecordingAhead &ahead = m_recordingsAhead.last();
    const qint64 audioMs = m_recorder.pcmByteCount() / 32;
    const qint64 heldMs = ahead.startedAt.msecsTo(QDateTime::currentDateTimeUtc());
    ahead.heldMs = std::max(heldMs, audioMs);
    const std::optional<QString> wav = m_recorder.stop(false);
    if (!wav) {
        m_recordingsAhead.removeLast();
        return;
    }
    ahead.closedWav = wav;
    MurmelaLog::info(QStringLiteral("Recording ahead closed; transcribed after the one before"));
}

void DictationCoordinator::dropRecordingsAhead()
{
    if (isRecording)
        return;
    while (!m_recordingsAhead.isEmpty())
        stopRecorder(true);
}

std::optional<QString> DictationCoordinator::stopRecorder(bool deleteFile)
{
    // A closed recording ahead is the session's; the recorder may meanwhile record a later press.
    if (!m_recordingsAhead.isEmpty() && m_recordingsAhead.constFirst().closedWav) {
        std::optional<QString> wav = m_recordingsAhead.takeFirst().closedWav;
        if (deleteFile) {
            QFile::remove(*wav);
            wav.reset();
        }
        return wav;
    }
    if (!m_recordingsAhead.isEmpty())
        m_recordingsAhead.removeFirst();
    return m_recorder.stop(deleteFile);
}

std::optional<QString> DictationCoordinator::recorderWriteFailure() const
{
    if (!m_recordingsAhead.isEmpty() && m_recordingsAhead.constFirst().closedWav)
        return std::nullopt;
    return m_recorder.writeFailure();
}

void DictationCoordinator::startDictationFromHUD()
{
    if (isRecording) {
        MurmelaLog::info(QStringLiteral("HUD equalizer tapped — finishing active recording"));
        finishRecording();
        return;
    }
    if (isProcessing) {
        MurmelaLog::info(QStringLiteral("HUD click ignored — waiting for current transcription and paste"));
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.busy.title"), t(u"notify.busy.body"));
        return;
    }
    MurmelaLog::info(QStringLiteral("HUD orb tapped — starting hands-free dictation"));
    logDiagnostic(QStringLiteral("recording_started"), QStringLiteral("hud_tap"));
    isHandsFreeSession = true;
    beginRecording();
}

void DictationCoordinator::startManualRecording(std::function<void(const QString &)> onBlocked)
{
    isManualTest = bool(onBlocked);
    testBlockedHandler = std::move(onBlocked);
    if (isManualTest && !m_authStore.isLoggedIn() && m_configStore.config().engineMode == EngineMode::Cloud) {
        const QString body = t(u"main.testSignInRequired");
        notify(MurmelaNotificationCategory::Critical, t(u"menu.signIn"), body);
        callTestBlockedHandler(body);
        return;
    }
    beginRecording();
}

void DictationCoordinator::callTestBlockedHandler(const QString &text)
{
    if (!testBlockedHandler)
        return;
    // Cleared before the call, so that a handler starting another test keeps its own.
    const std::function<void(const QString &)> handler = std::move(testBlockedHandler);
    testBlockedHandler = nullptr;
    isManualTest = false;
    handler(text);
}

void DictationCoordinator::logDiagnostic(const QString &event, const QString &detail)
{
    if (const std::optional<DictationDiagnosticEvent> known = fromRaw<DictationDiagnosticEvent>(event))
        DictationDiagnostics::log(*known, detail);
}

} // namespace murmela

#include "moc_DictationCoordinator.cpp"
