#include "self/window/SelfChatHistoryMerge.h"

#include <charconv>
#include <set>
#include <utility>

#include <QSet>

namespace murmela {

QString selfLocalMessageID(double secondsSince1970)
{
    // Shortest round trip in fixed notation; "1.7e+09" would be no id the service reads back.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    QString number = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return QString::fromLatin1(kSelfLocalMessagePrefix) + number;
}

QList<SelfClient::ChatMessage> mergeSelfChatHistory(
    const QList<SelfClient::ChatMessage> &local, const QList<SelfClient::ChatMessage> &server)
{
    if (server.isEmpty())
        return local;
    QSet<QString> ids;
    std::set<std::pair<QString, QString>> texts;
    for (const SelfClient::ChatMessage &message : server) {
        ids.insert(message.id);
        texts.emplace(message.role, message.content);
    }
    QList<SelfClient::ChatMessage> merged = server;
    const QString prefix = QString::fromLatin1(kSelfLocalMessagePrefix);
    for (const SelfClient::ChatMessage &message : local) {
        if (ids.contains(message.id))
            continue;
        if (message.id.startsWith(prefix) && texts.count({message.role, message.content}))
            continue;
        merged.append(message);
    }
    return merged;
}

} // namespace murmela
