// A preload library that fails one write-like call of the process, to see what the application
// does with a full disk or a failing drive at that exact step. Counted are the calls on files
// under MURMELA_FAULTS_PREFIX (one counter for all threads): write, pwrite, writev, fsync,
// fdatasync, rename, renameat, renameat2, ftruncate, and open/openat that create a file (O_CREAT
// or O_TMPFILE). Set by the environment:
//   MURMELA_FAULTS_PREFIX   the folder whose files count; unset: the process's HOME
//   MURMELA_FAULTS_EXCLUDE  folders that do not count, separated by ':', relative to the prefix
//                           or absolute (the log, caches)
//   MURMELA_FAULTS_AT       the counted call that fails (1 is the first); 0 or unset: none fails
//   MURMELA_FAULTS_ERRNO    ENOSPC (default) or EIO
//   MURMELA_FAULTS_ARM      a file whose existence starts the count: calls before it appears
//                           (the application's start) do not count
//   MURMELA_FAULTS_LEDGER   a file where each counted call is appended as it happens,
//                           "<n>\t<call>\t<path>\n", the failed one "<n>\t<call>\t<path>\tFAILED\n",
//                           so that a killed process leaves what it did
// Only the C library's exported entry points are replaced: a call inside the C library (stdio's
// own writes) is not seen. No allocation on the counted path: it runs inside malloc-free code of
// other libraries too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#ifndef O_TMPFILE
#define O_TMPFILE 0
#endif

enum { kMaxExcluded = 8 };

static char g_prefix[PATH_MAX];
static size_t g_prefixLength;
static char g_excluded[kMaxExcluded][PATH_MAX];
static int g_excludedCount;
static char g_arm[PATH_MAX];
static atomic_int g_armed;
static unsigned long g_failAt;
static int g_errno = ENOSPC;
static int g_ledger = -1;
static atomic_ulong g_counter;

// The ledger is written with the raw system call: the replaced write() would count itself.
static void ledgerWrite(const char *text, size_t length)
{
    if (g_ledger >= 0)
        (void)syscall(SYS_write, g_ledger, text, length);
}

__attribute__((constructor)) static void setUp(void)
{
    const char *prefix = getenv("MURMELA_FAULTS_PREFIX");
    if (!prefix || !*prefix)
        prefix = getenv("HOME");
    // The paths of open files come resolved: the prefix is compared resolved too.
    if (!prefix || !*prefix || !realpath(prefix, g_prefix))
        return;
    g_prefixLength = strlen(g_prefix);
    const char *excluded = getenv("MURMELA_FAULTS_EXCLUDE");
    while (excluded && *excluded && g_excludedCount < kMaxExcluded) {
        const char *end = strchr(excluded, ':');
        const int length = (int)(end ? (size_t)(end - excluded) : strlen(excluded));
        if (length > 0 && length < PATH_MAX) {
            if (excluded[0] == '/')
                snprintf(g_excluded[g_excludedCount++], PATH_MAX, "%.*s", length, excluded);
            else
                snprintf(g_excluded[g_excludedCount++], PATH_MAX, "%s/%.*s", g_prefix, length, excluded);
        }
        excluded = end ? end + 1 : NULL;
    }
    const char *at = getenv("MURMELA_FAULTS_AT");
    g_failAt = at ? strtoul(at, NULL, 10) : 0;
    const char *error = getenv("MURMELA_FAULTS_ERRNO");
    if (error && strcmp(error, "EIO") == 0)
        g_errno = EIO;
    const char *arm = getenv("MURMELA_FAULTS_ARM");
    if (arm && *arm)
        snprintf(g_arm, sizeof g_arm, "%s", arm);
    else
        atomic_store(&g_armed, 1);
    const char *ledger = getenv("MURMELA_FAULTS_LEDGER");
    if (ledger && *ledger)
        g_ledger = (int)syscall(SYS_openat, AT_FDCWD, ledger, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // The count is this process's alone: a program it starts runs without the library.
    unsetenv("LD_PRELOAD");
}

static int armed(void)
{
    if (atomic_load(&g_armed))
        return 1;
    if (syscall(SYS_faccessat, AT_FDCWD, g_arm, F_OK, 0) != 0)
        return 0;
    atomic_store(&g_armed, 1);
    return 1;
}

static int below(const char *path, const char *folder, size_t length)
{
    return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

static int counts(const char *path)
{
    if (g_prefixLength == 0 || !below(path, g_prefix, g_prefixLength))
        return 0;
    for (int i = 0; i < g_excludedCount; ++i) {
        if (below(path, g_excluded[i], strlen(g_excluded[i])))
            return 0;
    }
    return 1;
}

// Where an open file descriptor leads ("pipe:[…]" and sockets never count).
static int pathOfFd(int fd, char *path, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = (ssize_t)syscall(SYS_readlinkat, AT_FDCWD, link, path, size - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return 1;
}

// `name` made absolute against `dirfd` (AT_FDCWD: the working folder).
static int pathAt(int dirfd, const char *name, char *path, size_t size)
{
    if (!name)
        return 0;
    if (name[0] == '/') {
        snprintf(path, size, "%s", name);
        return 1;
    }
    char folder[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (syscall(SYS_getcwd, folder, sizeof folder) < 0)
            return 0;
    } else if (!pathOfFd(dirfd, folder, sizeof folder)) {
        return 0;
    }
    snprintf(path, size, "%s/%s", folder, name);
    return 1;
}

// Counts a call on `path`; nonzero when this one is to fail, with errno set.
static int failsHere(const char *call, const char *path)
{
    if (!counts(path) || !armed())
        return 0;
    const unsigned long n = atomic_fetch_add(&g_counter, 1) + 1;
    const int fail = g_failAt != 0 && n == g_failAt;
    char line[PATH_MAX + 96];
    const int length = snprintf(line, sizeof line, "%lu\t%s\t%s%s\n", n, call, path, fail ? "\tFAILED" : "");
    if (length > 0)
        ledgerWrite(line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    if (fail)
        errno = g_errno;
    return fail;
}

static int fdFails(const char *call, int fd)
{
    if (g_prefixLength == 0)
        return 0;
    char path[PATH_MAX];
    return pathOfFd(fd, path, sizeof path) && failsHere(call, path);
}

static int pathFails(const char *call, int dirfd, const char *name)
{
    if (g_prefixLength == 0)
        return 0;
    char path[PATH_MAX];
    return pathAt(dirfd, name, path, sizeof path) && failsHere(call, path);
}

static int creates(int flags)
{
    return (flags & O_CREAT) || (O_TMPFILE && (flags & O_TMPFILE) == O_TMPFILE);
}

// The C library's own function, looked up once (a race only looks it up twice).
#define REAL(name)                                                                                                     \
    ({                                                                                                                 \
        static __typeof__(&name) real;                                                                                 \
        if (!real)                                                                                                     \
            real = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                                                         \
        real;                                                                                                          \
    })

ssize_t write(int fd, const void *buffer, size_t count)
{
    if (fdFails("write", fd))
        return -1;
    return REAL(write)(fd, buffer, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    if (fdFails("pwrite", fd))
        return -1;
    return REAL(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    if (fdFails("pwrite64", fd))
        return -1;
    return REAL(pwrite64)(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    if (fdFails("writev", fd))
        return -1;
    return REAL(writev)(fd, vector, count);
}

int fsync(int fd)
{
    if (fdFails("fsync", fd))
        return -1;
    return REAL(fsync)(fd);
}

int fdatasync(int fd)
{
    if (fdFails("fdatasync", fd))
        return -1;
    return REAL(fdatasync)(fd);
}

int ftruncate(int fd, off_t length)
{
    if (fdFails("ftruncate", fd))
        return -1;
    return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    if (fdFails("ftruncate64", fd))
        return -1;
    return REAL(ftruncate64)(fd, length);
}

int rename(const char *from, const char *to)
{
    if (pathFails("rename", AT_FDCWD, to))
        return -1;
    return REAL(rename)(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    if (pathFails("renameat", toDir, to))
        return -1;
    return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    if (pathFails("renameat2", toDir, to))
        return -1;
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

// The mode argument is there only with a flag that creates.
#define OPEN_MODE(flags, mode)                                                                                         \
    do {                                                                                                               \
        if (creates(flags)) {                                                                                          \
            va_list arguments;                                                                                         \
            va_start(arguments, flags);                                                                                \
            mode = va_arg(arguments, mode_t);                                                                          \
            va_end(arguments);                                                                                         \
        }                                                                                                              \
    } while (0)

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (creates(flags) && pathFails("open", AT_FDCWD, path))
        return -1;
    return REAL(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (creates(flags) && pathFails("open64", AT_FDCWD, path))
        return -1;
    return REAL(open64)(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (creates(flags) && pathFails("openat", dirfd, path))
        return -1;
    return REAL(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (creates(flags) && pathFails("openat64", dirfd, path))
        return -1;
    return REAL(openat64)(dirfd, path, flags, mode);
}
