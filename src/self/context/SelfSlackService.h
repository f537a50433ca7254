#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/records/SelfContextRecords.h"

namespace murmela {

class SelfContextKeychain;

// The user's latest Slack messages that mention them, from the Web API's message search with the
// token kept in the keychain. Every problem gives an empty list.
class SelfSlackService final
{
public:
    // The user-defaults key of the Web API's host, and its default.
    static constexpr const char *kHostKey = "murmela.self.context.slackHost";
    static constexpr const char *kDefaultHost = "https://slack.com";

    struct Mention
    {
        // The message's `ts`, also its `time`.
        QString id;
        QString channel;
        // Empty when the match names no user.
        QString user;
        QString text;
        QString time;

        bool operator==(const Mention &) const = default;
    };

    // `keychain` not owned.
    explicit SelfSlackService(SelfContextKeychain &keychain);

    // Up to `limit` mentions as Slack orders them; empty without a token (and then nothing is sent).
    QCoro::Task<QList<Mention>> recentMentions(int limit);

    // The matches of a search answer; none when any required key is missing or of another type,
    // or when `ok` is false.
    static std::optional<QList<Mention>> decode(const QByteArray &body);
    static QList<SelfClient::ContextSlackMention> toAPI(const QList<Mention> &mentions);

private:
    SelfContextKeychain &m_keychain;
};

} // namespace murmela
