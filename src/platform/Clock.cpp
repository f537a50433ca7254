#include "platform/Clock.h"

namespace murmela {

Clock::~Clock() = default;

} // namespace murmela
