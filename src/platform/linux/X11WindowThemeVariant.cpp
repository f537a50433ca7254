#include "platform/linux/X11WindowThemeVariant.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace murmela::X11WindowThemeVariant {

namespace {

Display *displayOf(QWindow *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

bool apply(QWindow *window, bool dark)
{
    Display *display = displayOf(window);
    if (!display)
        return false;
    const Window id = Window(window->winId());
    const Atom property = XInternAtom(display, "_GTK_THEME_VARIANT", False);
    if (dark) {
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        static const unsigned char value[] = "dark";
        XChangeProperty(display, id, property, utf8, 8, PropModeReplace, value, 4);
    } else {
        XDeleteProperty(display, id, property);
    }
    XFlush(display);
    return true;
}

QString current(QWindow *window)
{
    Display *display = displayOf(window);
    if (!display)
        return {};
    const Atom property = XInternAtom(display, "_GTK_THEME_VARIANT", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString text;
    if (XGetWindowProperty(display, Window(window->winId()), property, 0, 64, False, AnyPropertyType, &type, &format,
            &count, &after, &data)
            == Success
        && data && format == 8)
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return text;
}

} // namespace murmela::X11WindowThemeVariant
