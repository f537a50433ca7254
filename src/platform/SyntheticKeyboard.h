#pragma once

#include <QString>

namespace murmela {

// Key presses sent to whatever window has the keyboard focus. Calls are synchronous and may be
// made from any thread (never the main thread, where a portal's answer must be able to arrive).
class SyntheticKeyboard
{
public:
    enum class PasteChord { ControlV, ControlShiftV };

    virtual ~SyntheticKeyboard();

    /// A short name for log lines.
    virtual QString name() const = 0;
    /// Lets go of the modifiers the user may still hold (Control, Shift, Alt, Super); false when
    /// the keyboard cannot be reached.
    virtual bool releaseModifiers() = 0;
    /// Presses and releases the paste chord; false when not every key could be sent.
    virtual bool paste(PasteChord chord) = 0;
    /// Types `text` key by key, also characters the keyboard layout lacks; false as soon as one
    /// cannot be sent (those before stay typed).
    virtual bool typeText(const QString &text) = 0;
    /// A new delivery of text begins: a keyboard the user must consent to may ask again (a
    /// refusal holds for the rest of the delivery it came in, so that no second dialog follows).
    virtual void beginDelivery() { }
    /// Whether the user refused this keyboard in the current delivery (the desktop's consent
    /// dialog answered Cancel). Any thread.
    virtual bool refusedByUser() const { return false; }

    /// Whether this process sent synthetic keys now or in the last moments: a desktop may report
    /// them as presses of a global shortcut (a synthetic Ctrl on a Ctrl binding), which are ours,
    /// not the user's. Any thread.
    static bool sentRecently();

protected:
    SyntheticKeyboard() = default;

    // Held while keys are being sent (by the implementations, around each batch of keys).
    class Sending
    {
    public:
        Sending();
        ~Sending();
        Sending(const Sending &) = delete;
        Sending &operator=(const Sending &) = delete;
    };
};

} // namespace murmela
