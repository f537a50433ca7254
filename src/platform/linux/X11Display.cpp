#include "platform/linux/X11Display.h"

namespace murmela::X11Display {

namespace {

int countProtocolError(Display *, XErrorEvent *)
{
    ++protocolErrors();
    return 0;
}

// A broken display connection must not end the process: its users notice and report it. Xlib's
// own handler of the broken connection exits by itself, before the exit handler is asked.
int ignoreIoError(Display *)
{
    return 0;
}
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
    XSetIOErrorHandler(&ignoreIoError);
    Display *display = XOpenDisplay(nullptr);
    if (display)
        XSetIOErrorExitHandler(display, &ignoreIoErrorExit, nullptr);
    return display;
}

} // namespace murmela::X11Display
