#pragma once

#include <QByteArray>
#include <QString>

namespace murmela {

// The application's log. Each message goes, in the order of the calls, as one line
// "<ISO-8601 UTC time> [INFO|ERROR] <message>\n" to murmela.log in the log folder, which is
// private to the user; errors also go to the system log (syslog), which other users and the
// journal may keep. The resilience and runtime guards parse those lines back. Never throws; the
// caller never waits for the disk.
class MurmelaLog final
{
public:
    MurmelaLog() = delete;

    static void info(const QString &message);
    static void error(const QString &message);

    // The log folder, created when missing.
    static QString logDirectory();
    static QString logFilePath();

    // Waits until every line queued so far is written.
    static void flush();

    // Where system log lines go (syslog(3) when none is set): tests look at them.
    using SystemLogWriter = void (*)(int priority, const QByteArray &line);
    static void setSystemLogWriter(SystemLogWriter writer);
};

} // namespace murmela
