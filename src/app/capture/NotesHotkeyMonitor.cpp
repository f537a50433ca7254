#include "app/capture/NotesHotkeyMonitor.h"

#include "dictation/hotkeys/HotkeyMonitor.h"

namespace murmela {

namespace {

void call(const std::function<void()> &callback)
{
    if (callback)
        callback();
}

} // namespace

NotesHotkeyMonitor::NotesHotkeyMonitor(KeyEventSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
}

NotesHotkeyMonitor::~NotesHotkeyMonitor()
{
    stop();
}

HotkeyBinding NotesHotkeyMonitor::fixedBinding(quint16 keyCode)
{
    return {HotkeyHoldKind::Chord, keyCode, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Hold};
}

HotkeyMonitor &NotesHotkeyMonitor::add(quint16 keyCode, const QString &shortcutId)
{
    auto monitor = std::make_unique<HotkeyMonitor>(m_source, false, shortcutId);
    monitor->start(fixedBinding(keyCode));
    m_monitors.push_back(std::move(monitor));
    return *m_monitors.back();
}

void NotesHotkeyMonitor::start(const HotkeyBinding &captureBinding, bool captures)
{
    stop();
    m_captureBinding = captureBinding;
    m_running = true;
    if (!m_source)
        return;

    connect(&add(kOpenNotesKeyCode, QStringLiteral("notes_open")), &HotkeyMonitor::pressed, this,
        [this] { call(onOpenNotes); });
    connect(&add(kScratchpadKeyCode, QStringLiteral("notes_scratchpad")), &HotkeyMonitor::pressed, this, [this] {
        if (!m_captureHeld && m_heldDigit == 0)
            call(onToggleScratchpad);
    });
    if (!captures)
        return;

    auto capture = std::make_unique<HotkeyMonitor>(m_source, false, QStringLiteral("notes_voice_note"));
    connect(capture.get(), &HotkeyMonitor::pressed, this, [this] {
        m_captureHeld = true;
        call(onCapturePress);
    });
    connect(capture.get(), &HotkeyMonitor::released, this, [this] {
        m_captureHeld = false;
        call(onCaptureRelease);
    });
    capture->start(captureBinding);
    m_monitors.push_back(std::move(capture));
    for (int slot = 1; slot <= 8; ++slot) {
        HotkeyMonitor &digit = add(kDigitKeyCodes[slot - 1], QStringLiteral("notes_destination_%1").arg(slot));
        connect(&digit, &HotkeyMonitor::pressed, this, [this, slot] {
            if (m_heldDigit != 0 || m_captureHeld)
                return;
            m_heldDigit = slot;
            if (onDestinationCapturePress)
                onDestinationCapturePress(slot);
        });
        connect(&digit, &HotkeyMonitor::released, this, [this, slot] {
            if (m_heldDigit != slot)
                return;
            m_heldDigit = 0;
            if (onDestinationCaptureRelease)
                onDestinationCaptureRelease(slot);
        });
    }
}

void NotesHotkeyMonitor::stop()
{
    // Stopping releases a held key; its callback must not run once we are stopping.
    std::vector<std::unique_ptr<HotkeyMonitor>> monitors = std::move(m_monitors);
    m_monitors.clear();
    for (auto &monitor : monitors) {
        monitor->disconnect(this);
        monitor->stop();
    }
    m_running = false;
    m_captureHeld = false;
    m_heldDigit = 0;
}

} // namespace murmela
