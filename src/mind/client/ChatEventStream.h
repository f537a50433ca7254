#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "account/AccountHttp.h"
#include "mind/records/ChatRecords.h"

namespace murmela::MindClient {

// Reads a chat answer's server-sent events as their bytes arrive. Lines end at LF, CR or CRLF;
// each "data:" line (the space after the colon optional) holding a JSON object is one event:
// "error" text throws the service error -1, a "step" with a text "id" goes to `onStep`, "delta"
// text to `onDelta`, and "answer" is the complete answer, after which nothing more is read.
// Anything else is skipped. A line longer than `maxLineBytes` throws UrlError
// dataLengthExceedsMaximum, so a peer cannot grow the buffer without end. Once `stop` is
// requested no event is handled: the next line throws UrlError cancelled.
class ChatEventStream final
{
public:
    ChatEventStream(std::function<void(const ChatStep &)> onStep, std::function<void(const QString &)> onDelta,
        qsizetype maxLineBytes, std::stop_token stop = {});

    ChatEventStream(const ChatEventStream &) = delete;
    ChatEventStream &operator=(const ChatEventStream &) = delete;

    // Takes the next bytes; true once the answer has come.
    bool feed(QByteArrayView bytes) { return m_lines.feed(bytes); }
    // The stream has ended: reads a last line left without a line end.
    void finish() { m_lines.finish(); }

    const std::optional<ChatResponse> &answer() const { return m_answer; }

private:
    bool takeLine(const QByteArray &line);

    std::function<void(const ChatStep &)> m_onStep;
    std::function<void(const QString &)> m_onDelta;
    AccountHttp::StreamLines m_lines;
    std::optional<ChatResponse> m_answer;
};

} // namespace murmela::MindClient
