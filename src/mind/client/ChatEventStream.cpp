/*
 * Sorts the lines of a streamed answer into two callbacks and one stored result. Fed bytes pass
 * through the line splitter to takeLine, whose true return marks the answer as complete.
 */
#include "mind/client/ChatEventStream.h"

#include <QJsonObject>

#include "account/UrlError.h"
#include "base/JsonCodec.h"
#include "mind/client/MindClient.h"

namespace murmela::MindClient {

// The splitter's callback holds `this`, so the object must stay where it was built.
ChatEventStream::ChatEventStream(std::function<void(const ChatStep &)> onStep,
    std::function<void(const QString &)> onDelta, qsizetype maxLineBytes, std::stop_token stop)
    : m_onStep(std::move(onStep))
    , m_onDelta(std::move(onDelta))
    , m_lines(
          maxLineBytes, [this](const QByteArray &line) { return takeLine(line); }, std::move(stop))
{
}

bool ChatEventStream::takeLine(const QByteArray &line)
{
    // The space after the colon is optional here.
    const std::optional<QJsonObject> event = AccountHttp::eventObject(line, "data:", QString::fromLatin1(kErrorDomain));
    if (!event)
        return false;
    // The first match wins: an event with both a step and a delta reports only the step.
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
        // Decodes the whole event, not just the value under `answer`.
        m_answer = decodeRecord<ChatResponse>(QJsonValue(*event));
        return true;
    }
    return false;
}

} // namespace murmela::MindClient
