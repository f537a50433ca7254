#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "foundation/config/HotkeyBinding.h"
#include "platform/KeyEventSource.h"

namespace murmela {

// Watches the keyboard system-wide for one binding and reports its press and release edges.
// Edges are debounced without waiting: a press or a release is reported at once and the key's
// chatter right after it is ignored; only a release within the press debounce waits out the
// release debounce, since it may be the press's own bounce. A 30-second watchdog brings lost
// capture back and, for chords, a 0.1-second reconciler releases a hold that the keyboard no longer
// holds (it runs only while the chord is held, so that an idle process sleeps). Where the desktop
// binds no shortcuts at all, capture waits without retries until its portal changes hands. The
// instance created with reportsHealth mirrors its state into the hotkey health store. Main thread only.
class HotkeyMonitor final : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds pressDebounce {50};
        std::chrono::milliseconds releaseDebounce {20};
        std::chrono::milliseconds watchdog {30000};
        std::chrono::milliseconds reconciler {100};
    };

    // `shortcutId` names the binding where the desktop binds shortcuts by name (the portal).
    /// The id the dictation hotkey is declared under.
    static QString dictationShortcutId() { return QStringLiteral("dictation_hotkey"); }

    HotkeyMonitor(KeyEventSource *source, bool reportsHealth, QString shortcutId = dictationShortcutId(),
        QObject *parent = nullptr);
    ~HotkeyMonitor() override;

    /// Stops any current capture, then captures `binding`.
    void start(const HotkeyBinding &binding);
    /// Removes every capture path; a held hotkey is released (one released() signal).
    void stop();

    const HotkeyBinding &binding() const { return m_binding; }
    bool isHeld() const { return m_isHeld; }
    bool isCaptureActive() const { return m_isCaptureActive; }
    /// Whether the event tap is installed: without one no key reaches the hotkey.
    bool hasEventTap() const { return m_tapInstalled; }
    bool eventTapUnavailable() const { return m_eventTapUnavailable; }
    int eventTapFailStreak() const { return m_eventTapFailStreak; }
    int tapDisabledRecoveryCount() const { return m_tapDisabledRecoveryCount; }
    /// A release soon after the press is waiting out its debounce.
    bool isReleasePending() const { return m_releaseDebounce.isActive(); }
    /// A release was just reported: edges are ignored until the release debounce has passed.
    bool isReleaseSettling() const { return m_releaseSettle.isActive(); }
    /// The held-key reconciler is polling the keyboard.
    bool isReconcilingHeldState() const { return m_heldStateTimer.isActive(); }
    /// The desktop binds no shortcuts: capture waits for its portal to change, without retries.
    bool isWaitingForDesktop() const { return m_waitingForDesktop; }
    /// How many times the watchdog has looked, since construction.
    int watchdogChecks() const { return m_watchdogChecks; }

    /// Whether the process may listen to other applications' keys (true unless told otherwise).
    void setTrustCheck(std::function<bool()> isTrusted);
    /// Debounce and timer periods; taken at the next start().
    void setTiming(const Timing &timing);
    /// The monotonic clock of the debounces, in milliseconds.
    void setClock(std::function<qint64()> nowMs);

Q_SIGNALS:
    /// The binding became held.
    void pressed();
    /// The binding stopped being held.
    void released();
    /// Emitted just before pressed() when the process is not trusted to listen.
    void accessibilityRequired();
    /// The desktop left these shortcuts (their descriptions) unbound; emitted when that set
    /// changes to a non-empty one, by the instance that reports health.
    void shortcutsUnbound(const QStringList &descriptions);
    /// The desktop turned out to bind no shortcuts at all (emitted once, by the instance that
    /// reports health).
    void shortcutsUnavailable();
    /// The desktop's service behind the keys went away and the bus could not start it again
    /// (emitted once each time that becomes so, by the instance that reports health).
    void desktopServiceNotStarted();
    /// A diagnostic event of the dictation hotkey ("hotkey_down", "event_tap_reenabled", ...).
    void diagnosticLogged(const QString &event, const std::optional<QString> &detail);

private:
    bool tapListening() const;
    // The key as the user presses it: what the desktop bound where it says, else the binding.
    QString pressedKeyName() const;
    void installEventTap();
    void removeEventTap();
    void runWatchdogCheck();
    bool waitsForDesktop();
    void onApprovalChanged();
    void startHeldStateReconciler();
    void stopHeldStateReconciler();
    void reconcileHeldState();
    void markKeyboardEvent();
    void onKeyEvent(const KeyEvent &event);
    void onCaptureLost(const QString &reason);
    void handleKey(const KeyEvent &event);
    void handleFlagsChanged(const KeyEvent &event);
    void updateHeldState(bool held);
    void applyHeldState(bool held);
    void onReleaseSettled();
    void countRecovery();
    void logDiagnostic(const QString &event, const std::optional<QString> &detail = std::nullopt);
    void publishHealth();

    QPointer<KeyEventSource> m_source;
    const bool m_reportsHealth;
    const QString m_shortcutId;
    HotkeyBinding m_binding;
    bool m_isHeld = false;
    bool m_chordModifiersHeld = false;
    bool m_tapInstalled = false;
    bool m_isCaptureActive = false;
    std::optional<qint64> m_lastPressAt;
    std::optional<qint64> m_lastReleaseAt;
    std::optional<qint64> m_eventTapRetryAfter;
    bool m_eventTapUnavailable = false;
    int m_eventTapFailStreak = 0;
    int m_tapDisabledRecoveryCount = 0;
    int m_physicalReleaseMissCount = 0;
    bool m_waitingForDesktop = false;
    bool m_toldNotStarted = false;
    // The source has delivered for this monitor at some time (a service gone since is an
    // interruption, not a desktop yet to answer).
    bool m_sourceListened = false;
    int m_watchdogChecks = 0;
    QTimer m_watchdogTimer;
    QTimer m_heldStateTimer;
    QTimer m_releaseDebounce;
    QTimer m_releaseSettle;
    bool m_keyDownWhileSettling = false; // the last edge the key gave during the settle
    Timing m_timing;
    std::function<bool()> m_isTrusted;
    std::function<qint64()> m_now;
};

} // namespace murmela
