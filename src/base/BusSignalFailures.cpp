/*
 * Keeps a process-wide count of D-Bus signal connections that failed, logging each as it is
 * recorded and letting callers take some off the count again.
 */
#include "base/BusSignalFailures.h"

#include <atomic>

#include <QtGlobal>

#include "base/MurmelaLog.h"

namespace murmela::BusSignalFailures {

namespace {

std::atomic<int> failures {0};

} // namespace

void record(const QString &what)
{
    ++failures;
    const QString line = QStringLiteral("D-Bus signal not connected: ") + what;
    MurmelaLog::error(line);
    qWarning("%s", qUtf8Printable(line));
}

int count()
{
    return failures.load();
}

void forgive(int forgiven)
{
    failures -= forgiven;
}

} // namespace murmela::BusSignalFailures
