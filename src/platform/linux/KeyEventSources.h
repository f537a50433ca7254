#pragma once

#include <memory>

#include "platform/KeyEventSource.h"

namespace murmela {

// The keyboard of the running session: the GlobalShortcuts portal in a Wayland session (whose
// XWayland display sees only X clients), RECORD when the application runs on a real X display;
// none otherwise.
std::unique_ptr<KeyEventSource> createKeyEventSource(const QString &platformName);

} // namespace murmela
