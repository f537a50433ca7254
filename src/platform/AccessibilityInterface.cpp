/*
 * Gives the interface its virtual destructor, defined outside the header.
 */
#include "platform/AccessibilityInterface.h"

namespace murmela {

AccessibilityInterface::~AccessibilityInterface() = default;

} // namespace murmela
