#include "base/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include "base/AtomicFile.h"

namespace murmela::SettingsFiles {

namespace {

ReadResult failure(ReadStatus status, const QString &reason)
{
    return {status, {}, reason};
}

} // namespace

ReadResult read(const QString &path, qint64 maxBytes)
{
    // Non-blocking, so that opening a FIFO with no writer returns at once; the type is checked
    // on the open descriptor, so a swap between check and read cannot slip a device in.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return failure(
            error == ENOENT ? ReadStatus::missing : ReadStatus::failed, QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(ReadStatus::notRegular, QStringLiteral("not a regular file"));
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return failure(ReadStatus::tooLarge, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    ReadResult result {ReadStatus::ok, {}, {}};
    result.bytes.resize(qsizetype(info.st_size));
    qsizetype filled = 0;
    // Read to the end, but never past the cap: the file may grow while it is read.
    char chunk[8192];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            return failure(ReadStatus::failed, QString::fromLocal8Bit(std::strerror(error)));
        }
        if (count == 0)
            break;
        if (filled + count > maxBytes) {
            ::close(fd);
            return failure(ReadStatus::tooLarge, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        }
        if (filled + count > result.bytes.size())
            result.bytes.resize(filled + count);
        std::memcpy(result.bytes.data() + filled, chunk, size_t(count));
        filled += count;
    }
    ::close(fd);
    result.bytes.truncate(filled);
    return result;
}

bool writePrivate(const QString &path, const QByteArray &bytes, int *errorNumber)
{
    return AtomicFile::replace(path, bytes, 0600, nullptr, errorNumber);
}

QString keepCopy(const QString &path, const QString &suffix, const QByteArray &bytes)
{
    QString target = path + suffix;
    if (QFileInfo::exists(target)) {
        const ReadResult existing = read(target);
        if (existing.status == ReadStatus::ok && existing.bytes == bytes)
            return target;
        const QString stamped = target + QLatin1Char('-')
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
        // Two copies within one millisecond each keep a name of their own.
        target = stamped;
        for (int n = 2; QFileInfo::exists(target); ++n) {
            if (n > 100)
                return {};
            target = stamped + QLatin1Char('-') + QString::number(n);
        }
    }
    return writePrivate(target, bytes) ? target : QString();
}

} // namespace murmela::SettingsFiles
