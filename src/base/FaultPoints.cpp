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

bool writeFails(const QString &path)
{
    const QString pattern = qEnvironmentVariable("MURMELA_WRITE_FAILS");
    return !pattern.isEmpty() && path.contains(pattern);
}

#else

void killAt(const char *) { }
bool diskFullAt(qint64)
{
    return false;
}

bool writeFails(const QString &)
{
    return false;
}

#endif

} // namespace murmela::FaultPoints
