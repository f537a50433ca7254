#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace murmela::test {

// An access token of the service's shape for `subject`, expiring `secondsAhead` from now
// (negative: already expired). Its signature is not checked by the application.
inline QString fakeAccessToken(qint64 secondsAhead, const QByteArray &subject = "u1")
{
    const QByteArray payload = "{\"sub\":\"" + subject
        + "\",\"exp\":" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + secondsAhead) + "}";
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

} // namespace murmela::test
