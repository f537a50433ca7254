#pragma once

#include <QString>

namespace murmela {

// Writes a crash report when the process dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT, in
// the ".ips" shape that CrashReportScanner reads ("Murmela-<time>-<pid>.ips"), then lets the
// signal take its default course. Everything the handler needs is prepared here, so that the
// handler itself only uses async-signal-safe calls.
class CrashHandler final
{
public:
    CrashHandler() = delete;

    // Installs the handlers, writing into `directory` (created when missing). Installing again
    // replaces the folder and the incident identifier. False when the folder cannot be used.
    static bool install(const QString &directory);

    // The exception name the crash catalogue matches for a signal ("EXC_BAD_ACCESS" for SIGSEGV).
    static const char *exceptionType(int signal);
};

} // namespace murmela
