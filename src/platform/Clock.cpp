/*
 * Holds the clock interface's out-of-line destructor and its generated signal code.
 */
#include "platform/Clock.h"

namespace murmela {

Clock::~Clock() = default;

} // namespace murmela

#include "moc_Clock.cpp"
