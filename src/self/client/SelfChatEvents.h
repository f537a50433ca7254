#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "account/AccountHttp.h"
#include "self/records/SelfChatRecords.h"

namespace murmela::SelfClient {

// Reads the assistant's chat events as their bytes arrive. Only a line beginning "data: " (with
// the space) holding a JSON object is an event, each line by itself: a text "error" throws
// Error ("SelfClient", -1, the text), a text "delta" goes to `onDelta`, and an object with
// "answer" is the reply, after which nothing more is read. Anything else is skipped. A line
// longer than `maxLineBytes` throws UrlError dataLengthExceedsMaximum; once `stop` is requested
// the next line throws UrlError cancelled.
class SelfChatEvents final
{
public:
    SelfChatEvents(std::function<void(const QString &)> onDelta, qsizetype maxLineBytes, std::stop_token stop = {});

    SelfChatEvents(const SelfChatEvents &) = delete;
    SelfChatEvents &operator=(const SelfChatEvents &) = delete;

    // Takes the next bytes; true once the answer has come.
    bool feed(QByteArrayView bytes) { return m_lines.feed(bytes); }
    // The stream has ended: reads a last line left without a line end.
    void finish() { m_lines.finish(); }

    const std::optional<ChatResponse> &answer() const { return m_answer; }

private:
    bool takeLine(const QByteArray &line);

    std::function<void(const QString &)> m_onDelta;
    AccountHttp::StreamLines m_lines;
    std::optional<ChatResponse> m_answer;
};

} // namespace murmela::SelfClient
