#pragma once

#include <QByteArray>
#include <QString>

namespace murmela {

// A file the notes send to the service, read into memory only up to a limit.
struct NotesCappedFile
{
    enum class Status {
        read,
        // Larger than the limit, measured before reading or found while reading.
        tooLarge,
        // Missing, not a regular file (a pipe would be read without end), or a read error.
        unreadable,
    };

    Status status = Status::unreadable;
    QByteArray data;

    // The bytes of the regular file at `path` when it holds at most `maxBytes`.
    static NotesCappedFile read(const QString &path, qint64 maxBytes);
};

} // namespace murmela
