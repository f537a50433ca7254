#pragma once

#include <QList>
#include <QString>

namespace murmela::test {

// A keyboard of the test's desktop, pressed as a person would. Keys are X keysyms (XK_… of
// X11/keysym.h) on every desktop.
class TestKeyboard
{
public:
    virtual ~TestKeyboard() = default;

    // Empty when the keyboard can press keys, else what is missing.
    virtual QString error() const = 0;
    // Presses or releases the key of `keysym` and waits until the desktop has it; false when the
    // keyboard has no such key.
    virtual bool key(unsigned long keysym, bool down) = 0;

    // Presses `keysyms` in order, then releases them in reverse (modifiers first: a chord).
    bool tapChord(const QList<unsigned long> &keysyms)
    {
        bool ok = true;
        for (unsigned long keysym : keysyms)
            ok = key(keysym, true) && ok;
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            ok = key(*it, false) && ok;
        return ok;
    }
};

} // namespace murmela::test
