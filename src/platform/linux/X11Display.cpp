#include "platform/linux/X11Display.h"

namespace murmela::X11Display {

namespace {

int countProtocolError(Display *, XErrorEvent *)
{
    ++protocolErrors();
    return 0;
}

// A broken display connection must not end the process: its users notice and report it.
void ignoreIoErrorExit(Display *, void *) { }

} // namespace

std::atomic<int> &protocolErrors()
{
    static std::atomic<int> count {0};
    return count;
}

Display *open()
{
    XSetErrorHandler(&countProtocolError);
    Display *display = XOpenDisplay(nullptr);
    if (display)
        XSetIOErrorExitHandler(display, &ignoreIoErrorExit, nullptr);
    return display;
}

} // namespace murmela::X11Display
