// Installs the crash handler and then dies the way its second argument names.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>

#include "foundation/CrashHandler.h"

// C linkage and noinline give the fault an unmangled symbol and a stack frame of its own.
extern "C" __attribute__((noinline)) void crashTargetFault(const char *kind)
{
    if (strcmp(kind, "segv") == 0) {
        // volatile keeps the compiler from dropping the store.
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (strcmp(kind, "abrt") == 0) {
        abort();
    } else if (strcmp(kind, "ill") == 0) {
        __builtin_trap();
    } else if (strcmp(kind, "fpe") == 0) {
        volatile int numerator = 7;
        volatile int zero = 0;
        volatile int result = numerator / zero;
        (void)result;
    } else if (strcmp(kind, "bus") == 0) {
        raise(SIGBUS);
    }
    // Reached for an unknown kind, and after a fault above that did not end the process.
    raise(SIGSEGV);
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: crash_target <report folder> segv|bus|abrt|ill|fpe\n");
        // Exit codes 2 and 3 set bad usage and a failed install apart from death by signal.
        return 2;
    }
    if (!murmela::CrashHandler::install(QString::fromLocal8Bit(argv[1])))
        return 3;
    crashTargetFault(argv[2]);
    return 0;
}
