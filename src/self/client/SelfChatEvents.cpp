/*
 * Sorts each line of the stream into a delta for the callback, the final answer, or nothing.
 */
#include "self/client/SelfChatEvents.h"

#include <QJsonObject>

#include "account/UrlError.h"
#include "base/JsonCodec.h"
#include "self/client/SelfClient.h"

namespace murmela::SelfClient {

// The line reader's callback holds `this`, so the object must stay where it was built.
SelfChatEvents::SelfChatEvents(
    std::function<void(const QString &)> onDelta, qsizetype maxLineBytes, std::stop_token stop)
    : m_onDelta(std::move(onDelta))
    , m_lines(
          maxLineBytes, [this](const QByteArray &line) { return takeLine(line); }, std::move(stop))
{
}

bool SelfChatEvents::takeLine(const QByteArray &line)
{
    // "data:" without its space is not an event of this service.
    const std::optional<QJsonObject> event = AccountHttp::eventObject(line, "data: ", QLatin1String(kErrorDomain));
    if (!event)
        return false;
    // A text delta wins over an "answer" in the same object; a delta of another type falls through
    // to that check.
    if (const QJsonValue delta = event->value(QLatin1String("delta")); delta.isString()) {
        if (m_onDelta)
            m_onDelta(delta.toString());
        return false;
    }
    if (event->contains(QLatin1String("answer"))) {
        m_answer = json::decodeOrThrow<ChatResponse>(*event);
        return true;
    }
    return false;
}

} // namespace murmela::SelfClient
