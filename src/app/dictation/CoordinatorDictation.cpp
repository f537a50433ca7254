/*
 * Assembles a working dictation session from the desktop's parts and forwards the application's
 * calls to it. The constructor builds the chain from the trackers and the insertion service up to
 * the coordinator, joining them with closures that hold raw pointers to members. It also registers
 * checks and outputs with process-wide stores, which the destructor takes back where they depend
 * on this object. start() begins target tracking, then the coordinator, then the guard that
 * watches it. Most other methods pass straight through to the coordinator, whose public flags and
 * callbacks hold the session's state.
 */
#include "app/dictation/CoordinatorDictation.h"

#include <QGuiApplication>

#include "app/runtime/AccessibilityAlert.h"

#include "base/MurmelaLog.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationActions.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/DictationRuntimeGuard.h"
#include "dictation/session/EngineTranscription.h"
#include "dictation/session/RecordingSessionSteps.h"
#include "dictation/session/SelfTestPaste.h"
#include "foundation/config/ConfigStore.h"
#include "platform/KeyEventSource.h"

namespace murmela {

// The platform's accessibility, workspace and pasteboard are dereferenced here and must be set;
// the keyboard is handed on as a plain pointer and may be null. A missing key source is only
// logged, and the session is still built. The parameters are moved from at the start, so the body
// has to read the members instead.
CoordinatorDictation::CoordinatorDictation(ConfigStore &configStore, AuthStore &authStore,
    std::unique_ptr<KeyEventSource> keySource, InsertionPlatform insertion, std::shared_ptr<SpeechSynthesizer> speech,
    std::shared_ptr<SoundPlayer> sounds, std::unique_ptr<RecordingHUD> hud)
    : m_keySource(std::move(keySource))
    , m_platform(std::move(insertion))
{
    AudioFeedback::shared().setOutputs(std::move(speech), std::move(sounds));
    if (!m_keySource)
        MurmelaLog::error(QStringLiteral("Hotkey: no keyboard source for this session"));

    ClipboardMonitor &clipboard = ClipboardMonitor::shared();
    // A change of the clipboard takes the flag of an own write with it.
    m_platform.pasteboard->observeChanges([&clipboard] { clipboard.takeChange(); });
    // Built in the order of need: the insertion service takes the paste targets, the target
    // tracker takes all three objects before it, and the delivery takes the insertion service and
    // the target tracker.
    m_pasteTargets = std::make_unique<PasteTargetTracker>(*m_platform.workspace, QGuiApplication::applicationName());
    m_collector = std::make_unique<ContextCollector>(*m_platform.accessibility, *m_platform.workspace);
    m_insertion = std::make_unique<TextInsertionService>(
        *m_platform.accessibility, *m_pasteTargets, *m_platform.pasteboard, clipboard, m_platform.keyboard.get());
    m_targets = std::make_unique<DictationTargetTracker>(*m_collector, *m_pasteTargets, *m_insertion);
    m_cloud = std::make_shared<CloudEngineClient>();
    m_delivery = std::make_unique<DictationDelivery>(*m_insertion, *m_targets, m_cloud);
    TextInsertionService *insertionService = m_insertion.get();
    // The store is shared by the whole process while the service belongs to this object, so the
    // destructor has to clear this check.
    PermissionsStore::setAccessibilityTrustedCheck([insertionService] { return insertionService->isTrusted(); });
    // The health screen reads the grants the dashboard and the permission check read, not its defaults.
    HotkeyHealthStore::shared().setPermissionProbes(
        [] { return PermissionsStore::isAccessibilityTrusted(); }, [] { return MicrophonePermission::isAuthorized(); });
    // The result of the request is dropped: the caller learns only that an answer came, and the
    // grant itself is read through the probes set above.
    HotkeyHealthStore::shared().setMicrophoneAsk([](std::function<void()> answered) {
        MicrophonePermission::ensureAccess([answered = std::move(answered)](bool) { answered(); });
    });

    RecordingSessionSteps::Options options;
    // Plain pointers, because these closures end up inside the coordinator, which the destructor
    // ends before the objects they point to.
    DictationTargetTracker *targets = m_targets.get();
    DictationDelivery *delivery = m_delivery.get();
    options.contextForTranscription = [targets](DictationCoordinator &, const AppConfig &config) {
        return targets->contextForTranscription(config);
    };
    options.bringTargetForward = [targets, insertionService](DictationCoordinator &) {
        // The refresh comes before the reads, so that the application id and the window number
        // describe the target as it is at delivery. With no target, nothing is activated.
        targets->refreshPasteTargetBeforeDelivery();
        if (const auto target = targets->effectivePasteTargetBundleId())
            insertionService->activateTarget(target, targets->targetWindowNumber());
    };
    options.deliver
        = [delivery](DictationCoordinator &coordinator, RecordingToTranscribe recording, TranscriptionOutcome outcome) {
              return delivery->insertResult(coordinator, std::move(recording), std::move(outcome));
          };

    options.startPartDecoding = &EngineTranscription::startPartDecoding;

    m_actions = std::make_unique<DictationActions>(*m_delivery, *m_insertion, *m_targets, m_cloud);

    DictationCoordinator::Collaborators collaborators;
    collaborators.hud = std::move(hud);
    // The options are moved away here, so each closure has to be set before this point.
    collaborators.steps
        = std::make_unique<RecordingSessionSteps>(std::make_unique<EngineTranscription>(m_cloud), std::move(options));
    collaborators.targets = m_targets.get();
    collaborators.actions = m_actions.get();
    m_coordinator
        = std::make_unique<DictationCoordinator>(configStore, authStore, m_keySource.get(), std::move(collaborators));
    // The same service answers here and in PermissionsStore, so the session and the permission
    // screens judge trust alike.
    m_coordinator->setAccessibilityTrustCheck([insertionService] { return insertionService->isTrusted(); });
    m_coordinator->showAccessibilityRetoggleAlert = [] { showAccessibilityRetoggleAlert(); };
}

CoordinatorDictation::~CoordinatorDictation()
{
    // The coordinator first: what it still runs uses everything below.
    m_runtimeGuard.reset();
    // Goes after the guard, which start() gave a plain pointer to this coordinator.
    m_coordinator.reset();
    // These process-wide hooks would otherwise outlast this object, and the trust check would call
    // an insertion service that no longer exists. The health store's permission probes can stay,
    // since they capture nothing and call static functions.
    PermissionsStore::setAccessibilityTrustedCheck({});
    HotkeyHealthStore::shared().setMicrophoneAsk({});
    AudioFeedback::shared().setOutputs(nullptr, nullptr);
}

void CoordinatorDictation::start()
{
    // Where text goes when a window of ours has the focus: the application used before it.
    m_pasteTargets->install();
    m_coordinator->start();
    // Made on the first start and reused by later ones, which hand it the coordinator again.
    if (!m_runtimeGuard)
        m_runtimeGuard = std::make_unique<DictationRuntimeGuard>();
    m_runtimeGuard->start(m_coordinator.get());
}

void CoordinatorDictation::stop()
{
    m_coordinator->stop();
}

void CoordinatorDictation::setOnDictationActiveChange(std::function<void(bool active)> callback)
{
    // Holds one callback: a new one replaces the last.
    m_coordinator->onDictationActiveChange = std::move(callback);
}

void CoordinatorDictation::startDictationFromHUD()
{
    m_coordinator->startDictationFromHUD();
}

void CoordinatorDictation::restartHotkey()
{
    m_coordinator->restartHotkey();
}

void CoordinatorDictation::repairHotkey()
{
    m_coordinator->repairHotkey();
}

DictationCoordinator *CoordinatorDictation::sessionOf(DictationService &service)
{
    auto *dictation = dynamic_cast<CoordinatorDictation *>(&service);
    return dictation ? dictation->m_coordinator.get() : nullptr;
}

void CoordinatorDictation::restartActionShortcuts()
{
    m_coordinator->restartActionShortcuts();
}

void CoordinatorDictation::pasteLastTranscript()
{
    m_coordinator->pasteLastTranscript();
}

void CoordinatorDictation::applyWorkflow(const QString &id)
{
    m_coordinator->applyWorkflow(id);
}

void CoordinatorDictation::insertClipboardText(const QString &text, const std::optional<QString> &entryID)
{
    m_coordinator->insertClipboardText(text, entryID);
}

std::optional<DictationContextPayload> CoordinatorDictation::readContext(
    const AppConfig &config, const QStringList &dictionary)
{
    return m_collector->buildPayload(config, dictionary);
}

std::optional<QString> CoordinatorDictation::focusedSelection()
{
    // Reads the field at the moment of the call. An empty selection becomes no value, so a caller
    // that gets a value has text to work with.
    const QString selected = m_collector->readTextboxContext().selectionSnapshot.text;
    if (selected.isEmpty())
        return std::nullopt;
    return selected;
}

void CoordinatorDictation::setOnOpenClipboardLibrary(std::function<void()> open)
{
    m_coordinator->onOpenClipboardLibrary = std::move(open);
}

void CoordinatorDictation::suspendHotkeyCapture()
{
    // The suspended flag is set before the listener stops, and the pending wish to record is
    // cleared because isDictationBusy() counts it: left true, it would keep the session busy with
    // no key listened for.
    m_coordinator->hotkeyCaptureSuspended = true;
    m_coordinator->hotkeyWantsRecording = false;
    m_coordinator->hotkey().stop();
}

bool CoordinatorDictation::isRecording() const
{
    return m_coordinator->isRecording;
}

void CoordinatorDictation::cancelRecording()
{
    m_coordinator->cancelRecording();
}

// The text and the target are taken by value so that they live in the coroutine's frame across
// suspensions. This object must outlive the task, which works on its members.
QCoro::Task<void> CoordinatorDictation::deliverSelfTestPaste(
    QString text, std::optional<QString> forcedTarget, bool replaceSelection)
{
    SelfTestPaste paste(
        *m_coordinator, *m_delivery, *m_targets, *m_insertion, *m_collector, m_pasteTargets->ownAppId());
    auto pendingRun = paste.run(text, forcedTarget, replaceSelection);
    // Awaited here rather than returned, which keeps `paste` and the arguments alive until the run
    // has ended.
    co_await std::move(pendingRun);
}

bool CoordinatorDictation::accessibilityTrusted()
{
    return m_coordinator->accessibilityTrusted();
}

bool CoordinatorDictation::hasEventTap()
{
    return m_coordinator->hotkey().hasEventTap();
}

bool CoordinatorDictation::isDictationBusy()
{
    const DictationCoordinator &c = *m_coordinator;
    // Covers the gaps around a recording too. With the key just pressed and nothing recorded yet,
    // isRecording is false but isHeld() is true, so the answer is busy; after the recording,
    // isProcessing keeps it so.
    return c.isRecording || c.isProcessing || c.isAwaitingRecordingStart || c.hotkeyWantsRecording
        || m_coordinator->hotkey().isHeld();
}

void CoordinatorDictation::startNoteCapture(const QString &folderID, NoteCaptureResult onResult)
{
    // Set before the start, because the call below takes only the callback and not the folder.
    m_coordinator->noteCaptureFolderID = folderID;
    m_coordinator->startNoteCapture(std::move(onResult));
}

bool CoordinatorDictation::isRecordingNote()
{
    // Both flags are needed: an ordinary dictation fails the first, and a note whose recording has
    // ended fails the second. The dashboard's stop button asks this before finishRecording(),
    // which itself does not tell the two kinds apart.
    return m_coordinator->isNoteCapture && m_coordinator->isRecording;
}

void CoordinatorDictation::finishRecording()
{
    m_coordinator->finishRecording();
}

} // namespace murmela
