/*
 * Turns Base64 text into audio bytes on demand and shares the result among copies. decoded()
 * passes a copy of the handle to a coroutine, which returns bytes already kept, or runs
 * decodeNow() on a pool thread and stores its result through keepDecoded(). Text and bytes are
 * read and replaced under the state's mutex. A default-constructed object has no state and reads
 * as empty.
 */
#include "mind/records/Base64Audio.h"

#include <algorithm>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Error.h"
#include "base/FutureAwait.h"

namespace murmela::MindClient {

namespace {

// Taken by value: the coroutine frame then owns a share of the state, even if the object decoded()
// was called on is gone before the work ends.
QCoro::Task<QByteArray> decodeOnWorker(Base64Audio audio)
{
    if (std::optional<QByteArray> kept = audio.decodedBytes())
        co_return std::move(*kept);
    QFuture<std::optional<QByteArray>> work = QtConcurrent::run(&Base64Audio::decodeNow, audio.base64Text());
    std::optional<QByteArray> bytes = co_await awaitFromLoop(std::move(work));
    if (!bytes)
        throw Error(QStringLiteral("audio"), 0, QStringLiteral("the audio is not valid Base64"));
    // QByteArray is implicitly shared, so keeping and returning the bytes does not duplicate the
    // audio.
    audio.keepDecoded(*bytes);
    co_return std::move(*bytes);
}

} // namespace

Base64Audio::Base64Audio(QByteArray base64Text)
    : m_state(std::make_shared<State>())
{
    m_state->text = std::move(base64Text);
}

QByteArray Base64Audio::base64Text() const
{
    if (!m_state)
        return {};
    const std::lock_guard hold(m_state->lock);
    // The rebuilt text is not stored, so each call after decoding encodes again.
    if (m_state->bytes)
        return m_state->bytes->toBase64();
    return m_state->text;
}

bool Base64Audio::isEmpty() const
{
    if (!m_state)
        return true;
    const std::lock_guard hold(m_state->lock);
    return m_state->bytes ? m_state->bytes->isEmpty() : m_state->text.isEmpty();
}

std::optional<QByteArray> Base64Audio::decodedBytes() const
{
    if (!m_state)
        return std::nullopt;
    const std::lock_guard hold(m_state->lock);
    return m_state->bytes;
}

void Base64Audio::keepDecoded(const QByteArray &bytes) const
{
    if (!m_state)
        return;
    const std::lock_guard hold(m_state->lock);
    // Both members change under one lock, so no reader finds the text gone before the bytes are
    // there.
    m_state->bytes = bytes;
    m_state->text = {};
}

QCoro::Task<QByteArray> Base64Audio::decoded() const
{
    return decodeOnWorker(*this);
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
    // Without the abort flag Qt skips invalid characters and returns whatever is left. Empty text
    // is valid and gives empty bytes.
    QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        base64Text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace murmela::MindClient
