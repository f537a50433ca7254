/*
 * Test doubles note what the code under test asks of them, and two environment structs wire
 * doubles into place. The recorders append to public lists, so a test acts first and then compares
 * names, texts or session numbers in order. Control runs the other way in places: a test can
 * invoke a stored handler, or have the fake steps report a start to the coordinator that called
 * them. SessionTestEnvironment swaps process-wide shared objects for as long as it lives, whereas
 * DeliveryDesktop keeps its whole object graph in its own members.
 */
#pragma once

#include <QList>
#include <QStringList>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationActions.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationSessionSteps.h"
#include "dictation/session/RecordingHUD.h"
#include "platform/FeedbackOutput.h"
#include "platform/Pasteboard.h"
#include "foundation/MurmelaNotifier.h"
#include "platform/UserNotificationCenter.h"
#include "support/FakeDesktop.h"
#include "support/TempHome.h"

namespace murmela::test {

// A HUD that notes the name of each call.
class FakeRecordingHUD final : public RecordingHUD
{
public:
    // Not a complete log: setCancelKeyName, setLanguageMenu, setOnDictationLanguageSelect,
    // setHudEnabled and bindPolishHandlers leave no entry here, so check those through the values
    // they store.
    QStringList calls;
    QStringList partials;
    QStringList errors; // the texts of showError, in order
    QList<HudAnchorPreset> presets;
    // Empty until the code under test registers a handler; calling it before then throws
    // std::bad_function_call.
    std::function<void(const QString &)> languageSelect;
    DictationLanguagePreferences menuLanguages;
    // Starts at a marker rather than empty, so a test can tell "never set" from "set to an empty
    // name".
    QString cancelKeyName = QStringLiteral("unset");
    void setCancelKeyName(const QString &name) override { cancelKeyName = name; }
    void setLanguageMenu(const QString &, const DictationLanguagePreferences &prefs) override { menuLanguages = prefs; }
    void setOnDictationLanguageSelect(std::function<void(const QString &)> handler) override
    {
        languageSelect = std::move(handler);
    }

    void show(const QString &, const QString &, bool, const std::optional<QString> &, bool) override
    {
        calls << QStringLiteral("show");
    }
    void showHandsFree() override { calls << QStringLiteral("showHandsFree"); }
    void setStatus(const QString &) override { calls << QStringLiteral("setStatus"); }
    void setEngineLabel(const QString &) override { calls << QStringLiteral("setEngineLabel"); }
    void setPartialPreview(const QString &text) override
    {
        calls << QStringLiteral("setPartialPreview");
        partials << text;
    }
    void showError(const QString &text, double) override
    {
        calls << QStringLiteral("showError");
        errors << text;
    }
    void attachRecorder(AudioRecorder *) override { calls << QStringLiteral("attachRecorder"); }
    void detachRecorder() override { calls << QStringLiteral("detachRecorder"); }
    void showTranscribingAnchor() override { calls << QStringLiteral("showTranscribingAnchor"); }
    void presentIdle() override { calls << QStringLiteral("presentIdle"); }
    void restoreIdleIfEnabled() override { calls << QStringLiteral("restoreIdleIfEnabled"); }
    void hideCompletely() override { calls << QStringLiteral("hideCompletely"); }
    void returnToAnchor(bool, bool, bool) override { calls << QStringLiteral("returnToAnchor"); }
    void toggleHoverMenu() override { calls << QStringLiteral("toggleHoverMenu"); }
    void applyHudConfig(const HudConfig &) override { calls << QStringLiteral("applyHudConfig"); }
    // Adds to both lists, so the preset can be checked as well as the call's place among the
    // others.
    void applyAnchorPreset(HudAnchorPreset preset) override
    {
        calls << QStringLiteral("applyAnchorPreset");
        presets << preset;
    }
    void loadSavedPosition(std::optional<double>, std::optional<double>) override
    {
        calls << QStringLiteral("loadSavedPosition");
    }
    bool hudEnabled() const override { return m_enabled; }
    void setHudEnabled(bool enabled) override { m_enabled = enabled; }
    // Keeps just the handlers and drops the flag and cleanup level; a later bind replaces the
    // earlier handlers.
    void bindPolishHandlers(bool, AutoCleanupLevel, PolishHandlers bound) override { handlers = std::move(bound); }
    PolishHandlers handlers;

private:
    bool m_enabled = true;
};

// Recording steps the test drives: what the coordinator asked is noted; starts and ends are
// reported when the test says so (or at once, with `startAtOnce`).
class FakeSessionSteps final : public DictationSessionSteps
{
public:
    QList<quint64> prepared;
    QList<quint64> finished;
    QList<quint64> abandoned;
    bool startAtOnce = false;
    // What finishRecording() returns for each session until the test changes it.
    bool processes = true;
    // Runs first in prepareRecording(), where the real steps start the recorder.
    std::function<void()> onPrepare;

    // The hook runs before the session is noted, so during the first call it still sees `prepared`
    // empty. `startAtOnce` is read after the hook, which may therefore set it. The session is
    // noted before recordingStarted(), which re-enters the coordinator while its own call to this
    // method is still on the stack.
    void prepareRecording(DictationCoordinator &coordinator, quint64 session) override
    {
        if (onPrepare)
            onPrepare();
        prepared << session;
        if (startAtOnce)
            coordinator.recordingStarted(session);
    }
    bool finishRecording(DictationCoordinator &, quint64 session) override
    {
        finished << session;
        return processes;
    }
    // Leaves the other lists alone, so a session that was prepared and then abandoned appears in
    // both.
    void abandon(quint64 session) override { abandoned << session; }
};

// The sounds asked for, by name, and what was said.
class FakeSoundPlayer final : public SoundPlayer
{
public:
    QStringList played;
    void play(const QString &name) override { played << name; }
};

class FakeSpeechSynthesizer final : public SpeechSynthesizer
{
public:
    QList<Utterance> spoken;
    // Counts each request, even when nothing was spoken; the order of stops relative to `spoken`
    // is not kept.
    int stops = 0;
    void stopSpeaking() override { ++stops; }
    void speak(const Utterance &utterance) override { spoken << utterance; }
};

// The notifications handed to the desktop, by title.
class RecordingNotificationCenter final : public UserNotificationCenter
{
public:
    QStringList titles;
    QStringList bodies;
    // Both lists grow together, so titles[i] and bodies[i] belong to the same request.
    void add(const UserNotificationRequest &request) override
    {
        titles << request.title;
        bodies << request.body;
    }
};

// A private home and the session's shared stores and outputs pointed at fakes while it lives;
// a test fixture derives from it, so the coordinator it makes goes first.
struct SessionTestEnvironment
{
    SessionTestEnvironment()
    {
        // The members are already built when this body runs, so the address of `health` is valid
        // here.
        HotkeyHealthStore::replaceShared(&health);
        AudioFeedback::shared().setOutputs(nullptr, sounds);
        MurmelaNotifier::setCenter(notifications);
    }
    // This body runs before the members are destroyed, so the shared store stops pointing at
    // `health` while it still exists.
    ~SessionTestEnvironment()
    {
        AudioFeedback::shared().setOutputs(nullptr, nullptr);
        MurmelaNotifier::setCenter(nullptr);
        HotkeyHealthStore::replaceShared(nullptr);
    }
    // A copy's destructor would clear the shared registrations while the first environment still
    // needed them.
    SessionTestEnvironment(const SessionTestEnvironment &) = delete;
    SessionTestEnvironment &operator=(const SessionTestEnvironment &) = delete;

    // Declared first, so the home exists before `health` is built and outlasts it.
    TempHome home;
    HotkeyHealthStore health;
    std::shared_ptr<FakeSoundPlayer> sounds = std::make_shared<FakeSoundPlayer>();
    std::shared_ptr<RecordingNotificationCenter> notifications = std::make_shared<RecordingNotificationCenter>();
};

// A desktop held in memory with one editor in front, its field showing "Dear Ann, ", and the
// insertion and target tracking over it.
struct DeliveryDesktop
{
    DeliveryDesktop()
    {
        // The same editor is both listed as running and put in front, so the two views of the
        // workspace agree. The trackers below were already constructed by this point.
        workspace.running = {editor};
        workspace.front = editor;
        // The 10 equals the text's length with its trailing space (4 + 1 + 3 + 1 + 1); keep the
        // two in step if the text changes.
        accessibility.setField(QStringLiteral("Dear Ann, "), 10, 0);
    }

    // Declaration order matters: the tracker, insertion service, collector and target tracker are
    // built from members above them, and destruction runs in reverse, so nothing they were given
    // goes away first.
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    RunningApplication editor {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, 7};
    FakePasteboard pasteboard;
    ClipboardMonitor monitor;
    FakeKeyboard keyboard;
    PasteTargetTracker tracker {workspace, QStringLiteral("murmela")};
    TextInsertionService insertion {accessibility, tracker, pasteboard, monitor, &keyboard};
    ContextCollector collector {accessibility, workspace};
    DictationTargetTracker targets {collector, tracker, insertion};
};

// The actions without their re-probe pauses and paste delay.
inline DictationActions::Options immediateActions()
{
    // Options not set below keep their defaults; the caller gets its own value and can adjust it
    // further.
    DictationActions::Options options;
    options.reprobePause = std::chrono::milliseconds(0);
    options.secondReprobePause = std::chrono::milliseconds(0);
    options.pasteDelayMs = 0;
    return options;
}

} // namespace murmela::test
