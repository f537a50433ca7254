#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/records/SelfContextRecords.h"

namespace murmela {

class SelfContextKeychain;

// The open issues and pull requests assigned to the user, from the REST API's issue search with
// the personal access token kept in the keychain. Every problem gives an empty list.
class SelfGitHubService final
{
public:
    // The user-defaults key of the REST API's host, and its default.
    static constexpr const char *kHostKey = "murmela.self.context.githubHost";
    static constexpr const char *kDefaultHost = "https://api.github.com";

    struct Item
    {
        qint64 id = 0;
        QString title;
        // "PR" or "issue".
        QString type;
        QString url;
        // "owner/name".
        QString repo;
        // As received.
        QString updatedAt;

        bool operator==(const Item &) const = default;
    };

    // `keychain` not owned.
    explicit SelfGitHubService(SelfContextKeychain &keychain);

    // The first page of at most 15; empty without a token (and then nothing is sent).
    QCoro::Task<QList<Item>> myAssignedItems();

    // The hits of a search answer; none when any required key is missing or of another type.
    static std::optional<QList<Item>> decode(const QByteArray &body);
    // The last two non-empty pieces of `repositoryUrl` joined by "/" (all of them when fewer).
    static QString repoOf(const QString &repositoryUrl);
    static QList<SelfClient::ContextGitHubItem> toAPI(const QList<Item> &items);

private:
    SelfContextKeychain &m_keychain;
};

} // namespace murmela
