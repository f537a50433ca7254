#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QString>

#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"

#include "foundation/config/HudConfig.h"

namespace murmela {

class AudioRecorder;

// What the dictation session asks of the floating recording panel. One instance, owned by the
// coordinator. Main thread unless a line says otherwise; no call fails.
class RecordingHUD
{
public:
    // Where the HUD's controls lead; an empty member is skipped.
    struct PolishHandlers
    {
        std::function<void(bool)> onAutoPolishChange;
        std::function<void(AutoCleanupLevel)> onCleanupLevelChange;
        std::function<void()> onOpenStyleSettings;
        std::function<void()> onOpenSettings;
        std::function<void()> onStartDictation;
        std::function<void()> onStartVoiceNote;
        std::function<void()> onOpenScratchpad;
        std::function<void()> onPasteLastTranscript;
        std::function<void()> onOpenNotes;
        std::function<void()> onOpenClipboardLibrary;
        // A text chosen in the clipboard popup, with the history entry it came from.
        std::function<void(const QString &, const std::optional<QString> &)> onInsertClipboardText;
        std::function<void()> onOpenMind;
        std::function<void()> onOpenVoiceLibrary;
        std::function<void()> onOpenInsights;
        std::function<void()> onOpenMeetings;
        std::function<void()> onCancelRecording;
        std::function<void()> onFinishRecording;
    };

    virtual ~RecordingHUD();

    /// Shows the listening HUD near the screen of `anchorBundleId`'s application.
    virtual void show(const QString &engineLabel, const QString &status, bool showPolishWand,
        const std::optional<QString> &anchorBundleId, bool isHandsFree)
        = 0;
    /// The recording on screen becomes hands-free (its chord made while the dictation key held it)
    /// and looks as one started hands-free; nothing when no recording is shown. Any thread.
    virtual void showHandsFree() { }
    /// Replaces the status text; any thread.
    virtual void setStatus(const QString &status) = 0;
    /// Replaces the engine label (after a fallback to the other engine); any thread.
    virtual void setEngineLabel(const QString &label) = 0;
    /// Shows trimmed live partial text, when something is left; any thread.
    virtual void setPartialPreview(const QString &text) = 0;
    virtual void showError(const QString &text, double seconds) = 0;
    // Notices that take themselves away after `seconds`; `done` runs once the notice is gone,
    // or at once when nothing is shown (as here, for a HUD without notices).
    virtual void showPolishFixes(int /*count*/, double /*seconds*/, std::function<void()> done = {})
    {
        if (done)
            done();
    }
    virtual void showSpokenPunctHint(const QString & /*text*/, double /*seconds*/, std::function<void()> done = {})
    {
        if (done)
            done();
    }
    virtual void showOrchestrationHint(const QString & /*text*/, double /*seconds*/, std::function<void()> done = {})
    {
        if (done)
            done();
    }
    /// A dictation routed into a Mind notebook: what matched, the notebook (may be empty), the text.
    virtual void showMindCapturePreview(const QString & /*snippet*/, const QString & /*matchedBy*/,
        const QString & /*notebookTitle*/, double /*seconds*/, std::function<void()> done = {})
    {
        if (done)
            done();
    }
    /// Takes the recorder as the level source and starts metering.
    virtual void attachRecorder(AudioRecorder *recorder) = 0;
    /// Ends metering and the live-capture look; any thread.
    virtual void detachRecorder() = 0;
    /// The transcribing state at the anchor; nothing when the panel was never shown.
    virtual void showTranscribingAnchor() = 0;
    virtual void presentIdle() = 0;
    /// The idle HUD again, when the HUD is enabled.
    virtual void restoreIdleIfEnabled() = 0;
    /// Hides the panel and its menu and ends metering; any thread.
    virtual void hideCompletely() = 0;
    virtual void returnToAnchor(bool bringToFront, bool visible, bool clearTranscribingPhase) = 0;
    virtual void toggleHoverMenu() = 0;
    virtual void applyHudConfig(const HudConfig &config) = 0;
    virtual void applyAnchorPreset(HudAnchorPreset preset) = 0;
    /// The saved origin of the main screen, else (x, y) when both are given, else no move.
    virtual void loadSavedPosition(std::optional<double> x, std::optional<double> y) = 0;
    /// Shows the idle HUD at its place, highlighted, so that the user can move it (a HUD without
    /// a panel does nothing).
    virtual void revealForPositioning() { }
    /// Moves the HUD by (dx, dy) points, y downwards, and keeps the place as its custom origin.
    virtual void nudgePosition(double /*dx*/, double /*dy*/) { }

    /// The polish switch and level the HUD shows, and its controls' handlers. No panel: nothing.
    virtual void bindPolishHandlers(bool autoPolishEnabled, AutoCleanupLevel level, PolishHandlers handlers);
    /// Told the new origin after the user dragged or nudged the HUD, then that it was moved by hand.
    virtual void setPositionHandlers(
        std::function<void(QPointF)> onPositionChanged, std::function<void()> onPositionDragged);

    /// The language menu's microphone name and languages; a HUD without that menu ignores them.
    virtual void setLanguageMenu(const QString & /*microphoneName*/, const DictationLanguagePreferences & /*prefs*/) { }
    /// Where a language chosen on the HUD goes, by its code.
    virtual void setOnDictationLanguageSelect(std::function<void(const QString &code)> /*handler*/) { }
    /// The name of the key that cancels a recording, for the HUD's hint.
    virtual void setCancelKeyName(const QString & /*name*/) { }

    /// Whether the idle HUD shows between dictations (written by the session).
    virtual bool hudEnabled() const = 0;
    virtual void setHudEnabled(bool enabled) = 0;
};

} // namespace murmela
