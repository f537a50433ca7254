#include "platform/linux/X11PanelWindowSupport.h"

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

} // namespace murmela
