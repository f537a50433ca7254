#include "platform/linux/KeyEventSources.h"

#include "platform/linux/PortalGlobalShortcutsSource.h"
#include "platform/linux/X11KeyEventSource.h"

namespace murmela {

std::unique_ptr<KeyEventSource> createKeyEventSource(const QString &platformName)
{
    const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (waylandSession)
        return std::make_unique<PortalGlobalShortcutsSource>();
    if (platformName == QLatin1String("xcb") && qEnvironmentVariableIsSet("DISPLAY"))
        return std::make_unique<X11KeyEventSource>();
    return nullptr;
}

} // namespace murmela
