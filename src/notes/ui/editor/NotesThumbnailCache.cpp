/*
 * Keeps attachment pictures as PNG files in one folder, named by attachment id. Reading, storing
 * and removing all go through pathFor(), whose empty result for an unfit id turns them into a
 * miss, a failure or nothing.
 */
#include "notes/ui/editor/NotesThumbnailCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "base/AtomicFile.h"
#include "base/Paths.h"

namespace murmela {

NotesThumbnailCache::NotesThumbnailCache(QString folder)
    : m_folder(std::move(folder))
{
}

QString NotesThumbnailCache::defaultFolder()
{
    return QDir(Paths::cacheDir()).filePath(QStringLiteral("note-attachments"));
}

// An id such as "img_1.v2" gives "img_1.v2.png", while "a/b" and "..", with a slash or a leading
// dot, give an empty path.
QString NotesThumbnailCache::pathFor(const QString &attachmentID) const
{
    // The id comes from the service and from note bodies: only a plain name becomes a file name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,127}$"));
    if (!plain.match(attachmentID).hasMatch())
        return {};
    return QDir(m_folder).filePath(attachmentID + QStringLiteral(".png"));
}

// A refused id, a missing file and a file that does not decode all look the same to the caller: no
// picture.
std::optional<QImage> NotesThumbnailCache::image(const QString &attachmentID) const
{
    const QString path = pathFor(attachmentID);
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    QImage image(path, "PNG");
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool NotesThumbnailCache::store(const QString &attachmentID, const QImage &image) const
{
    const QString path = pathFor(attachmentID);
    if (path.isEmpty() || image.isNull() || !Paths::ensureDir(m_folder))
        return false;
    // A 4000 by 3000 picture becomes 1024 by 768; one already within the limit is not enlarged.
    const QImage scaled = image.width() > kMaxSide || image.height() > kMaxSide
        ? image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    // Encoded in memory first, so a failed encoding leaves an existing file untouched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG"))
        return false;
    return AtomicFile::replace(path, png);
}

void NotesThumbnailCache::remove(const QString &attachmentID) const
{
    const QString path = pathFor(attachmentID);
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace murmela
