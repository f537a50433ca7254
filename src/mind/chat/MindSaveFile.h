#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace murmela::MindSaveFile {

// Writes `bytes` to `path` through a temporary name beside it, renamed over it only once whole,
// so that a failed save leaves the file that was there. A new file is private to the user.
// Answers the error's text, or nothing when the file was written and renamed.
std::optional<QString> write(const QString &path, const QByteArray &bytes);
// The same with the bytes of the file at `from`.
std::optional<QString> copy(const QString &from, const QString &to);

} // namespace murmela::MindSaveFile
