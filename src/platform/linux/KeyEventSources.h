#pragma once

#include <memory>

#include <QDBusConnection>

#include "platform/KeyEventSource.h"

namespace murmela {

// The keyboard of the running session: the GlobalShortcuts portal in a Wayland session (whose
// XWayland display sees only X clients), RECORD when the application runs on a real X display;
// none otherwise.
std::unique_ptr<KeyEventSource> createKeyEventSource(const QString &platformName);

// A Wayland session whose desktop portal offers no GlobalShortcuts (GNOME 43, wlroots): no key
// can start a dictation there. Asks the session bus and waits for its answer (command line only).
bool sessionBindsNoShortcuts(const QDBusConnection &bus = QDBusConnection::sessionBus());

} // namespace murmela
