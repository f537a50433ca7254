#include "platform/linux/InsertionPlatform.h"

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/PortalRemoteDesktopKeyboard.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XTestKeyboard.h"

namespace murmela {

namespace {

// The application that owns the accessibility focus (or the active window) stands for the
// frontmost one, and its focus and window events tell when another comes forward; activating
// another is left to the user (Wayland lets no client raise another's window).
class AccessibilityWorkspace final : public ApplicationWorkspace
{
public:
    explicit AccessibilityWorkspace(AtspiAccessibility &accessibility)
        : m_accessibility(accessibility)
    {
        connect(
            &accessibility, &AtspiAccessibility::applicationFocused, this, &ApplicationWorkspace::applicationActivated);
    }

    std::optional<RunningApplication> frontmost() override { return m_accessibility.focusedApplication(); }

    QList<RunningApplication> runningApplications(const QString &appId) override
    {
        const auto front = frontmost();
        if (front && front->appId.compare(appId, Qt::CaseInsensitive) == 0)
            return {*front};
        return {};
    }

    bool activate(const RunningApplication &app) override
    {
        const auto front = frontmost();
        return front && front->appId.compare(app.appId, Qt::CaseInsensitive) == 0;
    }
    bool canActivateAny() const override { return false; }

private:
    AtspiAccessibility &m_accessibility;
};

// A Wayland session with XWayland: an X window that is active is named by XWayland's
// _NET_ACTIVE_WINDOW (the compositor clears it while a Wayland window is active), and can be
// raised there; otherwise the accessibility focus stands for the frontmost application.
class XWaylandWorkspace final : public ApplicationWorkspace
{
public:
    XWaylandWorkspace(std::unique_ptr<X11Workspace> x11, std::unique_ptr<ApplicationWorkspace> accessibility)
        : m_x11(std::move(x11))
        , m_accessibility(std::move(accessibility))
    {
        connect(m_x11.get(), &ApplicationWorkspace::applicationActivated, this,
            &ApplicationWorkspace::applicationActivated);
        connect(m_accessibility.get(), &ApplicationWorkspace::applicationActivated, this,
            &ApplicationWorkspace::applicationActivated);
    }

    std::optional<RunningApplication> frontmost() override
    {
        if (auto front = m_x11->frontmost())
            return front;
        return m_accessibility->frontmost();
    }

    QList<RunningApplication> runningApplications(const QString &appId) override
    {
        const QList<RunningApplication> x11 = m_x11->runningApplications(appId);
        return x11.isEmpty() ? m_accessibility->runningApplications(appId) : x11;
    }

    bool activate(const RunningApplication &app) override
    {
        return (!m_x11->runningApplications(app.appId).isEmpty() && m_x11->activate(app))
            || m_accessibility->activate(app);
    }
    bool canActivateAny() const override { return false; }

    std::optional<QRect> windowFrame(const RunningApplication &app) override { return m_x11->windowFrame(app); }

private:
    std::unique_ptr<X11Workspace> m_x11;
    std::unique_ptr<ApplicationWorkspace> m_accessibility;
};

bool isWaylandSession()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// EWMH on an X11 display, XWayland's beside the accessibility focus in a Wayland session, else
// the accessibility focus alone.
std::unique_ptr<ApplicationWorkspace> chooseWorkspace(const QString &platformName, AtspiAccessibility &atspi)
{
    const bool waylandSession = isWaylandSession();
    if (!waylandSession && platformName == QLatin1String("xcb") && qEnvironmentVariableIsSet("DISPLAY")) {
        auto workspace = std::make_unique<X11Workspace>();
        if (workspace->isValid())
            return workspace;
    } else if (waylandSession && qEnvironmentVariableIsSet("DISPLAY")) {
        auto x11 = std::make_unique<X11Workspace>();
        if (x11->isValid())
            return std::make_unique<XWaylandWorkspace>(std::move(x11), std::make_unique<AccessibilityWorkspace>(atspi));
    }
    return std::make_unique<AccessibilityWorkspace>(atspi);
}

} // namespace

InsertionPlatform createInsertionPlatform(const QString &platformName)
{
    InsertionPlatform platform;
    auto accessibility = std::make_unique<AtspiAccessibility>();
    AtspiAccessibility &atspi = *accessibility;
    platform.accessibility = std::move(accessibility);
    platform.pasteboard = std::make_unique<QtPasteboard>();
    const bool waylandSession = isWaylandSession();
    if (!waylandSession && platformName == QLatin1String("xcb") && qEnvironmentVariableIsSet("DISPLAY")) {
        auto keyboard = std::make_unique<XTestKeyboard>();
        if (keyboard->isValid())
            platform.keyboard = std::move(keyboard);
    } else if (waylandSession) {
        auto keyboard = std::make_unique<PortalRemoteDesktopKeyboard>();
        if (keyboard->isAvailable())
            platform.keyboard = std::move(keyboard);
    }
    platform.workspace = chooseWorkspace(platformName, atspi);
    return platform;
}

FocusWorkspace createFocusWorkspace(const QString &platformName)
{
    FocusWorkspace focus;
    // On an X11 desktop EWMH says it all: no accessibility connection is opened for it.
    if (!isWaylandSession() && platformName == QLatin1String("xcb") && qEnvironmentVariableIsSet("DISPLAY")) {
        auto x11 = std::make_unique<X11Workspace>();
        if (x11->isValid()) {
            focus.workspace = std::move(x11);
            return focus;
        }
    }
    auto accessibility = std::make_unique<AtspiAccessibility>();
    focus.workspace = chooseWorkspace(platformName, *accessibility);
    focus.accessibility = std::move(accessibility);
    return focus;
}

} // namespace murmela
