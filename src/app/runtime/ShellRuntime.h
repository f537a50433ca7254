#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "foundation/UnreachableBackoff.h"
#include "foundation/config/AppConfig.h"
#include "notes/records/NoteVoiceDestination.h"
#include "settings/SettingsActions.h"

class QWidget;

namespace murmela {

class KeyEventSource;
class NotesHotkeyMonitor;
class NotesStore;
class PermissionEvents;
class SyncServiceClient;
class SystemWakeObserver;

// What the shell's runtime reads and drives of the dictation service beyond starting and
// stopping it. The dictation service implements it next to DictationService; without it the
// shell counts accessibility as untrusted and no dictation as running.
class DictationRuntime
{
public:
    virtual ~DictationRuntime() = default;

    // Whether the desktop lets us read and type into other applications (AT-SPI).
    virtual bool accessibilityTrusted() = 0;
    // Whether the hotkey currently has a way to hear the keyboard.
    virtual bool hasEventTap() = 0;
    // Recording, processing, about to record, or the hotkey is held.
    virtual bool isDictationBusy() = 0;
    // What takes a voice note's text and answers, once and perhaps later, whether it is stored.
    using NoteCaptureResult = std::function<void(const std::optional<QString> &text, std::function<void(bool)> stored)>;
    // Files the next voice note into `folderID` and records it; the text goes to `onResult`, and
    // only once it answers stored does the recording's recovery copy go.
    virtual void startNoteCapture(const QString &folderID, NoteCaptureResult onResult) = 0;
    // A voice note is being recorded (not merely processed).
    virtual bool isRecordingNote() = 0;
    virtual void finishRecording() = 0;
    // The keyboard the dictation hotkey listens on; null when none.
    virtual KeyEventSource *keySource() = 0;
};

// Work of other parts of the application that the shell calls but does not own. Each hook is
// connected where its owner is made; an empty hook is skipped (never reported as done).
struct ShellHooks
{
    // The dictation service.
    std::function<void()> restartActionShortcuts;
    std::function<void()> pasteLastTranscript;
    std::function<void(const QString &workflowID)> applyWorkflow;
    // Copies the polish settings into the HUD's model (its polish popover).
    std::function<void(bool autoPolishEnabled, AutoCleanupLevel level)> showHudPolishState;
    // Windows and settings.
    std::function<void()> refreshVisibleSecondaryWindows;
    std::function<void()> openClipboardLibrary;
    std::function<void(std::optional<SettingsTab>)> showSettings;
    // The scratchpad's content, made afresh at every showing; none: a notice that notes are missing.
    std::function<QWidget *()> makeScratchpadContent;
    // Update check (not forced), Self menu glances, capture outboxes.
    std::function<void()> checkForAppUpdate;
    std::function<void()> refreshSelfBriefMenuGlance;
    // `atLaunch`: the launch's own drains, which leave what failed in this run for later ones.
    std::function<void(bool atLaunch)> drainCaptureOutboxes;
    // The clipboard history's poll: stopped in private mode, started again after it.
    std::function<void()> stopClipboardPoll;
    std::function<void()> restartClipboardPoll;
    // The Mind reading style's identifier, pushed with the preferences.
    std::function<QString()> mindReadingStyleID;
    // The notes store: a voice note's transcript with the folder its recording was started for, a
    // text to save (folder or none), a text to add to the last note, a note to open, the folder of
    // a voice slot and the slots, slot ascending. The voice note's handler answers through `stored`,
    // once the database has, whether the words are stored (a note or an outbox entry, read back).
    std::function<void(const QString &text, const QString &folderID, std::function<void(bool)> stored)>
        handleNoteCaptureResult;
    std::function<void(const QString &text, const std::optional<QString> &folderID)> handleSaveTextCapture;
    std::function<void(const QString &text)> handleAppendToLastNote;
    // A dictation whose leading phrase asked for a note (the words after it) or a reminder.
    std::function<void(const QString &body)> ingestVoiceIntentNote;
    std::function<void(const QString &spokenBody)> ingestVoiceIntentReminder;
    std::function<void(const std::optional<QString> &noteID)> openNotes;
    std::function<std::optional<QString>(int slot)> folderIDForVoiceSlot;
    std::function<QList<NoteVoiceDestination>()> voiceDestinations;
    // The microphone's readings (authorised; the system's own flag) and its re-probe;
    // MicrophonePermission's unless replaced.
    std::function<bool()> microphoneAuthorized;
    std::function<bool()> microphoneFlag;
    std::function<void(std::function<void(bool)>)> reprobeMicrophone;
};

// The delegate's runtime fields: debounce and sync timers, the permission watch, the readings of the last pass.
// Main thread.
struct ShellRuntimeState
{
    ShellRuntimeState();
    ~ShellRuntimeState();

    QTimer refreshDebounce;
    QTimer syncTimer;
    // Renews the database backup once it is a day old, for a copy that runs for days.
    QTimer backupTimer;
    // One sync pass at a time; a request during a pass runs one more pass after it.
    bool syncRunning = false;
    bool syncQueued = false;
    // On while a grant is missing: each of the events that may change one runs a pass.
    bool permissionWatch = false;
    std::unique_ptr<PermissionEvents> permissionEvents;
    bool permissionReprobeInFlight = false;
    // The first coming to the front is the launch's own window's.
    bool activatedBefore = false;
    QDateTime lastPermissionReprobeAt;
    QDateTime lastPermissionHotkeyRestartAt;
    QDateTime lastAPIHealthRefresh;
    // The automatic health refreshes while the service does not answer.
    UnreachableBackoff healthBackoff;
    bool lastAccessibilityTrusted = false;
    bool lastAccessibilityFlag = false;
    bool lastMicAuthorized = false;
    // Whether the re-probe, which opens a device, has read the microphone: before it a "no" says
    // only that nothing opened one yet, and a dictation that opens it first is no grant of the user's.
    bool micReadingTaken = false;
    std::optional<HotkeyBinding> lastHotkeyBinding;
    std::optional<HotkeyBinding> lastVoiceNoteHotkeyBinding;
    QString lastActionShortcutsSignature;

    // Capture entry points.
    bool noteCaptureFromMenuActive = false;
    int captureVoiceSlot = 1;
    QPointer<QWidget> scratchpadPanel;
    std::unique_ptr<NotesHotkeyMonitor> notesHotkeys;
    std::unique_ptr<SystemWakeObserver> wakeObserver;

    // Preference pushes go out one at a time; the newest waiting one replaces older ones.
    bool pushInFlight = false;
    std::optional<std::function<void()>> queuedPush;

    std::shared_ptr<SyncServiceClient> syncService;
    ShellHooks hooks;
    // The notes window's model, made once the start-up migration opened the notes database.
    std::unique_ptr<NotesStore> notesStore;
};

// Asks the dashboard to read its state again.
inline const QString kMainWindowRefreshNotification = QStringLiteral("murmela.mainWindow.refresh");

// The voice-note binding in force: the configured one, else Control+Option+N held.
HotkeyBinding voiceNoteCaptureBinding(const AppConfig &config);

} // namespace murmela
