#include "app/capture/NotesHotkeyMonitor.h"

#include <utility>

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/DeclaredShortcuts.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "platform/KeyEventSource.h"

namespace murmela {

namespace {

constexpr quint64 kControlOption = HotkeyModifier::Control | HotkeyModifier::Option;

void call(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

void call(const std::function<void(int)> &callback, int slot)
{
    if (callback)
        callback(slot);
}

bool shortcutModifiersHeld(quint64 flags)
{
    return (flags & kControlOption) == kControlOption && !(flags & HotkeyModifier::Command);
}

} // namespace

NotesHotkeyMonitor::NotesHotkeyMonitor(KeyEventSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    // Connected before any HotkeyMonitor of ours is made, so that the keys of a hold are followed
    // before the voice-note binding's monitor reports an edge of the same event.
    if (m_source) {
        connect(m_source, &KeyEventSource::keyEvent, this, &NotesHotkeyMonitor::onKeyEvent);
        connect(m_source, &KeyEventSource::captureLost, this, &NotesHotkeyMonitor::onCaptureLost);
    }
}

NotesHotkeyMonitor::~NotesHotkeyMonitor()
{
    // Going away is not a release the owner should act on.
    m_captureHeld = false;
    m_heldSlot = 0;
    stop();
}

HotkeyBinding NotesHotkeyMonitor::fixedBinding(quint16 keyCode)
{
    return {HotkeyHoldKind::Chord, keyCode, kControlOption, HotkeyTrigger::Hold};
}

int NotesHotkeyMonitor::slotForKeyCode(quint16 keyCode)
{
    for (int slot = 1; slot <= 8; ++slot) {
        if (kDigitKeyCodes[slot - 1] == keyCode)
            return slot;
    }
    return 0;
}

void NotesHotkeyMonitor::start(const HotkeyBinding &captureBinding, bool captures)
{
    stop();
    m_captureBinding = captureBinding;
    m_captures = captures;
    m_running = true;
    if (!m_source)
        return;

    QList<quint16> keys {kOpenNotesKeyCode, kScratchpadKeyCode};
    if (captures)
        keys.append(QList<quint16>(std::begin(kDigitKeyCodes), std::end(kDigitKeyCodes)));
    QList<ConsumedChord> chords;
    QList<DeclaredShortcut> shortcuts;
    for (const quint16 key : std::as_const(keys)) {
        chords.append({key, kControlOption});
        const int slot = slotForKeyCode(key);
        const QString id = slot != 0   ? QStringLiteral("notes_destination_%1").arg(slot)
            : key == kOpenNotesKeyCode ? QStringLiteral("notes_open")
                                       : QStringLiteral("notes_scratchpad");
        shortcuts.append(declaredShortcutFor(id, fixedBinding(key)));
    }
    m_source->declareShortcuts(this, shortcuts);
    m_source->setConsumedChords(this, chords);
    // Held even when the keyboard cannot be reached now: whoever reopens it opens it for us too.
    m_source->acquire();
    m_acquired = true;

    if (!captures)
        return;
    m_captureMonitor = std::make_unique<HotkeyMonitor>(m_source, false, QStringLiteral("notes_voice_note"));
    connect(m_captureMonitor.get(), &HotkeyMonitor::pressed, this, &NotesHotkeyMonitor::onCaptureMonitorPressed);
    connect(m_captureMonitor.get(), &HotkeyMonitor::released, this, &NotesHotkeyMonitor::onCaptureMonitorReleased);
    m_captureMonitor->start(captureBinding);
}

void NotesHotkeyMonitor::stop()
{
    if (m_captureMonitor) {
        // Its release of a held binding is ours to report, below.
        m_captureMonitor->disconnect(this);
        m_captureMonitor->stop();
        m_captureMonitor.reset();
    }
    if (m_source) {
        m_source->setConsumedChords(this, {});
        m_source->declareShortcuts(this, {});
        if (std::exchange(m_acquired, false))
            m_source->relinquish();
    }
    m_running = false;
    // Stopping in the middle of a hold ends the recording as a release would.
    releaseHold();
}

void NotesHotkeyMonitor::onKeyEvent(const KeyEvent &event)
{
    if (!m_running)
        return;
    // Releases first, with any modifiers: the hold ends with its chord's last key.
    if (holding() && followHold(event)) {
        releaseHold();
        return;
    }
    if (event.type != KeyEvent::Type::KeyDown || event.isRepeat || !shortcutModifiersHeld(event.flags))
        return;
    if (event.keyCode == kOpenNotesKeyCode) {
        call(onOpenNotes);
        return;
    }
    if (event.keyCode == kScratchpadKeyCode) {
        if (!holding())
            call(onToggleScratchpad);
        return;
    }
    const int slot = m_captures ? slotForKeyCode(event.keyCode) : 0;
    if (slot == 0 || holding())
        return;
    m_heldSlot = slot;
    beginHold(event.keyCode, kControlOption);
    m_hold.modifiersDown = event.flags & kControlOption;
    call(onDestinationCapturePress, slot);
}

bool NotesHotkeyMonitor::followHold(const KeyEvent &event)
{
    // A voice-note binding of one key (the function key, a modifier alone) ends with its monitor.
    if (m_hold.keyCode == 0)
        return false;
    if (event.keyCode == m_hold.keyCode && event.type == KeyEvent::Type::KeyUp) {
        m_hold.keyDown = false;
        // A source that hears only declared shortcuts reports the end with the modifiers the
        // shortcut was declared with: what the keyboard holds now decides.
        m_hold.modifiersDown = event.flags & m_source->heldKeys().flags & m_hold.modifiers;
    } else {
        if (event.keyCode == m_hold.keyCode && event.type == KeyEvent::Type::KeyDown)
            m_hold.keyDown = true;
        m_hold.modifiersDown = event.flags & m_hold.modifiers;
    }
    return !m_hold.keyDown && m_hold.modifiersDown == 0;
}

void NotesHotkeyMonitor::beginHold(quint16 keyCode, quint64 modifiers)
{
    m_hold = {keyCode, modifiers & HotkeyModifier::FourModifiers, true, modifiers & HotkeyModifier::FourModifiers};
}

void NotesHotkeyMonitor::releaseHold()
{
    m_hold = {};
    if (std::exchange(m_captureHeld, false)) {
        call(onCaptureRelease);
        return;
    }
    if (const int slot = std::exchange(m_heldSlot, 0))
        call(onDestinationCaptureRelease, slot);
}

void NotesHotkeyMonitor::onCaptureLost()
{
    // The key-up may never come: the recording ends here rather than running on.
    if (holding()) {
        MurmelaLog::info(QStringLiteral("Notes hotkeys: keyboard capture lost during a hold, released"));
        releaseHold();
    }
    if (m_running && m_acquired)
        m_source->reopen();
}

void NotesHotkeyMonitor::onCaptureMonitorPressed()
{
    if (holding())
        return;
    m_captureHeld = true;
    if (m_captureBinding.kind == HotkeyHoldKind::Chord)
        beginHold(m_captureBinding.keyCode, m_captureBinding.modifiers);
    call(onCapturePress);
}

void NotesHotkeyMonitor::onCaptureMonitorReleased()
{
    // The monitor lets go of a chord as soon as it is broken; ours ends with its last key.
    if (m_captureHeld && m_captureBinding.kind != HotkeyHoldKind::Chord)
        releaseHold();
}

} // namespace murmela

#include "moc_NotesHotkeyMonitor.cpp"
