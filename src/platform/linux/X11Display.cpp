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

std::vector<unsigned long> cardinals(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> result;
    if (XGetWindowProperty(
            display, window, property, 0, 4096, False, type, &actualType, &format, &count, &remaining, &data)
            == Success
        && data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        result.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return result;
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
