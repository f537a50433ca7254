/*
 * Presents one dictation session to the application through separate interfaces: the service used
 * by menus and windows, the runtime used by the shell, and a private one for self tests. The
 * object owns the session's parts, and callers get borrowed pointers or references that are valid
 * only while it lives. Construction wires the parts together, and start() sets them going. Code
 * that holds only the service interface reaches the coordinator itself through sessionOf().
 */
#pragma once

#include <functional>
#include <memory>

#include "app/dictation/DictationService.h"
#include "app/selftests/SelfTests.h"
#include "app/runtime/ShellRuntime.h"
#include "platform/linux/InsertionPlatform.h"

namespace murmela {

class AuthStore;
class ClipboardMonitor;
class CloudEngineClient;
class DictationActions;
class ConfigStore;
class ContextCollector;
class DictationCoordinator;
class DictationDelivery;
class DictationRuntimeGuard;
class DictationTargetTracker;
class KeyEventSource;
class PasteTargetTracker;
class RecordingHUD;
class SoundPlayer;
class SpeechSynthesizer;
class TextInsertionService;

// The dictation coordinator as the application's dictation service, with everything a dictation
// needs from the desktop: the key source it listens on, the focused field and the insertion
// into other applications, the engines and the delivery. Installs the feedback outputs for as
// long as it lives.
class CoordinatorDictation final : public DictationService, public DictationRuntime, private SelfTestDictation
{
public:
    // Takes over the key source and the platform. The key source may be null, and so may the HUD,
    // which is the default.
    CoordinatorDictation(ConfigStore &configStore, AuthStore &authStore, std::unique_ptr<KeyEventSource> keySource,
        InsertionPlatform insertion, std::shared_ptr<SpeechSynthesizer> speech, std::shared_ptr<SoundPlayer> sounds,
        std::unique_ptr<RecordingHUD> hud = nullptr);
    ~CoordinatorDictation() override;

    void start() override;
    void stop() override;
    void setOnDictationActiveChange(std::function<void(bool active)> callback) override;
    void startDictationFromHUD() override;
    void restartHotkey() override;
    void repairHotkey() override;
    void restartActionShortcuts() override;
    void pasteLastTranscript() override;
    void applyWorkflow(const QString &id) override;
    void insertClipboardText(const QString &text, const std::optional<QString> &entryID) override;
    void setOnOpenClipboardLibrary(std::function<void()> open) override;
    std::optional<QString> focusedSelection() override;
    // Borrowed: the platform held here keeps the pasteboard alive, so callers should not keep the
    // pointer beyond this object.
    Pasteboard *pasteboard() override { return m_platform.pasteboard.get(); }
    std::optional<DictationContextPayload> readContext(const AppConfig &config, const QStringList &dictionary) override;
    // The way in for self tests from outside: the base is private, so only code of this class can
    // make this conversion.
    SelfTestDictation *selfTestDictation() override { return this; }

    // DictationRuntime
    bool accessibilityTrusted() override;
    bool hasEventTap() override;
    bool isDictationBusy() override;
    void startNoteCapture(const QString &folderID, NoteCaptureResult onResult) override;
    bool isRecordingNote() override;
    void finishRecording() override;
    // Null when the session was built without a keyboard source.
    KeyEventSource *keySource() override { return m_keySource.get(); }

    DictationCoordinator &coordinator() { return *m_coordinator; }
    DictationDelivery &delivery() { return *m_delivery; }
    /// The session coordinator behind `service`; null for another dictation service (tests).
    static DictationCoordinator *sessionOf(DictationService &service);

private:
    // SelfTestDictation
    void suspendHotkeyCapture() override;
    bool isRecording() const override;
    void cancelRecording() override;
    QCoro::Task<void> deliverSelfTestPaste(
        QString text, std::optional<QString> forcedTarget, bool replaceSelection) override;

    // Members are destroyed in reverse order, so an object declared here outlives those below that
    // point to it. The key source and the platform come first because the trackers, the insertion
    // service and the coordinator use them. Keep a new member below whatever it refers to.
    std::unique_ptr<KeyEventSource> m_keySource;
    InsertionPlatform m_platform;
    std::unique_ptr<ClipboardMonitor> m_clipboardMonitor;
    std::unique_ptr<PasteTargetTracker> m_pasteTargets;
    std::unique_ptr<ContextCollector> m_collector;
    std::unique_ptr<TextInsertionService> m_insertion;
    std::unique_ptr<DictationTargetTracker> m_targets;
    std::unique_ptr<DictationDelivery> m_delivery;
    // Shared because the delivery, the actions and the engine transcription are all given the same
    // client.
    std::shared_ptr<CloudEngineClient> m_cloud;
    std::unique_ptr<DictationActions> m_actions;
    // Declared after the targets and actions it receives as plain pointers; the destructor also
    // resets it explicitly, before the members go.
    std::unique_ptr<DictationCoordinator> m_coordinator;
    // Empty until the first start().
    std::unique_ptr<DictationRuntimeGuard> m_runtimeGuard;
};

} // namespace murmela
