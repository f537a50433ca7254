/*
 * Defines the virtual destructor that lets implementations be deleted through the interface.
 */
#include "platform/DesktopShortcuts.h"

namespace murmela {

DesktopShortcuts::~DesktopShortcuts() = default;

} // namespace murmela
