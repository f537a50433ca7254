/*
 * Defines the virtual destructor through which login item implementations can be deleted.
 */
#include "platform/LoginItemService.h"

namespace murmela {

LoginItemService::~LoginItemService() = default;

} // namespace murmela
