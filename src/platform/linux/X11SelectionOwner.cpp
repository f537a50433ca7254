#include "platform/linux/X11SelectionOwner.h"

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include "platform/linux/X11Display.h"

namespace murmela {

namespace {

// The mask of a client's resource ids: every client of the server shares it, the rest of an id
// is the client's base.
unsigned long resourceMask()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    unsigned long mask = 0;
    if (!xcb_connection_has_error(connection))
        mask = xcb_get_setup(connection)->resource_id_mask;
    xcb_disconnect(connection);
    return mask;
}

} // namespace

struct X11SelectionOwner::Private
{
    X11Display::Pointer display;
    Atom clipboard = None;
    Atom wmPid = None;
    Atom clientList = None;
    unsigned long mask = 0;

    Window describe(::Window window)
    {
        Window described;
        XClassHint hint {nullptr, nullptr};
        if (XGetClassHint(display.get(), window, &hint)) {
            const char *name = hint.res_class && *hint.res_class ? hint.res_class : hint.res_name;
            described.wmClass = name ? QString::fromLocal8Bit(name) : QString();
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
        const auto pid = X11Display::cardinals(display.get(), window, wmPid, XA_CARDINAL);
        described.pid = pid.empty() ? 0 : qint64(pid.front());
        return described;
    }

    // A window of the same client that tells: the managed windows first, then the root's
    // children (unmapped top-levels stay there, and without a window manager all do).
    std::optional<Window> sameClient(::Window owner)
    {
        if (!mask)
            return std::nullopt;
        const unsigned long base = owner & ~mask;
        const ::Window root = DefaultRootWindow(display.get());
        std::vector<unsigned long> candidates = X11Display::cardinals(display.get(), root, clientList, XA_WINDOW);
        ::Window rootReturn = None;
        ::Window parent = None;
        ::Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display.get(), root, &rootReturn, &parent, &children, &count) && children) {
            candidates.insert(candidates.end(), children, children + count);
            XFree(children);
        }
        for (const unsigned long candidate : candidates) {
            if ((candidate & ~mask) != base || candidate == owner)
                continue;
            const Window described = describe(::Window(candidate));
            if (!described.wmClass.isEmpty() || described.pid > 0)
                return described;
        }
        return std::nullopt;
    }
};

X11SelectionOwner::X11SelectionOwner()
    : d(std::make_unique<Private>())
{
    d->display.reset(X11Display::open());
    if (!d->display)
        return;
    d->clipboard = XInternAtom(d->display.get(), "CLIPBOARD", False);
    d->wmPid = XInternAtom(d->display.get(), "_NET_WM_PID", False);
    d->clientList = XInternAtom(d->display.get(), "_NET_CLIENT_LIST", False);
    d->mask = resourceMask();
}

X11SelectionOwner::~X11SelectionOwner() = default;

std::optional<X11SelectionOwner::Window> X11SelectionOwner::clipboardOwner()
{
    if (!d->display)
        return std::nullopt;
    const ::Window owner = XGetSelectionOwner(d->display.get(), d->clipboard);
    if (owner == None)
        return std::nullopt;
    const Window described = d->describe(owner);
    if (!described.wmClass.isEmpty() || described.pid > 0)
        return described;
    return d->sameClient(owner).value_or(described);
}

} // namespace murmela
