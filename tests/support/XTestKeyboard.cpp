/*
 * Presses keys on an X display through XTEST: the constructor opens the connection and records why
 * it cannot be used, and key() maps a keysym to that display's keycode and fakes one press or
 * release.
 */
#include "support/XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace murmela::test {

XTestKeyboard::XTestKeyboard()
{
    Display *display = XOpenDisplay(nullptr);
    m_display = display;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display)
        m_error = QStringLiteral("no X display");
    else if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        m_error = QStringLiteral("no XTEST extension");
}

XTestKeyboard::~XTestKeyboard()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

bool XTestKeyboard::key(unsigned long keysym, bool down)
{
    auto *display = static_cast<Display *>(m_display);
    if (!display)
        return false;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // A keysym that no key of the current layout carries gives keycode 0 and is refused.
    if (!code || !XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime))
        return false;
    // Waits until the server has processed the event, so events of successive calls keep their
    // order.
    XSync(display, False);
    return true;
}

} // namespace murmela::test
