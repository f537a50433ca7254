#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "foundation/config/HotkeyBinding.h"
#include "platform/KeyEvent.h"

namespace murmela {

class HotkeyMonitor;
class KeyEventSource;

// The notes shortcuts over the dictation keyboard: Control+Option+O opens Notes, Control+Option+S
// toggles the scratchpad (not while a capture key is held), Control+Option+1 to 8 held record a
// voice note into that voice slot, and the voice-note binding held records one into slot 1. The
// shortcuts count only without Command. One hold at a time: while one is held, the other kind of
// press and a second slot are ignored. A hold ends when the last key of its chord goes up,
// whichever that is, when capture of the keyboard is lost, or at stop(). Callbacks come on the
// main thread. Without a keyboard nothing is captured.
class NotesHotkeyMonitor final : public QObject
{
    Q_OBJECT

public:
    explicit NotesHotkeyMonitor(KeyEventSource *source, QObject *parent = nullptr);
    ~NotesHotkeyMonitor() override;

    // Stops first, so that a restart never leaves old captures behind. Without `captures` only the
    // open and scratchpad keys are taken (no notes store to record into).
    void start(const HotkeyBinding &captureBinding, bool captures = true);
    // Removes every capture; a hold in progress ends with its release callback, once.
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
    // The slot of a digit key code; 0 for any other key.
    static int slotForKeyCode(quint16 keyCode);

private:
    // The keys of the hold in progress, as the keyboard last told them.
    struct Hold
    {
        quint16 keyCode = 0;
        quint64 modifiers = 0; // those of the chord
        bool keyDown = false;
        quint64 modifiersDown = 0;
    };

    void onKeyEvent(const KeyEvent &event);
    void onCaptureLost();
    void onCaptureMonitorPressed();
    void onCaptureMonitorReleased();
    // Follows the keys of the hold; true when the last of them went up.
    bool followHold(const KeyEvent &event);
    void beginHold(quint16 keyCode, quint64 modifiers);
    // Ends the hold in progress with its release callback.
    void releaseHold();
    bool holding() const { return m_captureHeld || m_heldSlot != 0; }

    KeyEventSource *m_source;
    std::unique_ptr<HotkeyMonitor> m_captureMonitor;
    HotkeyBinding m_captureBinding;
    bool m_running = false;
    bool m_captures = false;
    bool m_acquired = false;
    bool m_captureHeld = false;
    int m_heldSlot = 0;
    Hold m_hold;
};

} // namespace murmela
