#include "notes/services/NotesCappedFile.h"

#include <QFile>
#include <QFileInfo>

namespace murmela {

NotesCappedFile NotesCappedFile::read(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {Status::unreadable, {}};
    if (info.size() > maxBytes)
        return {Status::tooLarge, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::unreadable, {}};
    // One byte past the limit tells a file that grew since it was measured.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return {Status::unreadable, {}};
    if (data.size() > maxBytes)
        return {Status::tooLarge, {}};
    return {Status::read, std::move(data)};
}

} // namespace murmela
