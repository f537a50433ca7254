#include "base/FaultPoints.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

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

void holdAt(const char *step, const std::atomic<bool> &stop)
{
    if (qgetenv("MURMELA_HOLD_AT") != step)
        return;
    const QString file = qEnvironmentVariable("MURMELA_HOLD_FILE");
    // Tells the test that the thread stands here now.
    if (!file.isEmpty() && QFileInfo::exists(file))
        (void)QFile(file + QStringLiteral(".held")).open(QIODevice::WriteOnly);
    // Looked at often enough that the test's release is taken up at once; the test waits on what
    // the held task then does, never on this pace.
    while (!file.isEmpty() && !stop.load() && QFileInfo::exists(file))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

void holdAt(const char *, const std::atomic<bool> &) { }

#endif

} // namespace murmela::FaultPoints
