/*
 * Defines the appearance interface's destructor and pulls in the generated code behind its
 * signals.
 */
#include "platform/SystemAppearance.h"

namespace murmela {

SystemAppearance::~SystemAppearance() = default;

} // namespace murmela

#include "moc_SystemAppearance.cpp"
