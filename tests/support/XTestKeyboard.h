#pragma once

#include <QList>
#include <QString>

namespace murmela::test {

// The keyboard of the test's X display, pressed through XTEST as a person would. Keys are X
// keysyms (XK_… of X11/keysym.h).
class XTestKeyboard final
{
public:
    XTestKeyboard(); // opens the display of $DISPLAY
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    // Empty when the display opened and has XTEST, else what is missing.
    QString error() const { return m_error; }
    // Presses or releases the key of `keysym` and waits until the server has it; false when the
    // display's keyboard has no such key.
    bool key(unsigned long keysym, bool down);
    // Presses `keysyms` in order, then releases them in reverse (modifiers first: a chord).
    bool tapChord(const QList<unsigned long> &keysyms);

private:
    void *m_display = nullptr;
    QString m_error;
};

} // namespace murmela::test
