/*
 * Picks the key event source from the session's environment and asks the portal whether a Wayland
 * session can bind shortcuts; one Wayland test steers both.
 */
#include "platform/linux/KeyEventSources.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/linux/DesktopPortal.h"
#include "platform/linux/PortalGlobalShortcutsSource.h"
#include "platform/linux/X11KeyEventSource.h"

namespace murmela {

namespace {

bool waylandSession()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace

bool sessionBindsNoShortcuts(const QDBusConnection &bus)
{
    if (!waylandSession())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(DesktopPortal::service(), DesktopPortal::objectPath(),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
    // Only the kind of reply counts, not the version in it: an error, a timeout or a disconnected
    // bus all give true.
    return bus.call(get).type() != QDBusMessage::ReplyMessage;
}

std::unique_ptr<KeyEventSource> createKeyEventSource(const QString &platformName)
{
    // Tested before the platform name, since an application running through XWayland also has xcb
    // and DISPLAY.
    if (waylandSession())
        return std::make_unique<PortalGlobalShortcutsSource>();
    if (platformName == QLatin1String("xcb") && qEnvironmentVariableIsSet("DISPLAY"))
        return std::make_unique<X11KeyEventSource>();
    return nullptr;
}

} // namespace murmela
