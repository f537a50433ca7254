/*
 * Searches Slack for messages that mention the token's owner and reduces the matches to the fields
 * the context ingest needs. recentMentions loads the token, sends the search and hands the body to
 * decode; toAPI then converts the mentions for the request. Failures at each step end in an empty
 * list, with no reason passed on.
 */
#include "self/context/SelfSlackService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/UserDefaults.h"
#include "self/context/SelfContextHttp.h"
#include "self/context/SelfContextKeychain.h"

namespace murmela {

SelfSlackService::SelfSlackService(SelfContextKeychain &keychain)
    : m_keychain(keychain)
{
}

QCoro::Task<QList<SelfSlackService::Mention>> SelfSlackService::recentMentions(int limit)
{
    auto loading = m_keychain.load(QString::fromLatin1(SelfContextKeychain::kSlackAccount));
    const std::optional<QString> token = co_await loading;
    // Without a usable token the method stops before the host setting is read or a request is
    // built.
    if (!token || token->isEmpty())
        co_return QList<Mention> {};
    const QString host
        = UserDefaults::shared().stringValue(QString::fromLatin1(kHostKey), QString::fromLatin1(kDefaultHost));
    // The search text mentions:me, already escaped; nothing else is asked.
    const QUrl url = SelfContextHttp::joined(
        host, QStringLiteral("/api/search.messages?query=mentions%3Ame&count=") + QString::number(limit));
    auto asking = SelfContextHttp::get(url, *token);
    const std::optional<SelfContextHttp::Answer> answer = co_await asking;
    // Slack reports many errors with status 200 and "ok" false in the body, so this test alone
    // does not prove success; decode checks the rest.
    if (!answer || !answer->isSuccess())
        co_return QList<Mention> {};
    co_return decode(answer->body).value_or(QList<Mention> {});
}

// Checks the shape first and "ok" last, and a single malformed match rejects the whole answer, so
// no partial list is returned.
std::optional<QList<SelfSlackService::Mention>> SelfSlackService::decode(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue ok = root.value(QStringLiteral("ok"));
    const QJsonValue messages = root.value(QStringLiteral("messages"));
    // An error answer such as {"ok":false,"error":"invalid_auth"} has no "messages" object and
    // already ends here.
    if (!ok.isBool() || !messages.isObject())
        return std::nullopt;
    const QJsonValue matches = messages.toObject().value(QStringLiteral("matches"));
    if (!matches.isArray())
        return std::nullopt;
    QList<Mention> mentions;
    for (const QJsonValue &entry : matches.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject match = entry.toObject();
        const QJsonValue ts = match.value(QStringLiteral("ts"));
        const QJsonValue text = match.value(QStringLiteral("text"));
        const QJsonValue username = match.value(QStringLiteral("username"));
        const QJsonValue channel = match.value(QStringLiteral("channel"));
        // toObject() on a value that is not an object gives an empty one, so name is then
        // undefined and the check below rejects the match.
        const QJsonValue name = channel.toObject().value(QStringLiteral("name"));
        // The user name is the one optional key: missing or null is accepted and toString() makes
        // it empty, while a number, for example, rejects the answer.
        const bool userReadable = username.isUndefined() || username.isNull() || username.isString();
        if (!ts.isString() || !text.isString() || !channel.isObject() || !name.isString() || !userReadable)
            return std::nullopt;
        // The timestamp fills both the first field, id, and the last, time. It stays a string, so
        // its digits are kept exactly as Slack sent them.
        mentions.append({ts.toString(), name.toString(), username.toString(), text.toString(), ts.toString()});
    }
    // Catches an answer whose messages are well formed although Slack marks the call as failed.
    if (!ok.toBool())
        return std::nullopt;
    return mentions;
}

// The id is dropped here, but its value still goes out, as time holds the same timestamp.
QList<SelfClient::ContextSlackMention> SelfSlackService::toAPI(const QList<Mention> &mentions)
{
    QList<SelfClient::ContextSlackMention> items;
    for (const Mention &mention : mentions)
        items.append({mention.channel, mention.user, mention.text, mention.time});
    return items;
}

} // namespace murmela
