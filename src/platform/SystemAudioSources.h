#pragma once

#include <QCoro/QCoroTask>

namespace murmela {

// The sound server's sources that carry the computer's own sound (a sink's monitor).
class SystemAudioSources
{
public:
    virtual ~SystemAudioSources();

    /// Whether the sound server lists a monitor source (a name ending in ".monitor"); false when
    /// it lists none or cannot be asked. Main thread; the server is asked off it.
    virtual QCoro::Task<bool> monitorSourceListed() = 0;
};

} // namespace murmela
