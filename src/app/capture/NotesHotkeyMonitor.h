#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "foundation/config/HotkeyBinding.h"

namespace murmela {

class HotkeyMonitor;
class KeyEventSource;

// The notes shortcuts over the dictation keyboard: Control+Option+O opens Notes, Control+Option+S
// toggles the scratchpad (not while a capture key is held), Control+Option+1 to 8 held record a
// voice note into that voice slot, and the voice-note binding held records one into slot 1.
// Callbacks come on the main thread. Without a keyboard nothing is captured.
class NotesHotkeyMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit NotesHotkeyMonitor(KeyEventSource *source, QObject *parent = nullptr);
    ~NotesHotkeyMonitor() override;

    // Without `captures` only the open and scratchpad keys are taken (no notes store to record into).
    void start(const HotkeyBinding &captureBinding, bool captures = true);
    void stop();
    bool isRunning() const { return m_running; }
    const HotkeyBinding &captureBinding() const { return m_captureBinding; }

    std::function<void()> onCapturePress;
    std::function<void()> onCaptureRelease;
    std::function<void(int slot)> onDestinationCapturePress;
    std::function<void(int slot)> onDestinationCaptureRelease;
    std::function<void()> onOpenNotes;
    std::function<void()> onToggleScratchpad;

    // The key codes of the digits 1 to 8, in the stored (Mac) layout.
    static constexpr quint16 kDigitKeyCodes[8] = {18, 19, 20, 21, 23, 22, 26, 28};
    static constexpr quint16 kOpenNotesKeyCode = 31; // O
    static constexpr quint16 kScratchpadKeyCode = 1; // S
    // The binding of one of the fixed keys: `keyCode` held with Control and Option.
    static HotkeyBinding fixedBinding(quint16 keyCode);

private:
    HotkeyMonitor &add(quint16 keyCode, const QString &shortcutId);

    KeyEventSource *m_source;
    std::vector<std::unique_ptr<HotkeyMonitor>> m_monitors;
    HotkeyBinding m_captureBinding;
    bool m_running = false;
    bool m_captureHeld = false;
    int m_heldDigit = 0;
};

} // namespace murmela
