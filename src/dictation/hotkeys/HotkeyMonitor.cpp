#include "dictation/hotkeys/HotkeyMonitor.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QElapsedTimer>

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/DeclaredShortcuts.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "platform/VirtualKeyCodes.h"

namespace murmela {

namespace {

// Failed creations after which the tap is given up until the next start().
constexpr int kGiveUpStreak = 7;
// Reconciler ticks that must find a held chord up before it is released by force.
constexpr int kForcedReleaseMisses = 3;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

qint64 steadyNowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

HotkeyMonitor::HotkeyMonitor(KeyEventSource *source, bool reportsHealth, QString shortcutId, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_reportsHealth(reportsHealth)
    , m_shortcutId(std::move(shortcutId))
    , m_isTrusted([] { return true; })
    , m_now(&steadyNowMs)
{
    m_watchdogTimer.setTimerType(Qt::CoarseTimer);
    m_heldStateTimer.setTimerType(Qt::PreciseTimer);
    m_releaseDebounce.setSingleShot(true);
    m_releaseDebounce.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdogTimer, &QTimer::timeout, this, &HotkeyMonitor::runWatchdogCheck);
    connect(&m_heldStateTimer, &QTimer::timeout, this, &HotkeyMonitor::reconcileHeldState);
    m_releaseSettle.setSingleShot(true);
    m_releaseSettle.setTimerType(Qt::PreciseTimer);
    connect(&m_releaseDebounce, &QTimer::timeout, this, [this] { applyHeldState(false); });
    connect(&m_releaseSettle, &QTimer::timeout, this, &HotkeyMonitor::onReleaseSettled);
    if (m_source) {
        connect(m_source, &KeyEventSource::keyEvent, this, &HotkeyMonitor::onKeyEvent);
        connect(m_source, &KeyEventSource::captureLost, this, &HotkeyMonitor::onCaptureLost);
        connect(m_source, &KeyEventSource::approvalChanged, this, &HotkeyMonitor::onApprovalChanged);
    }
}

HotkeyMonitor::~HotkeyMonitor()
{
    // Going away is not a release the owner should act on.
    m_isHeld = false;
    if (m_isCaptureActive)
        stop();
}

void HotkeyMonitor::setTrustCheck(std::function<bool()> isTrusted)
{
    m_isTrusted = isTrusted ? std::move(isTrusted) : std::function<bool()>([] { return true; });
}

void HotkeyMonitor::setTiming(const Timing &timing)
{
    m_timing = timing;
}

void HotkeyMonitor::setClock(std::function<qint64()> nowMs)
{
    m_now = nowMs ? std::move(nowMs) : std::function<qint64()>(&steadyNowMs);
}

void HotkeyMonitor::start(const HotkeyBinding &binding)
{
    // Held across the restart, so that the keyboard keeps listening and knows what is held.
    const bool bridged = m_source && m_tapInstalled && m_source->isListening() && m_source->acquire();
    stop();
    m_eventTapUnavailable = false;
    m_binding = binding;
    if (m_source) {
        // Declared first, so that a source binding shortcuts by name binds this one at once.
        m_source->declareShortcuts(this, {declaredShortcutFor(m_shortcutId, binding)});
        if (binding.kind == HotkeyHoldKind::Chord)
            m_source->setConsumedChords(
                this, {{binding.keyCode, binding.modifiers & HotkeyModifier::DeviceIndependentMask}});
    }
    if (m_isTrusted())
        installEventTap();

    if (bridged)
        m_source->relinquish();
    m_isCaptureActive = true;
    markKeyboardEvent();
    m_watchdogTimer.start(m_timing.watchdog);
    startHeldStateReconciler();
    if (m_reportsHealth)
        publishHealth();

    const QString summary = m_binding.displayName() + QStringLiteral(", kind=") + toRaw(m_binding.kind)
        + QStringLiteral(", eventTap=") + boolText(tapListening()) + QStringLiteral(", source=")
        + (m_source ? m_source->name() : QStringLiteral("none"));
    logDiagnostic(QStringLiteral("hotkey_capture_started"), summary);
    MurmelaLog::info(QStringLiteral("Hotkey capture: ") + summary);
}

void HotkeyMonitor::stop()
{
    m_watchdogTimer.stop();
    stopHeldStateReconciler();
    m_isCaptureActive = false;
    removeEventTap();
    m_eventTapUnavailable = false;
    m_waitingForDesktop = false;
    m_eventTapRetryAfter.reset();
    m_releaseDebounce.stop();
    m_releaseSettle.stop();
    m_physicalReleaseMissCount = 0;
    if (m_isHeld) {
        m_isHeld = false;
        Q_EMIT released();
    }
    m_chordModifiersHeld = false;
    if (m_reportsHealth)
        publishHealth();
}

bool HotkeyMonitor::tapListening() const
{
    return m_tapInstalled && m_source && m_source->isListening();
}

QString HotkeyMonitor::pressedKeyName() const
{
    const QString bound = m_source ? m_source->desktopTrigger(m_shortcutId) : QString();
    return bound.isEmpty() ? m_binding.displayName() : bound;
}

bool HotkeyMonitor::waitsForDesktop()
{
    if (!m_source || !(m_source->offersNoShortcuts() || m_source->awaitsDesktop()))
        return false;
    if (!std::exchange(m_waitingForDesktop, true))
        MurmelaLog::info(QStringLiteral("Hotkey capture waits: ")
            + (m_source->awaitsDesktop() ? QStringLiteral("the desktop's portal is gone, so nothing binds ")
                                         : QStringLiteral("the desktop binds no shortcuts for "))
            + m_binding.displayName() + QStringLiteral(" (asked again when its portal changes)"));
    return true;
}

void HotkeyMonitor::onApprovalChanged()
{
    if (!m_isCaptureActive)
        return;
    // The desktop's portal changed hands and may bind shortcuts now: one reinstall, then the
    // source's answer decides again.
    if (m_waitingForDesktop && !waitsForDesktop()) {
        m_waitingForDesktop = false;
        m_eventTapFailStreak = 0;
        m_eventTapRetryAfter.reset();
        MurmelaLog::info(QStringLiteral("Hotkey capture: the desktop's portal changed — installing again"));
        if (!m_tapInstalled)
            installEventTap();
        logDiagnostic(QStringLiteral("hotkey_capture_reinstalled"), m_binding.displayName());
    }
    publishHealth();
}

void HotkeyMonitor::installEventTap()
{
    if (!m_source || m_tapInstalled || m_eventTapUnavailable)
        return;
    if (m_eventTapRetryAfter && m_now() < *m_eventTapRetryAfter)
        return;
    if (m_source->acquire()) {
        m_tapInstalled = true;
        m_eventTapFailStreak = 0;
        m_eventTapRetryAfter.reset();
        MurmelaLog::info(QStringLiteral("Event tap installed for ") + m_binding.displayName());
        return;
    }
    // Between two tries of its own (the desktop's service restarting): held, so that its retry
    // reopens it for us and the first press after it is heard, not taken for a failure of ours.
    if (m_source->listensAgainByItself()) {
        m_tapInstalled = true;
        m_eventTapFailStreak = 0;
        m_eventTapRetryAfter.reset();
        MurmelaLog::info(QStringLiteral("Event tap held for ") + m_binding.displayName() + QStringLiteral(" (")
            + m_source->name() + QStringLiteral(" listens again by itself)"));
        return;
    }
    m_source->relinquish();
    // Not a failure to retry: nothing changes until the desktop's portal does.
    if (waitsForDesktop())
        return;
    ++m_eventTapFailStreak;
    const qint64 delaySeconds = std::min<qint64>(qint64(1) << std::min(m_eventTapFailStreak, 5), 60);
    m_eventTapRetryAfter = m_now() + delaySeconds * 1000;
    if (m_eventTapFailStreak > kGiveUpStreak)
        m_eventTapUnavailable = true;
    // There is no second path to the keyboard here, so every failure leaves the hotkey deaf.
    MurmelaLog::error(QStringLiteral("Event tap creation failed (") + m_source->name()
        + QStringLiteral(") — no global key events for ") + m_binding.displayName() + QStringLiteral(" (retry in ")
        + QString::number(delaySeconds) + QStringLiteral("s)"));
}

void HotkeyMonitor::removeEventTap()
{
    if (!m_source)
        return;
    m_source->setConsumedChords(this, {});
    m_source->declareShortcuts(this, {});
    if (m_tapInstalled) {
        m_tapInstalled = false;
        m_source->relinquish();
    }
}

void HotkeyMonitor::countRecovery()
{
    ++m_tapDisabledRecoveryCount;
    if (m_reportsHealth)
        HotkeyHealthStore::shared().incrementTapRecoveryCount();
}

void HotkeyMonitor::onCaptureLost(const QString &reason)
{
    if (!m_isCaptureActive || !m_tapInstalled)
        return;
    // Nothing to reopen until the desktop's portal changes; what is lost is told all the same.
    if (waitsForDesktop()) {
        publishHealth();
        return;
    }
    m_source->reopen();
    countRecovery();
    logDiagnostic(QStringLiteral("event_tap_reenabled"), reason);
    if (m_reportsHealth)
        publishHealth();
}

void HotkeyMonitor::runWatchdogCheck()
{
    ++m_watchdogChecks;
    if (!m_isCaptureActive || waitsForDesktop())
        return;
    if (m_tapInstalled && !m_source->isListening()) {
        m_source->reopen();
        countRecovery();
        logDiagnostic(QStringLiteral("event_tap_reenabled"), QStringLiteral("watchdog"));
    }
    if (m_isTrusted() && !m_eventTapUnavailable && !m_tapInstalled) {
        MurmelaLog::info(QStringLiteral("Hotkey watchdog: reinstalling missing event tap"));
        installEventTap();
        if (m_tapInstalled)
            countRecovery();
        if (m_reportsHealth)
            publishHealth();
    }
    // Given up: a reinstall would clear that and fail the same way again every check.
    if (!m_tapInstalled && m_eventTapUnavailable)
        return;
    if (!m_tapInstalled) {
        MurmelaLog::error(QStringLiteral("Hotkey watchdog: all capture paths inactive — full reinstall"));
        logDiagnostic(QStringLiteral("event_tap_stale_reinstall"));
        if (m_isCaptureActive) {
            const HotkeyBinding binding = m_binding;
            stop();
            start(binding);
            logDiagnostic(QStringLiteral("hotkey_capture_reinstalled"), binding.displayName());
        }
        return;
    }
    if (m_reportsHealth)
        publishHealth();
}

void HotkeyMonitor::startHeldStateReconciler()
{
    stopHeldStateReconciler();
    // Only a held chord can lose its release; polling the keyboard otherwise only wakes us.
    if (m_isCaptureActive && m_isHeld && m_binding.kind == HotkeyHoldKind::Chord)
        m_heldStateTimer.start(m_timing.reconciler);
}

void HotkeyMonitor::stopHeldStateReconciler()
{
    m_heldStateTimer.stop();
    m_physicalReleaseMissCount = 0;
}

void HotkeyMonitor::reconcileHeldState()
{
    if (!m_isCaptureActive || !m_isHeld || m_binding.kind != HotkeyHoldKind::Chord || !m_source) {
        m_physicalReleaseMissCount = 0;
        return;
    }
    const HeldKeys held = m_source->heldKeys();
    if (held.isDown(m_binding.keyCode) && m_binding.chordModifiersHeldIn(held.flags)) {
        m_physicalReleaseMissCount = 0;
        return;
    }
    if (++m_physicalReleaseMissCount < kForcedReleaseMisses)
        return;
    MurmelaLog::info(QStringLiteral("Hotkey physical-state watchdog forced release: ") + pressedKeyName());
    m_releaseDebounce.stop();
    applyHeldState(false);
}

void HotkeyMonitor::markKeyboardEvent()
{
    if (m_reportsHealth)
        HotkeyHealthStore::shared().setLastHotkeyEventAt(QDateTime::currentDateTime());
}

void HotkeyMonitor::onKeyEvent(const KeyEvent &event)
{
    if (!m_isCaptureActive || !m_tapInstalled)
        return;
    markKeyboardEvent();
    if (event.type == KeyEvent::Type::FlagsChanged)
        handleFlagsChanged(event);
    else
        handleKey(event);
}

void HotkeyMonitor::handleKey(const KeyEvent &event)
{
    switch (m_binding.kind) {
    case HotkeyHoldKind::FunctionKey:
        break;
    case HotkeyHoldKind::ModifierOnly:
        // Typing other keys while the modifier is held keeps it held.
        updateHeldState(m_binding.modifierOnlyHeldIn(event.flags));
        break;
    case HotkeyHoldKind::Chord:
        m_chordModifiersHeld = m_binding.chordModifiersHeldIn(event.flags);
        if (event.keyCode != m_binding.keyCode)
            break;
        if (event.type == KeyEvent::Type::KeyUp && m_isHeld)
            updateHeldState(false);
        else if (event.type == KeyEvent::Type::KeyDown && !event.isRepeat && m_chordModifiersHeld && !m_isHeld)
            updateHeldState(true);
        break;
    }
}

void HotkeyMonitor::handleFlagsChanged(const KeyEvent &event)
{
    switch (m_binding.kind) {
    case HotkeyHoldKind::FunctionKey:
        if (event.keyCode == VirtualKeyCodes::Function || (event.flags & HotkeyModifier::Function))
            updateHeldState(event.flags & HotkeyModifier::Function);
        break;
    case HotkeyHoldKind::ModifierOnly:
        updateHeldState(m_binding.modifierOnlyHeldIn(event.flags));
        break;
    case HotkeyHoldKind::Chord:
        m_chordModifiersHeld = m_binding.chordModifiersHeldIn(event.flags);
        if (m_isHeld && !m_chordModifiersHeld)
            updateHeldState(false);
        break;
    }
}

void HotkeyMonitor::updateHeldState(bool held)
{
    const qint64 now = m_now();
    if (m_releaseSettle.isActive()) {
        if (m_lastReleaseAt && now - *m_lastReleaseAt < m_timing.releaseDebounce.count()) {
            // The chatter of the release just reported; the settle's end follows where the key ended.
            m_keyDownWhileSettling = held;
            return;
        }
        m_releaseSettle.stop();
        m_keyDownWhileSettling = false;
    }
    const bool soonAfterPress = m_lastPressAt && now - *m_lastPressAt < m_timing.pressDebounce.count();
    if (held) {
        m_releaseDebounce.stop();
        // Other keys typed while the binding is held report it held again: no new press.
        if (m_isHeld || soonAfterPress)
            return;
        m_lastPressAt = now;
        applyHeldState(true);
        return;
    }
    if (soonAfterPress) {
        // Possibly the press's own bounce: a press within the debounce cancels this, so the
        // hotkey stays held without an edge.
        m_releaseDebounce.start(m_timing.releaseDebounce);
        return;
    }
    // A clean release stops the recording now; what the key does in the next moment is its bounce.
    if (!m_isHeld)
        return;
    m_keyDownWhileSettling = false;
    m_lastReleaseAt = now;
    m_releaseSettle.start(m_timing.releaseDebounce);
    applyHeldState(false);
}

void HotkeyMonitor::onReleaseSettled()
{
    // A key that stayed down after the bounce is a new press.
    if (!std::exchange(m_keyDownWhileSettling, false) || !m_isCaptureActive)
        return;
    m_lastPressAt = m_now();
    applyHeldState(true);
}

void HotkeyMonitor::applyHeldState(bool held)
{
    if (held == m_isHeld)
        return;
    markKeyboardEvent();
    if (held && !m_isTrusted())
        Q_EMIT accessibilityRequired();
    m_isHeld = held;
    if (held)
        startHeldStateReconciler();
    else
        stopHeldStateReconciler();
    const QString name = pressedKeyName();
    MurmelaLog::info((held ? QStringLiteral("Hotkey down: ") : QStringLiteral("Hotkey up: ")) + name);
    logDiagnostic(held ? QStringLiteral("hotkey_down") : QStringLiteral("hotkey_up"), name);
    if (held)
        Q_EMIT pressed();
    else
        Q_EMIT released();
}

void HotkeyMonitor::logDiagnostic(const QString &event, const std::optional<QString> &detail)
{
    if (m_reportsHealth)
        HotkeyHealthStore::shared().setLastDiagnostic(event, detail);
    Q_EMIT diagnosticLogged(event, detail);
}

void HotkeyMonitor::publishHealth()
{
    if (!m_reportsHealth)
        return;
    const bool listening = tapListening();
    const bool unavailable = m_source && m_source->offersNoShortcuts();
    QStringList unapproved;
    bool ownApproved = true;
    // Where the desktop binds nothing, that is said instead of every shortcut one by one.
    if (m_source && !unavailable) {
        for (const DeclaredShortcut &shortcut : m_source->unapprovedShortcuts()) {
            unapproved.append(shortcut.description);
            if (shortcut.id == m_shortcutId)
                ownApproved = false;
        }
    }
    HotkeyHealthStore &store = HotkeyHealthStore::shared();
    const bool newlyUnbound = !unapproved.isEmpty() && unapproved != store.unapprovedShortcuts();
    const bool newlyUnavailable = unavailable && !store.shortcutsUnavailable();
    store.setUnapprovedShortcuts(unapproved);
    store.setShortcutsUnavailable(unavailable);
    store.setCaptureAnswered(!m_source || m_source->knowsWhetherShortcutsAreOffered());
    store.setDesktopTrigger(m_source ? m_source->desktopTrigger(m_shortcutId) : QString());
    // Held by us but deaf: the desktop's service went away or closed what it held for us; also
    // after a restart of the capture (a Repair) while that service is still gone.
    if (listening)
        m_sourceListened = true;
    const bool awaited = m_sourceListened && m_source && m_source->awaitsDesktop();
    const bool interrupted = m_isCaptureActive && (m_tapInstalled || awaited) && !listening && !unavailable;
    store.setDictationKey(!m_source || unavailable || m_source->hasAnswered(m_shortcutId), !ownApproved, interrupted);
    if (newlyUnbound)
        Q_EMIT shortcutsUnbound(unapproved);
    if (newlyUnavailable)
        Q_EMIT shortcutsUnavailable();
    const bool notStarted = m_source && m_source->desktopCannotStart();
    if (notStarted && !std::exchange(m_toldNotStarted, true))
        Q_EMIT desktopServiceNotStarted();
    else if (!notStarted)
        m_toldNotStarted = false;
    store.refreshCapture(m_binding.displayName(), listening, listening && ownApproved);
}

} // namespace murmela

#include "moc_HotkeyMonitor.cpp"
