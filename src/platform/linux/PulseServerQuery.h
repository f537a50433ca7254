#pragma once

#include <functional>

struct pa_context;
struct pa_operation;

namespace murmela {

// Asks the sound server of PULSE_SERVER (or the default one) one question on a main loop of the
// calling thread: connects, starts `ask` once the connection is ready and runs until `answered()`
// says so, the connection fails or `timeoutMs` pass. Blocks; whether the question was answered.
bool askPulseServer(
    int timeoutMs, const std::function<pa_operation *(pa_context *)> &ask, const std::function<bool()> &answered);

} // namespace murmela
