#include "mind/chat/MindSaveFile.h"

#include <QFile>
#include <QFileInfo>

namespace murmela::MindSaveFile {

std::optional<QString> write(const QString &path, const QByteArray &bytes)
{
    // A file the user already has keeps its mode; a new one is private.
    const std::optional<int> mode = QFileInfo::exists(path) ? std::nullopt : std::optional<int>(0600);
    QString error;
    if (!AtomicFile::replace(path, bytes, mode, &error))
        return error;
    return std::nullopt;
}

std::optional<QString> copy(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    return write(to, bytes);
}

} // namespace murmela::MindSaveFile
