#pragma once

#include <QByteArray>
#include <QString>

// Reading and keeping aside the small files that hold settings and state. A settings file may be
// replaced by anything (a link to a device, a FIFO, a huge file): only a regular file of bounded
// size is read, and nothing here blocks or reads without end.
namespace murmela::SettingsFiles {

inline constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

enum class ReadStatus {
    ok,
    missing,
    notRegular, // a folder, device, FIFO or socket (links are followed)
    tooLarge,
    failed, // no permission, an I/O error
};

struct ReadResult
{
    ReadStatus status = ReadStatus::failed;
    QByteArray bytes;
    // Why the file was not read, for the log; empty when it was.
    QString reason;
};

// The bytes of `path` when it is a regular file of at most `maxBytes`.
ReadResult read(const QString &path, qint64 maxBytes = kMaxBytes);

// Replaces `path` with the private (0600) file `bytes` through AtomicFile, so that an interrupted
// or failed write (a full disk) leaves the previous file whole; false when it could not be written,
// with the failure's errno in `errorNumber` when given.
bool writePrivate(const QString &path, const QByteArray &bytes, int *errorNumber = nullptr);

// Keeps `bytes` as the private file `path` + `suffix`, unless a copy with the same bytes is
// there already; an older, different copy is never replaced (the new one gets a time stamp, and a
// number after it when that name is taken too).
// The name of the copy written or found; empty when none could be written.
QString keepCopy(const QString &path, const QString &suffix, const QByteArray &bytes);

} // namespace murmela::SettingsFiles
