#include "platform/linux/X11Workspace.h"

#include <mutex>

#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/linux/X11Display.h"

namespace murmela {

namespace {

using DisplayPtr = X11Display::Pointer;
using X11Display::cardinals;

QString utf8Property(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QString result;
    if (XGetWindowProperty(
            display, window, property, 0, 1024, False, type, &actualType, &format, &count, &remaining, &data)
            == Success
        && data && format == 8)
        result = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return result;
}

} // namespace

struct X11Workspace::Private
{
    std::mutex mutex;
    DisplayPtr query;
    DisplayPtr events;
    std::unique_ptr<QSocketNotifier> notifier;
    Atom activeWindow = None;
    Atom clientList = None;
    Atom clientListStacking = None;
    Atom wmPid = None;
    Atom wmName = None;
    Atom utf8String = None;
    Atom supportingCheck = None;
    std::optional<RunningApplication> lastFrontmost;

    RunningApplication describe(Window window)
    {
        Display *display = query.get();
        RunningApplication app;
        app.windowId = qint64(window);
        XClassHint hint {nullptr, nullptr};
        if (XGetClassHint(display, window, &hint)) {
            app.appId = QString::fromLocal8Bit(hint.res_class ? hint.res_class : hint.res_name);
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
        const auto pid = cardinals(display, window, wmPid, XA_CARDINAL);
        app.pid = pid.empty() ? 0 : qint64(pid.front());
        app.name = utf8Property(display, window, wmName, utf8String);
        if (app.name.isEmpty())
            app.name = utf8Property(display, window, XA_WM_NAME, XA_STRING);
        return app;
    }

    std::optional<RunningApplication> frontmostLocked()
    {
        if (!query)
            return std::nullopt;
        const auto active = cardinals(query.get(), DefaultRootWindow(query.get()), activeWindow, XA_WINDOW);
        if (active.empty() || active.front() == None)
            return std::nullopt;
        return describe(Window(active.front()));
    }
};

X11Workspace::X11Workspace(QObject *parent)
    : ApplicationWorkspace(parent)
    , d(std::make_unique<Private>())
{
    d->query.reset(X11Display::open());
    d->events.reset(X11Display::open());
    if (!d->query || !d->events) {
        d->query.reset();
        d->events.reset();
        return;
    }
    Display *display = d->query.get();
    d->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    d->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    d->clientListStacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    d->wmPid = XInternAtom(display, "_NET_WM_PID", False);
    d->wmName = XInternAtom(display, "_NET_WM_NAME", False);
    d->utf8String = XInternAtom(display, "UTF8_STRING", False);
    d->supportingCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    d->lastFrontmost = d->frontmostLocked();

    XSelectInput(d->events.get(), DefaultRootWindow(d->events.get()), PropertyChangeMask);
    XFlush(d->events.get());
    d->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(d->events.get()), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &X11Workspace::onDisplayEvents);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::isValid() const
{
    return d->query != nullptr;
}

std::optional<RunningApplication> X11Workspace::frontmost()
{
    std::lock_guard lock(d->mutex);
    return d->frontmostLocked();
}

std::optional<qint64> X11Workspace::frontmostProcessId()
{
    std::lock_guard lock(d->mutex);
    if (!d->query)
        return std::nullopt;
    Display *display = d->query.get();
    const auto active = cardinals(display, DefaultRootWindow(display), d->activeWindow, XA_WINDOW);
    if (active.empty() || active.front() == None)
        return std::nullopt;
    const auto pid = cardinals(display, Window(active.front()), d->wmPid, XA_CARDINAL);
    return pid.empty() ? 0 : qint64(pid.front());
}

QList<RunningApplication> X11Workspace::runningApplications(const QString &appId)
{
    std::lock_guard lock(d->mutex);
    QList<RunningApplication> result;
    if (!d->query || appId.isEmpty())
        return result;
    Display *display = d->query.get();
    auto windows = cardinals(display, DefaultRootWindow(display), d->clientListStacking, XA_WINDOW);
    if (windows.empty())
        windows = cardinals(display, DefaultRootWindow(display), d->clientList, XA_WINDOW);
    // The stacking list runs from the bottom up: the window on top was active last.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        RunningApplication app = d->describe(Window(*it));
        if (app.appId.compare(appId, Qt::CaseInsensitive) == 0)
            result.append(app);
    }
    return result;
}

bool X11Workspace::activate(const RunningApplication &app)
{
    std::lock_guard lock(d->mutex);
    if (!d->query)
        return false;
    Display *display = d->query.get();
    Window window = app.windowId ? Window(*app.windowId) : None;
    if (window == None)
        return false;
    const Window root = DefaultRootWindow(display);
    if (cardinals(display, root, d->supportingCheck, XA_WINDOW).empty()) {
        // No window manager: nobody answers the request, so do its work.
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
        return true;
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = d->activeWindow;
    event.xclient.format = 32;
    // Source 2 (a pager acting for the user): window managers' focus-stealing rules let it through.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return sent != 0;
}

std::optional<QRect> X11Workspace::windowFrame(const RunningApplication &app)
{
    std::lock_guard lock(d->mutex);
    if (!d->query || !app.windowId)
        return std::nullopt;
    Display *display = d->query.get();
    const Window window = Window(*app.windowId);
    const int errorsBefore = X11Display::protocolErrors().load();
    XWindowAttributes attributes {};
    Window child = None;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    XSync(display, False);
    // The window may have gone between the two requests.
    if (X11Display::protocolErrors().load() != errorsBefore)
        return std::nullopt;
    QRect frame(x, y, attributes.width, attributes.height);
    const Atom extentsAtom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const auto extents = cardinals(display, window, extentsAtom, XA_CARDINAL);
    if (extents.size() == 4)
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    return frame;
}

QString X11Workspace::desktopFileId(const RunningApplication &app)
{
    std::lock_guard lock(d->mutex);
    if (!d->query || !app.windowId)
        return {};
    Display *display = d->query.get();
    const Window window = Window(*app.windowId);
    for (const char *name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        QString id = utf8Property(display, window, XInternAtom(display, name, False), d->utf8String).trimmed();
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty())
            return id;
    }
    return {};
}

void X11Workspace::onDisplayEvents()
{
    bool activeChanged = false;
    while (XPending(d->events.get()) > 0) {
        XEvent event;
        XNextEvent(d->events.get(), &event);
        if (event.type == PropertyNotify && event.xproperty.atom == d->activeWindow)
            activeChanged = true;
    }
    if (!activeChanged)
        return;
    std::optional<RunningApplication> now = frontmost();
    if (!now || now == d->lastFrontmost)
        return;
    const bool sameApplication
        = d->lastFrontmost && d->lastFrontmost->appId == now->appId && d->lastFrontmost->pid == now->pid;
    d->lastFrontmost = now;
    if (!sameApplication)
        Q_EMIT applicationActivated(*now);
}

} // namespace murmela

#include "moc_X11Workspace.cpp"
