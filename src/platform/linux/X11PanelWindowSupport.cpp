#include "platform/linux/X11PanelWindowSupport.h"

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/linux/X11Display.h"

namespace murmela {

struct X11PanelWindowSupport::Private
{
    X11Display::Pointer display {X11Display::open()};
    bool hasShape = false;
};

X11PanelWindowSupport::X11PanelWindowSupport()
    : d(std::make_unique<Private>())
{
    int eventBase = 0;
    int errorBase = 0;
    d->hasShape = d->display && XShapeQueryExtension(d->display.get(), &eventBase, &errorBase);
}

X11PanelWindowSupport::~X11PanelWindowSupport() = default;

bool X11PanelWindowSupport::hasCompositor()
{
    if (!d->display)
        return false;
    Display *display = d->display.get();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, selection) != None;
}

void X11PanelWindowSupport::setInputRegion(quintptr windowId, const QList<QRect> &rects)
{
    if (!d->hasShape || windowId == 0)
        return;
    std::vector<XRectangle> shape;
    shape.reserve(size_t(rects.size()));
    for (const QRect &rect : rects)
        shape.push_back(
            {short(rect.x()), short(rect.y()), (unsigned short)(rect.width()), (unsigned short)(rect.height())});
    Display *display = d->display.get();
    XShapeCombineRectangles(
        display, Window(windowId), ShapeInput, 0, 0, shape.data(), int(shape.size()), ShapeSet, Unsorted);
    XFlush(display);
}

void X11PanelWindowSupport::showOnAllDesktops(quintptr windowId)
{
    if (!d->display || windowId == 0)
        return;
    Display *display = d->display.get();
    const unsigned long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, Window(windowId), XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    XFlush(display);
}

void X11PanelWindowSupport::markAsNotification(quintptr windowId)
{
    if (!d->display || windowId == 0)
        return;
    Display *display = d->display.get();
    const Atom notification = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    XChangeProperty(display, Window(windowId), XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<const unsigned char *>(&notification), 1);
    XFlush(display);
}

void X11PanelWindowSupport::skipTaskbarAndPager(quintptr windowId)
{
    if (!d->display || windowId == 0)
        return;
    Display *display = d->display.get();
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    const Atom skipPager = XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, Window(windowId), &attributes) && attributes.map_state != IsUnmapped) {
        // A mapped window's state belongs to the window manager: ask it to add ours.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(windowId);
        event.xclient.message_type = property;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // _NET_WM_STATE_ADD
        event.xclient.data.l[1] = long(skipTaskbar);
        event.xclient.data.l[2] = long(skipPager);
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent(
            display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
        return;
    }
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(
            display, Window(windowId), property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (type == XA_ATOM && format == 32) {
            const auto *atoms = reinterpret_cast<const Atom *>(data);
            states.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    for (const Atom state : {skipTaskbar, skipPager})
        if (std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    // Before the map a client writes the state itself; Qt adds its own atoms to it when it maps.
    XChangeProperty(display, Window(windowId), property, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char *>(states.data()), int(states.size()));
    // Another connection maps the window: the property must be in place before that request.
    XSync(display, False);
}

} // namespace murmela
