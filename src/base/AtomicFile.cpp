/*
 * Writes a temporary file in the target's folder and renames it over the target. The order is
 * open(), any number of write() calls, then commit(). A failing system call ends in fail(), which
 * keeps the errno and cancels, so later writes and commits are refused. The destructor cancels as
 * well, which removes the temporary file of an object dropped before its commit.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "base/FaultPoints.h"

namespace murmela {

namespace {

// Syncing a file covers its contents, not its name in the folder; this makes the rename last
// through a crash. It is best effort and reports nothing.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a link at `path` names, followed as far as it goes; `path` itself when it is no link.
QString resolvedTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    // The bound ends a circle of links. A link to a missing file yields that file's path, which is
    // then created.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

} // namespace

AtomicFile::AtomicFile(const QString &path, std::optional<int> mode)
    : m_path(path)
    , m_mode(mode)
{
}

AtomicFile::~AtomicFile()
{
    cancel();
}

// The errno comes in as an argument because cancel() closes and unlinks, which may change it. The
// result is false so that callers can return it directly.
bool AtomicFile::fail(int error)
{
    m_failed = true;
    m_errno = error;
    m_error = QString::fromLocal8Bit(std::strerror(error));
    cancel();
    return false;
}

bool AtomicFile::open()
{
    m_target = resolvedTarget(m_path);
    std::optional<int> mode = m_mode;
    if (!mode) {
        struct stat info
        {
        };
        // The mask keeps the set-ID and sticky bits too; a target that is missing or no regular
        // file leaves the mode unset.
        if (::stat(QFile::encodeName(m_target).constData(), &info) == 0 && S_ISREG(info.st_mode))
            mode = int(info.st_mode & 07777);
    }
    const QFileInfo target(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "a.json" and the number 0x1a2b the name is ".a.json.00001a2b.tmp". Being in the
        // target's folder, it is normally on the same file system, which rename() needs.
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        m_temporary = QFile::encodeName(QDir(target.absolutePath()).filePath(name));
        // Created with its final mode, so a private file is never readable by others, not even empty.
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
            mode ? mode_t(*mode) & 0600 : 0666);
        if (m_fd >= 0)
            break;
        if (errno != EEXIST) {
            m_temporary.clear();
            return fail(errno);
        }
    }
    if (m_fd < 0) {
        // Each name tried belongs to someone else's file; without clearing it, cancel() would
        // unlink that file.
        m_temporary.clear();
        return fail(EEXIST);
    }
    // Creation gave at most the owner's read and write bits; this sets the whole mode, whatever
    // the umask. A mode of 0644 is created as 0600 and widened here.
    if (mode && ::fchmod(m_fd, mode_t(*mode)) != 0)
        return fail(errno);
    m_failed = false;
    return true;
}

bool AtomicFile::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return false;
    qint64 done = 0;
    if (FaultPoints::writeFails(m_path)) {
        // As a full disk does: part of the bytes land, then the write fails.
        if (size > 1 && ::write(m_fd, data, size_t(size / 2)) < 0)
            return fail(errno);
        return fail(ENOSPC);
    }
    // One call may take only part of the bytes: if 4 of 10 are written, the next asks for 6 from
    // offset 4. An interrupted call is repeated, and a size of 0 succeeds at once.
    while (done < size) {
        const ssize_t written = ::write(m_fd, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(errno);
        // No progress without an error would loop forever, so it counts as a full disk.
        if (written == 0)
            return fail(ENOSPC);
        done += written;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0 || m_failed)
        return false;
    if (FaultPoints::writeFails(m_path))
        return fail(ENOSPC);
    // Synced before the rename, or a crash could leave the new name on incomplete contents.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    // The member is cleared before closing, so cancel() cannot close the same number again after a
    // failed close.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    // The new file is in place by now: a folder that cannot be synced does not undo that.
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void AtomicFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

QString AtomicFile::temporaryName() const
{
    return QFile::decodeName(m_temporary);
}

bool AtomicFile::replace(
    const QString &path, const QByteArray &bytes, std::optional<int> mode, QString *error, int *errorNumber)
{
    AtomicFile file(path, mode);
    const bool written = file.open() && file.write(bytes) && file.commit();
    // The outputs are set only on failure; after a success they keep what the caller had in them.
    if (!written && error)
        *error = file.errorString();
    if (!written && errorNumber)
        *errorNumber = file.errorNumber();
    return written;
}

} // namespace murmela
