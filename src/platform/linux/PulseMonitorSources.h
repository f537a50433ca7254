#pragma once

#include "platform/SystemAudioSources.h"

namespace murmela {

// Monitor sources as Qt Multimedia lists the inputs, else as PulseAudio (or PipeWire's PulseAudio
// server) lists its sources.
class PulseMonitorSources final : public SystemAudioSources
{
public:
    QCoro::Task<bool> monitorSourceListed() override;

    // Asks the server of PULSE_SERVER (or the default one) for its sources; blocks up to `timeoutMs`.
    static bool serverListsMonitor(int timeoutMs = 2000);
};

} // namespace murmela
