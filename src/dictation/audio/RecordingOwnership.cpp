#include "dictation/audio/RecordingOwnership.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include "base/FileLock.h"
#include "base/Paths.h"

namespace murmela {

namespace {

QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Whether `handle` is still the file at `path`: a copy that found the lock free may have removed
// it between this process's open and its lock.
bool stillAt(int handle, const QString &path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(handle, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// This process's owner locks, one per folder, let go (and removed) at its end.
struct OwnLocks
{
    std::mutex mutex;
    QHash<QString, int> handles; // folder -> locked descriptor

    ~OwnLocks()
    {
        for (auto it = handles.cbegin(); it != handles.cend(); ++it) {
            ::unlink(QFile::encodeName(RecordingOwnership::lockPath(it.key(), ::getpid())).constData());
            ::close(it.value());
        }
    }

    bool ensure(const QString &folder)
    {
        const std::lock_guard guard(mutex);
        if (handles.contains(folder))
            return true;
        const QString path = RecordingOwnership::lockPath(folder, ::getpid());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int handle = FileLock::open(path, true);
            if (handle < 0)
                return false;
            // Blocking: a copy cleaning up a lock of a process that had this pid before holds it briefly.
            if (FileLock::lock(handle, LOCK_EX) == 0 && stillAt(handle, path)) {
                handles.insert(folder, handle);
                return true;
            }
            ::close(handle);
        }
        return false;
    }
};

OwnLocks &ownLocks()
{
    static OwnLocks locks;
    return locks;
}

} // namespace

QString RecordingOwnership::folderFor(const QString &dataFolder)
{
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        return {};
    const QString data = dataFolder.isEmpty() ? Paths::dataDir() : dataFolder;
    const QByteArray key
        = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(data)), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    const QString folder = QDir(temporary).filePath(
        QStringLiteral("murmela-%1-%2").arg(qint64(::getuid())).arg(QString::fromLatin1(key)));
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat info
    {
    };
    // Someone else's folder of that name must not receive our recordings.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    ::chmod(path.constData(), 0700);
    return folder;
}

QString RecordingOwnership::lockPath(const QString &folder, qint64 pid)
{
    return QDir(folder).filePath(QStringLiteral("murmela-owner-%1.lock").arg(pid));
}

QString RecordingOwnership::newRecordingName(const QString &folder)
{
    if (!ownLocks().ensure(folder))
        return QStringLiteral("murmela-%1.wav").arg(uuidText());
    return QStringLiteral("murmela-%1-%2.wav").arg(qint64(::getpid())).arg(uuidText());
}

bool RecordingOwnership::isRecordingName(const QString &fileName, qint64 *owner)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^murmela-(?:([1-9][0-9]{0,9})-)?[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return false;
    if (owner)
        *owner = match.capturedView(1).isEmpty() ? 0 : match.capturedView(1).toLongLong();
    return true;
}

bool RecordingOwnership::whileOwnerGone(const QString &folder, qint64 pid, const std::function<void()> &whileFree)
{
    if (pid == ::getpid())
        return false;
    const QString path = lockPath(folder, pid);
    const int handle = FileLock::open(path, false);
    if (handle < 0) {
        // No lock file: its owner ended and another start already cleaned its lock up; a copy
        // takes its lock before it names its first recording.
        if (errno != ENOENT)
            return false;
        whileFree();
        return true;
    }
    if (FileLock::lock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return false;
    }
    whileFree();
    if (stillAt(handle, path))
        ::unlink(QFile::encodeName(path).constData());
    ::close(handle);
    return true;
}

} // namespace murmela
