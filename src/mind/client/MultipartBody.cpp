/*
 * Builds a form body in pieces that the caller joins in order: text fields, file parts, then the
 * closing line. One boundary from newBoundary() has to serve contentType() and each piece of the
 * same body, since the receiver splits the body at the boundary the header names. Strings go out
 * as UTF-8, file bytes unchanged.
 */
#include "mind/client/MultipartBody.h"

#include <QUuid>

namespace murmela::MindClient::multipart {

QString newBoundary()
{
    return QStringLiteral("Murmela-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray contentType(const QString &boundary)
{
    return "multipart/form-data; boundary=" + boundary.toUtf8();
}

QByteArray filenameParameter(const QString &filename)
{
    QByteArray escaped;
    const QByteArray utf8 = filename.toUtf8();
    escaped.reserve(utf8.size());
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all above
    // 0x7F, so none can match a case here.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            escaped += "%22";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray textField(const QString &boundary, const QString &name, const QString &value)
{
    return "--" + boundary.toUtf8() + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
        + value.toUtf8() + "\r\n";
}

QByteArray fileHead(const QString &boundary, const QString &name, const QString &filename, const QString &mime)
{
    return "--" + boundary.toUtf8() + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"; filename=\""
        + filenameParameter(filename) + "\"\r\nContent-Type: " + mime.toUtf8() + "\r\n\r\n";
}

QByteArray filePart(
    const QString &boundary, const QString &name, const QString &filename, const QString &mime, const QByteArray &bytes)
{
    // The CRLF after the bytes belongs to the part; whoever streams a file after fileHead() has to
    // write it too.
    return fileHead(boundary, name, filename, mime) + bytes + "\r\n";
}

QByteArray closing(const QString &boundary)
{
    return "--" + boundary.toUtf8() + "--\r\n";
}

} // namespace murmela::MindClient::multipart
