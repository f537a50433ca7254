/*
 * Defines the interface's virtual destructor out of line; the answers come from subclasses.
 */
#include "platform/NotificationAuthorization.h"

namespace murmela {

NotificationAuthorization::~NotificationAuthorization() = default;

} // namespace murmela
