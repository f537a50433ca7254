#pragma once

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

#include <QFile>
#include <QString>

namespace murmela::FileLock {

// Opens the lock file at `path` for reading and writing (created 0600 when `create`), never
// through a link and not inherited by child programs: a child that outlived us would otherwise
// keep the lock. -1 when it cannot be opened.
inline int open(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    int handle;
    do
        handle = ::open(native.constData(), (create ? O_CREAT : 0) | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (handle < 0 && errno == EINTR);
    return handle;
}

// flock(2) on `handle`, tried again when a signal interrupts it; 0 when it took.
inline int lock(int handle, int operation)
{
    int result;
    do
        result = ::flock(handle, operation);
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace murmela::FileLock
