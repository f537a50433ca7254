#include "base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "base/Paths.h"

namespace murmela::PrivateFiles {

namespace {

constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Takes away what group and others may do; the owner's bits stay as they are, so a file the
// user made read-only is not made writable again.
void removeGroupAndOtherBits(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    const mode_t mode = info.st_mode & 07777;
    if ((mode & 077) != 0)
        ::chmod(path.constData(), mode & ~mode_t(077));
}

} // namespace

bool createFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

bool openForWriting(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // On a QSaveFile this changes the temporary file, which the commit renames into place.
    if (!file.setPermissions(kFileMode)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

void tightenFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return;
    removeGroupAndOtherBits(QFile::encodeName(folder));
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        removeGroupAndOtherBits(QFile::encodeName(entry.filePath()));
}

void tightenApplicationFolders()
{
    for (const QString &folder :
        {Paths::dataDir(), Paths::logDir(), Paths::appSupportDir(), Paths::configDir(), Paths::cacheDir()})
        tightenFolder(folder);
}

} // namespace murmela::PrivateFiles
