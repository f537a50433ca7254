/*
 * Keeps what is known about hotkey capture, permissions and the dictation key, and signals changes
 * to those who show it. Most setters go through assign(), which stays silent when the value is the
 * same, so they can be called repeatedly at no cost to listeners. Permissions come from two
 * replaceable probes that refreshPermissions() runs; a missing microphone permission can also be
 * asked for, one request at a time.
 */
#include "dictation/hotkeys/HotkeyHealthStore.h"

#include <QPointer>

namespace murmela {

namespace {

// Not owned; while null, shared() falls back to its own store.
HotkeyHealthStore *g_replacement = nullptr;

// Sets `field` and announces it only when the value changes.
template <typename T, typename Signal> void assign(HotkeyHealthStore *store, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    // Stored before the signal, so a listener that reads the store back sees the new value.
    field = value;
    Q_EMIT(store->*changed)();
}

} // namespace

HotkeyHealthStore &HotkeyHealthStore::shared()
{
    // Checked at each call, so a replacement takes effect at once for callers that do not keep the
    // reference.
    if (g_replacement)
        return *g_replacement;
    static HotkeyHealthStore store;
    return store;
}

void HotkeyHealthStore::replaceShared(HotkeyHealthStore *store)
{
    g_replacement = store;
}

HotkeyHealthStore::HotkeyHealthStore()
    : m_accessibilityProbe([] { return true; })
    , m_microphoneProbe([] { return false; })
{
    // Until real probes are set, accessibility counts as granted and the microphone as not. The
    // fields are written directly, as nobody can be connected yet.
    m_accessibilityTrusted = m_accessibilityProbe();
    m_micAuthorized = m_microphoneProbe();
}

HotkeyHealthStore::~HotkeyHealthStore()
{
    // Keeps shared() from handing out a destroyed store; a replacement that is another store stays
    // in place.
    if (g_replacement == this)
        g_replacement = nullptr;
}

void HotkeyHealthStore::setPermissionProbes(Probe accessibility, Probe microphone)
{
    // An empty probe is swapped for the default, so refreshPermissions() can call both without
    // checking.
    m_accessibilityProbe = accessibility ? std::move(accessibility) : Probe([] { return true; });
    m_microphoneProbe = microphone ? std::move(microphone) : Probe([] { return false; });
    refreshPermissions();
}

void HotkeyHealthStore::setBindingDisplayName(const QString &name)
{
    assign(this, m_bindingDisplayName, name, &HotkeyHealthStore::bindingDisplayNameChanged);
}

void HotkeyHealthStore::setAccessibilityTrusted(bool trusted)
{
    assign(this, m_accessibilityTrusted, trusted, &HotkeyHealthStore::accessibilityTrustedChanged);
}

void HotkeyHealthStore::setMicAuthorized(bool authorized)
{
    assign(this, m_micAuthorized, authorized, &HotkeyHealthStore::micAuthorizedChanged);
}

void HotkeyHealthStore::setEventTapActive(bool active)
{
    assign(this, m_eventTapActive, active, &HotkeyHealthStore::eventTapActiveChanged);
}

void HotkeyHealthStore::setGlobalCaptureActive(bool active)
{
    assign(this, m_globalCaptureActive, active, &HotkeyHealthStore::globalCaptureActiveChanged);
}

void HotkeyHealthStore::setLastHotkeyEventAt(const QDateTime &at)
{
    // Wrapped explicitly because the template must deduce one type from both the field and the
    // value.
    assign(this, m_lastHotkeyEventAt, std::optional<QDateTime>(at), &HotkeyHealthStore::lastHotkeyEventAtChanged);
}

void HotkeyHealthStore::setDictationPhase(DictationPhase phase)
{
    assign(this, m_dictationPhase, phase, &HotkeyHealthStore::dictationPhaseChanged);
}

void HotkeyHealthStore::incrementTapRecoveryCount()
{
    ++m_tapRecoveryCount;
    Q_EMIT tapRecoveryCountChanged();
}

void HotkeyHealthStore::setLastDiagnostic(const QString &event, const std::optional<QString> &detail)
{
    m_lastDiagnosticEvent = event;
    m_lastDiagnosticDetail = detail;
    // Every event is announced, also one equal to the last.
    Q_EMIT lastDiagnosticChanged();
}

void HotkeyHealthStore::setUnapprovedShortcuts(const QStringList &labels)
{
    assign(this, m_unapprovedShortcuts, labels, &HotkeyHealthStore::unapprovedShortcutsChanged);
}

void HotkeyHealthStore::setShortcutsUnavailable(bool unavailable)
{
    assign(this, m_shortcutsUnavailable, unavailable, &HotkeyHealthStore::shortcutsUnavailableChanged);
}

void HotkeyHealthStore::setCaptureAnswered(bool answered)
{
    assign(this, m_captureAnswered, answered, &HotkeyHealthStore::captureAnsweredChanged);
}

void HotkeyHealthStore::setDesktopTrigger(const QString &trigger)
{
    assign(this, m_desktopTrigger, trigger, &HotkeyHealthStore::desktopTriggerChanged);
}

void HotkeyHealthStore::setDictationKey(bool answered, bool unbound, bool interrupted)
{
    // The three flags change as a set under one signal, so no listener sees a half-updated mix.
    // Going from all false to answered and unbound is announced once, not twice.
    if (answered == m_dictationKeyAnswered && unbound == m_dictationKeyUnbound && interrupted == m_captureInterrupted)
        return;
    m_dictationKeyAnswered = answered;
    m_dictationKeyUnbound = unbound;
    m_captureInterrupted = interrupted;
    Q_EMIT dictationKeyChanged();
}

void HotkeyHealthStore::setCancelKeyUnbound(bool unbound)
{
    assign(this, m_cancelKeyUnbound, unbound, &HotkeyHealthStore::cancelKeyUnboundChanged);
}

void HotkeyHealthStore::setHoldEndsAtOtherKeys(bool ends)
{
    assign(this, m_holdEndsAtOtherKeys, ends, &HotkeyHealthStore::holdEndsAtOtherKeysChanged);
}

void HotkeyHealthStore::refreshPermissions()
{
    setAccessibilityTrusted(m_accessibilityProbe());
    setMicAuthorized(m_microphoneProbe());
}

void HotkeyHealthStore::setMicrophoneAsk(Ask ask)
{
    m_microphoneAsk = std::move(ask);
}

void HotkeyHealthStore::refreshPermissionsAskingMicrophone()
{
    refreshPermissions();
    // No request goes out when the permission is there, when no way to ask is set, or while an
    // earlier request is unanswered.
    if (m_micAuthorized || !m_microphoneAsk || m_askingMicrophone)
        return;
    // Set before asking: were the answer to come within the call, setting it afterwards would
    // leave it true and block later requests.
    m_askingMicrophone = true;
    QPointer<HotkeyHealthStore> self(this);
    m_microphoneAsk([self] {
        if (!self)
            return;
        self->m_askingMicrophone = false;
        // Only the probes are run again here, not the asking variant, so a refusal does not lead
        // straight to another request.
        self->refreshPermissions();
    });
}

void HotkeyHealthStore::refreshCapture(const QString &bindingDisplayName, bool eventTapActive, bool globalCaptureActive)
{
    setBindingDisplayName(bindingDisplayName);
    setEventTapActive(eventTapActive);
    setGlobalCaptureActive(globalCaptureActive);
    refreshPermissions();
}

} // namespace murmela

#include "moc_HotkeyHealthStore.cpp"
