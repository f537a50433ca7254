#pragma once

#include <QSet>
#include <QString>

// What a file upload of a notebook says about the file, from its name alone.
namespace murmela::MindSourceUpload {

// The lower-case extensions of speech recordings, sent with the upload type "audio".
const QSet<QString> &speechExtensions();
// The media type of the file part: the system's type database by extension, then a table of
// its own, else "application/octet-stream". Any thread.
QString mimeType(const QString &filename);
// "audio" for a speech recording's extension, else "file".
QString uploadType(const QString &filename);

} // namespace murmela::MindSourceUpload
