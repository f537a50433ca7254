#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <X11/Xlib.h>

namespace murmela::X11Display {

// Protocol errors of our own requests (a grab another client holds, a window that vanished) are
// expected; Xlib's default handler would end the process. One handler for every connection of the
// process (Xlib keeps one), counting them.
std::atomic<int> &protocolErrors();

// Opens the display of $DISPLAY with the counting handler and without Xlib's exit on a broken
// connection; null when it cannot be opened.
Display *open();

// The items of a window property of 32-bit format (Xlib hands them over as longs); empty when
// the window has none of `type`.
std::vector<unsigned long> cardinals(Display *display, Window window, Atom property, Atom type);

struct Closer
{
    void operator()(Display *display) const
    {
        if (display)
            XCloseDisplay(display);
    }
};
using Pointer = std::unique_ptr<Display, Closer>;

} // namespace murmela::X11Display
