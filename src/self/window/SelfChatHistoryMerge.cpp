/*
 * Makes ids for locally sent messages and joins the on-screen chat with a fetched history. The
 * merge indexes the server's ids, then walks the local list once, moving a cursor through the
 * server's list so that text matches follow the conversation's order.
 */
#include "self/window/SelfChatHistoryMerge.h"

#include <charconv>

#include <QHash>

namespace murmela {

QString selfLocalMessageID(double secondsSince1970)
{
    // Shortest round trip in fixed notation; "1.7e+09" would be no id the service reads back.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    // A number too long for the buffer falls back to 0, giving "local-u-0.0".
    QString number = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    // 1700000000 becomes 1700000000.0, while 1700000000.25 stays as it is.
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return QString::fromLatin1(kSelfLocalMessagePrefix) + number;
}

QList<SelfClient::ChatMessage> mergeSelfChatHistory(
    const QList<SelfClient::ChatMessage> &local, const QList<SelfClient::ChatMessage> &server)
{
    if (server.isEmpty())
        return local;
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < server.size(); ++i)
        positions.insert(server.at(i).id, i);
    QList<SelfClient::ChatMessage> merged = server;
    QList<bool> claimed(server.size(), false);
    const QString prefix = QString::fromLatin1(kSelfLocalMessagePrefix);
    // Where in the server's list the local message's predecessors end.
    qsizetype from = 0;
    for (const SelfClient::ChatMessage &message : local) {
        if (const auto known = positions.constFind(message.id); known != positions.cend()) {
            from = *known + 1;
            continue;
        }
        if (message.id.startsWith(prefix)) {
            qsizetype match = -1;
            // With the server holding the user's "hi" at 0 and 2, two local sends of "hi" take 0
            // and then 2, since the first moves the cursor to 1.
            for (qsizetype i = from; i < server.size() && match < 0; ++i) {
                if (!claimed.at(i) && server.at(i).role == message.role && server.at(i).content == message.content)
                    match = i;
            }
            if (match >= 0) {
                claimed[match] = true;
                from = match + 1;
                continue;
            }
        }
        // The cursor stays put: an unmatched message has no place in the server's list.
        merged.append(message);
    }
    return merged;
}

} // namespace murmela
