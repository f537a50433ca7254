#include "base/FaultPoints.h"

#include <csignal>

#include <QByteArray>

namespace murmela::FaultPoints {

#ifdef MURMELA_FAULT_POINTS

void killAt(const char *step)
{
    if (qgetenv("MURMELA_KILL_AT") == step)
        std::raise(SIGKILL);
}

bool diskFullAt(qint64 bytes)
{
    bool ok = false;
    const qint64 room = qEnvironmentVariableIntValue("MURMELA_DISK_FULL_AFTER", &ok);
    return ok && bytes > room;
}

#else

void killAt(const char *) { }
bool diskFullAt(qint64)
{
    return false;
}

#endif

} // namespace murmela::FaultPoints
