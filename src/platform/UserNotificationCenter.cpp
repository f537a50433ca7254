/*
 * Defines the notification service interface's virtual destructor; showing a request is left to
 * subclasses.
 */
#include "platform/UserNotificationCenter.h"

namespace murmela {

UserNotificationCenter::~UserNotificationCenter() = default;

} // namespace murmela
