#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/RawValues.h"

namespace murmela {

// What the dictation session is doing.
enum class DictationPhase { Idle, AwaitingMic, PreparingModel, Recording, Transcribing };
MURMELA_RAW_VALUES(DictationPhase, {DictationPhase::Idle, "idle"}, {DictationPhase::AwaitingMic, "awaitingMic"},
    {DictationPhase::PreparingModel, "preparingModel"}, {DictationPhase::Recording, "recording"},
    {DictationPhase::Transcribing, "transcribing"})

// The one observable place that says whether global dictation can work right now and what it
// last did. The dictation hotkey's monitor, the dictation session and its diagnostics write it;
// the hotkey health section shows it. Main thread only; nothing is kept across launches.
class HotkeyHealthStore final : public QObject
{
    Q_OBJECT

public:
    using Probe = std::function<bool()>;
    // Asks the system for a reading afresh and calls its argument on the main thread once it answered.
    using Ask = std::function<void(std::function<void()> answered)>;

    /// The process-wide store, created on first use.
    static HotkeyHealthStore &shared();
    /// Puts `store` in place of the process-wide one (nullptr: back to the built-in one).
    static void replaceShared(HotkeyHealthStore *store);

    HotkeyHealthStore();
    ~HotkeyHealthStore() override;

    /// The permission checks the refreshes read. Key capture needs no grant here, so
    /// accessibility reads true until the accessibility service installs its check; the
    /// microphone reads false until the audio subsystem installs its own.
    void setPermissionProbes(Probe accessibility, Probe microphone);
    /// How a microphone reading that says missing is asked afresh (the audio subsystem opens the
    /// input, as the permission check does); none: it is not.
    void setMicrophoneAsk(Ask ask);

    QString bindingDisplayName() const { return m_bindingDisplayName; }
    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    bool micAuthorized() const { return m_micAuthorized; }
    bool eventTapActive() const { return m_eventTapActive; }
    bool globalCaptureActive() const { return m_globalCaptureActive; }
    std::optional<QDateTime> lastHotkeyEventAt() const { return m_lastHotkeyEventAt; }
    DictationPhase dictationPhase() const { return m_dictationPhase; }
    int tapRecoveryCount() const { return m_tapRecoveryCount; }
    // The raw snake_case name of the last diagnostic event, until the session's event type lands.
    std::optional<QString> lastDiagnosticEvent() const { return m_lastDiagnosticEvent; }
    std::optional<QString> lastDiagnosticDetail() const { return m_lastDiagnosticDetail; }
    /// Labels of declared shortcuts the desktop has not approved (yet); empty on X11.
    QStringList unapprovedShortcuts() const { return m_unapprovedShortcuts; }
    /// The desktop binds no global shortcuts at all (a Wayland desktop without the GlobalShortcuts
    /// portal): only a command run by the desktop's own shortcut starts a dictation.
    bool shortcutsUnavailable() const { return m_shortcutsUnavailable; }
    /// The desktop has said whether it binds shortcuts (its portal answered or is absent), so that
    /// a text on what works can be chosen; true where nothing needs asking (X11).
    bool captureAnswered() const { return m_captureAnswered; }
    /// The key the desktop says it bound for the dictation hotkey; empty where it tells nothing.
    QString desktopTrigger() const { return m_desktopTrigger; }
    /// The dictation hotkey named as the user presses it: what the desktop says it bound (Plasma
    /// binds "Ctrl" for Right Ctrl), else `configured` (what X11 grabs is what was asked for).
    QString dictationHotkeyName(const QString &configured) const
    {
        return m_desktopTrigger.isEmpty() ? configured : m_desktopTrigger;
    }
    /// The desktop has answered whether it binds the dictation key (or that it binds no shortcuts).
    bool dictationKeyAnswered() const { return m_dictationKeyAnswered; }
    /// The desktop answered that it does not bind the dictation key (another client holds it, the
    /// user declined it): holding it does nothing.
    bool dictationKeyUnbound() const { return m_dictationKeyUnbound; }
    /// Capture was listening and the desktop's service behind it went away (its portal restarting,
    /// a session it closed and does not open again): no key works until it is back.
    bool captureInterrupted() const { return m_captureInterrupted; }
    /// The desktop binds the cancel key only as a shortcut, and it is a key other applications
    /// need alone (Escape): it is not bound, so it cancels nothing during a hold.
    bool cancelKeyUnbound() const { return m_cancelKeyUnbound; }
    /// The desktop ends a held shortcut at the press of any other key: during a hold no key
    /// cancels (the HUD's Cancel does), and a bound cancel key acts only in a hands-free dictation.
    bool holdEndsAtOtherKeys() const { return m_holdEndsAtOtherKeys; }

    void setBindingDisplayName(const QString &name);
    void setAccessibilityTrusted(bool trusted);
    void setMicAuthorized(bool authorized);
    void setEventTapActive(bool active);
    void setGlobalCaptureActive(bool active);
    void setLastHotkeyEventAt(const QDateTime &at);
    void setDictationPhase(DictationPhase phase);
    void incrementTapRecoveryCount();
    void setLastDiagnostic(const QString &event, const std::optional<QString> &detail);
    void setUnapprovedShortcuts(const QStringList &labels);
    void setShortcutsUnavailable(bool unavailable);
    void setCaptureAnswered(bool answered);
    void setDesktopTrigger(const QString &trigger);
    void setCancelKeyUnbound(bool unbound);
    /// Sets the three readings of the dictation key at once; dictationKeyChanged() when any changed.
    void setDictationKey(bool answered, bool unbound, bool interrupted);
    void setHoldEndsAtOtherKeys(bool ends);

    /// Re-reads both permissions.
    void refreshPermissions();
    /// Re-reads both permissions and, when the microphone reads missing, asks for it afresh and
    /// re-reads on the answer; an ask still running is not repeated.
    void refreshPermissionsAskingMicrophone();
    /// Stores the three capture values, then re-reads both permissions.
    void refreshCapture(const QString &bindingDisplayName, bool eventTapActive, bool globalCaptureActive);

Q_SIGNALS:
    void bindingDisplayNameChanged();
    void accessibilityTrustedChanged();
    void micAuthorizedChanged();
    void eventTapActiveChanged();
    void globalCaptureActiveChanged();
    void lastHotkeyEventAtChanged();
    void dictationPhaseChanged();
    void tapRecoveryCountChanged();
    void lastDiagnosticChanged();
    void unapprovedShortcutsChanged();
    void shortcutsUnavailableChanged();
    void captureAnsweredChanged();
    void desktopTriggerChanged();
    void cancelKeyUnboundChanged();
    void dictationKeyChanged();
    void holdEndsAtOtherKeysChanged();

private:
    // The default dictation binding's name, the function key.
    QString m_bindingDisplayName = QStringLiteral("Right Ctrl");
    bool m_accessibilityTrusted = false;
    bool m_micAuthorized = false;
    bool m_eventTapActive = false;
    bool m_globalCaptureActive = false;
    std::optional<QDateTime> m_lastHotkeyEventAt;
    DictationPhase m_dictationPhase = DictationPhase::Idle;
    int m_tapRecoveryCount = 0;
    std::optional<QString> m_lastDiagnosticEvent;
    std::optional<QString> m_lastDiagnosticDetail;
    QStringList m_unapprovedShortcuts;
    bool m_shortcutsUnavailable = false;
    bool m_captureAnswered = false;
    QString m_desktopTrigger;
    bool m_cancelKeyUnbound = false;
    bool m_dictationKeyAnswered = false;
    bool m_dictationKeyUnbound = false;
    bool m_captureInterrupted = false;
    bool m_holdEndsAtOtherKeys = false;
    Probe m_accessibilityProbe;
    Probe m_microphoneProbe;
    Ask m_microphoneAsk;
    bool m_askingMicrophone = false;
};

} // namespace murmela
