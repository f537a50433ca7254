#pragma once

#include <QFile>

namespace murmela::bench {

// The kilobytes of one line of a process's /proc status ("VmHWM:", "VmRSS:"), this one's unless
// `process` names another's id; -1 when it cannot be read.
inline long statusKilobytes(const QByteArray &key, const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Kilobytes of the process's peak resident memory since the last resetPeak().
inline long peakKilobytes()
{
    return statusKilobytes("VmHWM:");
}

// Kilobytes of the process's resident memory now.
inline long residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

// Starts the peak over from the memory in use now.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace murmela::bench
