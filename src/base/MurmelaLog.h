#pragma once

#include <QString>

namespace murmela {

// The application's log. Each message goes to the system log (syslog) and, in the order of the
// calls, as one line "<ISO-8601 UTC time> [INFO|ERROR] <message>\n" to murmela.log in the log
// folder. The resilience and runtime guards parse those lines back. Never throws; the caller
// never waits for the disk.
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
};

} // namespace murmela
