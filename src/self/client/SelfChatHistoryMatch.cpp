/*
 * Decides from a fetched chat history whether a sent message arrived and whether it was answered,
 * matching by role and trimmed text.
 */
#include "self/client/SelfChatHistoryMatch.h"

#include <algorithm>

namespace murmela {

namespace {

// A device's clock and the service's may differ by this much.
constexpr qint64 kClockSkewSecs = 5 * 60;

bool isUserText(const SelfClient::ChatMessage &message, const QString &text)
{
    return message.role == u"user" && message.content.trimmed() == text;
}

} // namespace

bool selfSendArrived(const QList<SelfClient::ChatMessage> &history, const QString &text,
    const std::optional<QString> &after, const QDateTime &sentAt)
{
    if (after) {
        // -1 means not found. With `after` at index 4 the search starts at 5.
        qsizetype from = after->isEmpty() ? 0 : -1;
        for (qsizetype i = 0; i < history.size() && from < 0; ++i) {
            if (history.at(i).id == *after)
                from = i + 1;
        }
        // Once `after` is located its verdict is final, and the time is not consulted.
        if (from >= 0) {
            return std::any_of(history.cbegin() + from, history.cend(),
                [&text](const SelfClient::ChatMessage &message) { return isUserText(message, text); });
        }
    }
    if (!sentAt.isValid())
        return false;
    // For a send at 12:00:00, copies from 11:55:00 on count.
    const QDateTime earliest = sentAt.addSecs(-kClockSkewSecs);
    return std::any_of(history.cbegin(), history.cend(), [&](const SelfClient::ChatMessage &message) {
        if (!isUserText(message, text))
            return false;
        const QDateTime at = QDateTime::fromString(message.created_at, Qt::ISODateWithMs);
        return at.isValid() && at >= earliest;
    });
}

bool selfSendAnswered(const QList<SelfClient::ChatMessage> &history, const QString &text)
{
    // Searching backwards lets the latest copy decide, and only the message directly after it
    // counts as its answer.
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (isUserText(history.at(i), text))
            return i + 1 < history.size() && history.at(i + 1).role == u"assistant";
    }
    return false;
}

} // namespace murmela
