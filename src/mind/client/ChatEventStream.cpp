#include "mind/client/ChatEventStream.h"

#include <QJsonObject>

#include "account/UrlError.h"
#include "base/JsonCodec.h"
#include "mind/MindClient.h"

namespace murmela::MindClient {

ChatEventStream::ChatEventStream(std::function<void(const ChatStep &)> onStep,
    std::function<void(const QString &)> onDelta, qsizetype maxLineBytes, std::stop_token stop)
    : m_onStep(std::move(onStep))
    , m_onDelta(std::move(onDelta))
    , m_maxLineBytes(maxLineBytes)
    , m_stop(std::move(stop))
{
}

bool ChatEventStream::feed(QByteArrayView bytes)
{
    if (m_answer)
        return true;
    qsizetype i = 0;
    if (m_skipLF && !bytes.isEmpty()) {
        if (bytes.at(0) == '\n')
            i = 1;
        m_skipLF = false;
    }
    qsizetype start = i;
    for (; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        append(bytes.sliced(start, i - start));
        if (c == '\r') {
            if (i + 1 < bytes.size()) {
                if (bytes.at(i + 1) == '\n')
                    ++i;
            } else {
                m_skipLF = true;
            }
        }
        start = i + 1;
        if (takeLine())
            return true;
    }
    append(bytes.sliced(start));
    return false;
}

void ChatEventStream::finish()
{
    if (!m_answer && !m_line.isEmpty())
        takeLine();
}

void ChatEventStream::append(QByteArrayView bytes)
{
    if (m_line.size() + bytes.size() > m_maxLineBytes) {
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
            QStringLiteral("An event of the answer stream is longer than %1 bytes.").arg(m_maxLineBytes));
    }
    m_line.append(bytes);
}

bool ChatEventStream::takeLine()
{
    QByteArray line = std::exchange(m_line, {});
    // A stop asked for by a callback takes effect before the next line of the same piece.
    if (m_stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    if (!line.startsWith("data:"))
        return false;
    line.remove(0, 5);
    if (line.startsWith(' '))
        line.remove(0, 1);
    const QByteArray payload = line.trimmed();
    if (payload.isEmpty())
        return false;
    const std::optional<QJsonObject> event = json::parseObject(payload);
    if (!event)
        return false;
    if (const QJsonValue error = event->value(QLatin1String("error")); error.isString())
        throw Error(QString::fromLatin1(kErrorDomain), -1, error.toString());
    if (const auto step = ChatStep::fromStreamMember(event->value(QLatin1String("step")))) {
        if (m_onStep)
            m_onStep(*step);
        return false;
    }
    if (const QJsonValue delta = event->value(QLatin1String("delta")); delta.isString()) {
        if (m_onDelta)
            m_onDelta(delta.toString());
        return false;
    }
    if (event->contains(QLatin1String("answer"))) {
        m_answer = decodeRecord<ChatResponse>(QJsonValue(*event));
        return true;
    }
    return false;
}

} // namespace murmela::MindClient
