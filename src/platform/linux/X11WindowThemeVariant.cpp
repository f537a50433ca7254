#include "platform/linux/X11WindowThemeVariant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWindow>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace murmela::X11WindowThemeVariant {

namespace {

const QNativeInterface::QX11Application *x11()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

Display *displayOf(QWindow *window)
{
    const auto *x11Application = window ? x11() : nullptr;
    return x11Application ? x11Application->display() : nullptr;
}

xcb_connection_t *connectionOf(QWindow *window)
{
    const auto *x11Application = window ? x11() : nullptr;
    return x11Application ? x11Application->connection() : nullptr;
}

// The property's name and its type's, asked for once; main thread.
struct Atoms
{
    xcb_connection_t *askedOn = nullptr;
    xcb_intern_atom_cookie_t variantAsked {};
    xcb_intern_atom_cookie_t utf8Asked {};
    bool answered = false;
    xcb_atom_t variant = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
};

Atoms &atoms()
{
    static Atoms known;
    return known;
}

void ask(xcb_connection_t *connection)
{
    Atoms &known = atoms();
    if (known.askedOn == connection)
        return;
    known = Atoms {connection};
    const auto intern = [connection](const char *name) {
        return xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    };
    known.variantAsked = intern("_GTK_THEME_VARIANT");
    known.utf8Asked = intern("UTF8_STRING");
    xcb_flush(connection);
}

xcb_atom_t answer(xcb_connection_t *connection, xcb_intern_atom_cookie_t asked)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, asked, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Waits only when prepare() did not ask long before.
bool known(xcb_connection_t *connection)
{
    ask(connection);
    Atoms &names = atoms();
    if (!names.answered) {
        names.answered = true;
        names.variant = answer(connection, names.variantAsked);
        names.utf8 = answer(connection, names.utf8Asked);
    }
    return names.variant != XCB_ATOM_NONE && names.utf8 != XCB_ATOM_NONE;
}

} // namespace

void prepare()
{
    const auto *x11Application = x11();
    if (xcb_connection_t *connection = x11Application ? x11Application->connection() : nullptr)
        ask(connection);
}

bool apply(QWindow *window, bool dark)
{
    xcb_connection_t *connection = connectionOf(window);
    if (!connection || !known(connection))
        return false;
    const auto id = xcb_window_t(window->winId());
    const Atoms &names = atoms();
    if (dark) {
        static const char value[] = "dark";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, names.variant, names.utf8, 8, 4, value);
    } else {
        xcb_delete_property(connection, id, names.variant);
    }
    xcb_flush(connection);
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
