#include "mind/records/Base64Audio.h"

#include <algorithm>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Error.h"

namespace murmela::MindClient {

namespace {

QCoro::Task<QByteArray> decodeOnWorker(QByteArray text)
{
    QFuture<std::optional<QByteArray>> work = QtConcurrent::run(&Base64Audio::decodeNow, std::move(text));
    std::optional<QByteArray> bytes = co_await std::move(work);
    if (!bytes)
        throw Error(QStringLiteral("audio"), 0, QStringLiteral("the audio is not valid Base64"));
    co_return std::move(*bytes);
}

} // namespace

QCoro::Task<QByteArray> Base64Audio::decoded() const
{
    return decodeOnWorker(m_text);
}

QByteArray Base64Audio::textBytes(const QString &text)
{
    // Narrowing is many times faster than UTF-8 for megabytes of text, and gives the same bytes
    // for ASCII, which Base64 is. Anything else ('?' stands for what Latin-1 cannot hold) is kept
    // exactly as UTF-8: it is not audio, and fails when played.
    QByteArray bytes = text.toLatin1();
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c > 0 && c != '?'; });
    return ascii ? bytes : text.toUtf8();
}

QString Base64Audio::text(const QByteArray &bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c > 0; });
    return ascii ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

std::optional<QByteArray> Base64Audio::decodeNow(const QByteArray &base64Text)
{
    QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        base64Text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace murmela::MindClient
