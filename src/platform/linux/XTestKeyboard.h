#pragma once

#include <memory>

#include "platform/SyntheticKeyboard.h"

namespace murmela {

// Synthetic keys on an X11 display through the XTEST extension. Typing presses the key that
// carries each character's keysym (with Shift for the second level); a character the keyboard
// map lacks is put for the time of the typing on a key code that carries nothing, and the map is
// put back afterwards. One connection of its own behind a lock: callable from any thread.
class XTestKeyboard final : public SyntheticKeyboard
{
public:
    XTestKeyboard();
    ~XTestKeyboard() override;

    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    /// Whether the display could be opened and offers XTEST.
    bool isValid() const;

    QString name() const override { return QStringLiteral("xtest"); }
    bool releaseModifiers() override;
    bool paste(PasteChord chord) override;
    bool typeText(const QString &text) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace murmela
