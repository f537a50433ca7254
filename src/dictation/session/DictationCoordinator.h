#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSet>
#include <QTimer>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "dictation/hotkeys/TapShortcutMonitor.h"
#include "dictation/session/DictationSessionSteps.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/MurmelaNotificationCategory.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class AuthStore;
class ConfigStore;
class DictationActions;
class DictationTargetTracker;
class KeyEventSource;

// Owns one dictation from the hotkey's press to the end of its processing: the session flags and
// their phase in the hotkey health store, the session numbers that let late results of older
// sessions be dropped, the press queued while a transcription runs (recorded from the press) and
// the hotkey restart that waits for a quiet moment. The recording life cycle itself is the steps' work. Main thread.
class DictationCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationCoordinator)

public:
    // What the coordinator shows and runs; empty members take the stand-ins.
    struct Collaborators
    {
        std::unique_ptr<RecordingHUD> hud;
        std::unique_ptr<DictationSessionSteps> steps;
        // Where the dictation goes and what surrounds it; none: no context is captured.
        DictationTargetTracker *targets = nullptr;
        // Insertion outside a dictation (paste-last, clipboard entries, selection actions);
        // none: those actions only log that they cannot run.
        DictationActions *actions = nullptr;
    };

    // A voice workflow of the voice library: a prompt run over the selected text.
    struct VoiceWorkflow
    {
        QString id;
        QString name;
        QString prompt;
        bool useLifeContext = false;
        bool appendToLife = false;
    };

    struct DictationTarget
    {
        QString bundleId;
        qint64 windowNumber = 0;
        QDateTime capturedAt;
    };

    // Starts nothing. `keySource` (may be null: no capture) is the keyboard of both monitors.
    DictationCoordinator(ConfigStore &configStore, AuthStore &authStore, KeyEventSource *keySource,
        Collaborators collaborators, QObject *parent = nullptr);
    /// With the stand-ins and no context capture.
    DictationCoordinator(ConfigStore &configStore, AuthStore &authStore, KeyEventSource *keySource);
    ~DictationCoordinator() override;

    /// Reloads the configuration and starts hotkey capture and the action shortcuts.
    void start();
    /// Stops capture and discards a recording in progress; the session flags stay as they are.
    void stop();
    /// Restarts capture with a fresh configuration, or defers that while a session is active.
    void restartHotkey();
    /// How long the desktop's answers on unbound shortcuts settle before they are told.
    static constexpr int kUnboundNoticeSettleMs = 1500;
    void setUnboundNoticeSettleMs(int ms);
    /// The user asked for a repair: the key source makes anew what the desktop holds for it (a
    /// new portal session), then the hotkey restarts.
    void repairHotkey();
    /// Rebuilds the tap shortcuts from the configuration on disk.
    void restartActionShortcuts();
    /// The tap shortcuts besides the dictation hotkey, in the order they are tried.
    QList<TapShortcutMonitor::Registration> actionShortcutRegistrations();
    /// Inserts the last delivered transcript again where the user works.
    void pasteLastTranscript();
    /// Inserts a clipboard entry's text (trimmed) where the user works.
    void insertClipboardText(const QString &text, const std::optional<QString> &entryID = {});
    /// Runs the enabled voice workflow `id` over the selected text.
    void applyWorkflow(const QString &id);
    /// Runs the enabled custom transform `id` over the selected text.
    void applyTransformShortcut(const QString &id);
    /// The HUD orb: finishes a running recording, refuses while processing, else starts hands-free.
    void startDictationFromHUD();
    /// The onboarding test recording; `onBlocked` hears why it could not run.
    void startManualRecording(std::function<void(const QString &)> onBlocked = {});
    /// The cancel key and the HUD's cancel: discards a recording, force-ends processing.
    void cancelRecording();
    /// Closes the running recording and hands it to the steps for transcription.
    void finishRecording();

    // Steps of a session, also used by the recording steps.
    void beginRecording();
    void handleHotkeyRelease();
    void syncPhaseToHealth();
    void maybeStartQueuedHotkeyRecording();
    void applyPendingHotkeyRestartIfNeeded();
    void performHotkeyRestart();

    // Reports of the recording steps; a report of an older session is dropped.
    void recordingStarted(quint64 session, const QString &engineLabel = {});
    /// The start failed: the session ends with a notice (default title "notify.recordingFailed.title").
    void recordingStartFailed(quint64 session, const QString &message, const QString &title = {},
        MurmelaNotificationCategory category = MurmelaNotificationCategory::DictationIssues);
    /// Whether a press queued behind the last transcription was recorded (or still records); the
    /// session it begins adopts the oldest such recording instead of starting the recorder.
    bool isRecordingAhead() const { return !m_recordingsAhead.isEmpty(); }
    /// Ends the session's recording: the finished WAV (none with `deleteFile`, or without one),
    /// the oldest one recorded ahead if its key was let go before the session began.
    std::optional<QString> stopRecorder(bool deleteFile);
    // Why the recorder could not write the session's recording, when it could not; none while a
    // closed recording ahead is the session's.
    std::optional<QString> recorderWriteFailure() const;
    /// The running recording of `session` cannot go on: it is discarded with a notice.
    void recordingFailed(quint64 session, const QString &message, const QString &title,
        MurmelaNotificationCategory category = MurmelaNotificationCategory::DictationIssues);
    void processingEnded(quint64 session);
    /// The processing of `session` took too long: it is force-ended, its late result dropped.
    void processingTimedOut(quint64 session);

    /// The phase the flags give, first match: recording, transcribing, awaiting the microphone, idle.
    DictationPhase phase() const;

    /// A voice note's result handler: takes the text (none when there is none) and answers, once,
    /// through `stored` whether the text is stored, written and read back as a note or an outbox
    /// entry; the answer may come later, once the database has answered.
    using NoteCaptureStored = std::function<void(bool stored)>;
    using NoteCaptureHandler = std::function<void(const std::optional<QString> &, NoteCaptureStored stored)>;
    /// Starts a hands-free voice note whose text goes to `onResult` instead of a field; refused
    /// (with no text) while a recording or its processing runs.
    void startNoteCapture(NoteCaptureHandler onResult);
    /// The one end of every voice-note session, with its text or without; clears the note's
    /// recovery entry once the handler answered the text stored or the user discarded it, never
    /// before.
    void completeNoteCapture(const std::optional<QString> &text, const QString &reason);
    /// Tells a waiting test recording why it could not run, once.
    void callTestBlockedHandler(const QString &text);
    /// Warns that accessibility is missing: at most every 90 s, a notice at most every 300 s; the
    /// re-grant alert waits until no dictation is recording or being delivered.
    void warnAccessibilityIfNeeded();
    /// The cancel key (the configured one, else Escape) cancels while recording or processing.
    void installEscapeMonitor();
    void removeEscapeMonitor();
    bool escapeMonitorInstalled() const { return m_cancelKey.isActive(); }
    DictationTargetTracker *targets() const { return m_targets; }

    // Callbacks the application sets before start().
    std::function<void()> onPolishPreferencesChanged;
    std::function<void()> onOpenStyleSettings;
    std::function<void()> onOpenSettings;
    std::function<void()> onStartVoiceNote;
    std::function<void()> onOpenScratchpad;
    std::function<void()> onOpenNotes;
    std::function<void()> onOpenClipboardLibrary;
    std::function<void()> onOpenMind;
    std::function<void()> onOpenVoiceLibrary;
    std::function<void()> onOpenInsights;
    std::function<void()> onOpenMeetings;
    std::function<void()> onOpenSelf;
    std::function<void(bool)> onDictationActiveChange;
    /// After a signed-in user's dictation, neither a manual test nor a note capture, was
    /// delivered and its usage event booked.
    std::function<void()> onDictationBooked;
    /// The voice library's enabled workflows in stored order; unset: none.
    std::function<QList<VoiceWorkflow>()> enabledWorkflows;
    /// Saves a workflow's answer to Mind; unset: the answer is only inserted.
    std::function<void(const QString &text)> appendToMind;
    /// The onboarding demonstration's result handler (absent text: nothing recognised).
    std::function<void(const std::optional<QString> &)> testResultHandler;

    /// Whether the accessibility interface trusts the application (true until one is installed).
    void setAccessibilityTrustCheck(std::function<bool()> check);
    bool accessibilityTrusted() const { return m_accessibilityTrusted(); }
    /// Shows the alert that accessibility must be granted again (no nested event loop).
    std::function<void()> showAccessibilityRetoggleAlert;
    /// The voice note's result handler, while one is pending.
    NoteCaptureHandler noteCaptureHandler;
    std::optional<QString> noteCaptureRecoveryID;

    // Session state (main thread).
    bool isAwaitingRecordingStart = false;
    bool isRecording = false;
    bool isProcessing = false;
    bool hotkeyWantsRecording = false;
    bool isHandsFreeSession = false;
    bool pendingRecordingAfterModel = false;
    bool queuedHotkeyRecordingAfterProcessing = false;
    bool pendingHotkeyRestart = false;
    bool cancelled = false;
    bool transcribeHUDHandled = false;
    bool skipCloudForSession = false;
    bool usingLiveCloud = false; // decided when the recorder starts
    std::optional<DictationTarget> dictationTarget;
    std::optional<QString> dictationTargetBundleId;
    bool isManualTest = false;
    std::function<void(const QString &)> testBlockedHandler;
    // Set by the self-test runs, never cleared here: capture stays off across restarts.
    bool hotkeyCaptureSuspended = false;
    bool isNoteCapture = false;
    QString noteCaptureFolderID = QStringLiteral("01900000-0000-7000-8000-000000000001");
    std::optional<QDateTime> recordingStartedAt;
    quint64 dictationSessionID = 0;
    std::optional<quint64> pasteDeliveredSessionID;
    std::optional<quint64> pasteDeliveryInFlightSessionID;
    qint64 lastSTTMS = 0;
    QString lastSTTEngine = QStringLiteral("?");

    /// Whether a result of `session` may still act: it is current and nothing was delivered for it.
    bool isCurrentSession(quint64 session) const;

    ConfigStore &configStore() { return m_configStore; }
    AuthStore &authStore() { return m_authStore; }
    HotkeyMonitor &hotkey() { return m_hotkey; }
    TapShortcutMonitor &tapShortcuts() { return m_tapShortcuts; }
    AudioRecorder &recorder() { return m_recorder; }
    RecordingHUD &hud() { return *m_hud; }

    /// The binding capture uses: the configured one, else the legacy mode's.
    HotkeyBinding effectiveDictationBinding() const;
    /// The cancel binding: the configured one, else Escape.
    HotkeyBinding cancelBinding() const;
    /// The key of the declared shortcut `id` as the user presses it: what the desktop bound for it
    /// where it says (the user may have changed it there), else `binding`'s name.
    QString boundKeyName(const QString &id, const HotkeyBinding &binding) const;
    /// Back to the idle HUD at its anchor unless a session holds it; hidden when the HUD is off.
    void refreshRecordingHUDIdleMode();
    /// The settings' anchor picker and position reset.
    void applyHudAnchorPreset(HudAnchorPreset preset);
    void resetHudPosition();
    /// Stores the anchor preset; any preset but a custom place forgets the saved origins.
    static void storeHudAnchorPreset(ConfigStore &store, HudAnchorPreset preset);
    /// The HUD's language menu: `code` first, automatic detection off.
    void selectDictationLanguage(const QString &code);
    DictationActions *actions() const { return m_actions; }
    /// Hands the HUD the configuration's look, place and switches (the polish ones among them)
    /// and its controls' handlers, again after a change made elsewhere.
    void bindHUDPolishHandlers();

private:
    void noticeUnboundShortcuts();
    void onHotkeyPressed();
    void onHotkeyReleased();
    void reloadConfig();
    bool sessionActive() const;
    void resetPrepStateForNewSession();
    void schedulePendingPrepCancelIfNeeded();
    void onPendingPrepCancelTimeout();
    void cancelPendingRecordingStart();
    // A restart held back by the session, applied once the session has fully ended.
    void applyPendingHotkeyRestartSoon();
    void forceEndProcessing(bool userCancelled);
    void discardRecording(const QString &reason);
    void showPendingAccessibilityAlert();
    void startRecordingAhead();
    void closeRecordingAhead();
    void dropRecordingsAhead();
    bool recordsAhead() const { return !m_recordingsAhead.isEmpty() && !m_recordingsAhead.constLast().closedWav; }
    void endProcessing();
    void syncHudPositionFromConfig(const AppConfig &config);
    void logDiagnostic(const QString &event, const QString &detail);

    ConfigStore &m_configStore;
    AuthStore &m_authStore;
    QPointer<KeyEventSource> m_keySource;
    HotkeyMonitor m_hotkey;
    TapShortcutMonitor m_tapShortcuts;
    AudioRecorder m_recorder;
    std::unique_ptr<RecordingHUD> m_hud;
    std::unique_ptr<DictationSessionSteps> m_steps;
    DictationTargetTracker *m_targets = nullptr;
    DictationActions *m_actions = nullptr;
    // The cancel key, listened to while a recording or its processing runs.
    TapShortcutMonitor m_cancelKey;
    std::optional<QDateTime> m_lastAccessibilityWarnAt;
    std::optional<QDateTime> m_lastAccessibilityNotifyAt;
    // The re-grant alert asked for during a dictation, to open once it has been delivered.
    bool m_accessibilityAlertPending = false;
    // Every press while the last dictation is still being transcribed records at once; their
    // sessions begin one after the other once the one before has been delivered, so deliveries
    // keep their order. Only the newest may still be recording.
    struct RecordingAhead
    {
        QDateTime startedAt;
        std::optional<QString> closedWav; // the key was let go before the session began
        qint64 heldMs = 0; // how long it was held, or recorded audio if that is longer
    };
    QList<RecordingAhead> m_recordingsAhead;
    // The pending-prep cancel: a release during the preparation abandons it unless pressed again.
    QTimer m_prepCancelTimer;
    QTimer m_unboundNotice;
    // The unbound shortcuts told in a notice already.
    QSet<QString> m_toldUnbound;
    bool m_toldUnavailable = false;
    // Capture is being torn down or rebuilt: edges it produces meanwhile belong to no session.
    bool m_captureChanging = false;
    std::function<bool()> m_accessibilityTrusted;
};

} // namespace murmela
