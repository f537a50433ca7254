#pragma once

#include <QByteArray>
#include <QString>

// The pieces of a multipart/form-data body, as the client's uploads write them. A part ends with
// CRLF; the closing line follows the last part.
namespace murmela::MindClient::multipart {

// "Murmela-" and a fresh UUID in upper case: 44 characters, new for every body.
QString newBoundary();
// "multipart/form-data; boundary=<boundary>".
QByteArray contentType(const QString &boundary);
// A file name fit for the quoted `filename` parameter: `"`, CR and LF written as %22, %0D and
// %0A, as browsers encode them, so that a name can neither end the header nor add to it.
QByteArray filenameParameter(const QString &filename);
// One text part: its boundary line, the disposition naming it, a blank line, the value, CRLF.
QByteArray textField(const QString &boundary, const QString &name, const QString &value);
// The head of a file part, up to and with the blank line before its bytes.
QByteArray fileHead(const QString &boundary, const QString &name, const QString &filename, const QString &mime);
// One whole file part from memory.
QByteArray filePart(const QString &boundary, const QString &name, const QString &filename, const QString &mime,
    const QByteArray &bytes);
// "--<boundary>--" CRLF.
QByteArray closing(const QString &boundary);

} // namespace murmela::MindClient::multipart
