/*
 * Asks the GitHub REST API for the open items assigned to the token's owner and reduces the answer
 * to the fields the context ingest needs. myAssignedItems loads the token, sends the search and
 * passes the body to decode, which uses repoOf for the repository name; toAPI converts the result
 * for the request. A missing token, a failed request and an unreadable answer all come out as an
 * empty list, so a caller cannot tell them from having no items.
 */
#include "self/context/SelfGitHubService.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "base/UserDefaults.h"
#include "self/context/SelfContextHttp.h"
#include "self/context/SelfContextKeychain.h"

namespace murmela {

SelfGitHubService::SelfGitHubService(SelfContextKeychain &keychain)
    : m_keychain(keychain)
{
}

QCoro::Task<QList<SelfGitHubService::Item>> SelfGitHubService::myAssignedItems()
{
    auto loading = m_keychain.load(QString::fromLatin1(SelfContextKeychain::kGitHubAccount));
    const std::optional<QString> token = co_await loading;
    // An empty stored token counts as none, so no request goes out with a blank bearer value.
    if (!token || token->isEmpty())
        co_return QList<Item> {};
    const QString host
        = UserDefaults::shared().stringValue(QString::fromLatin1(kHostKey), QString::fromLatin1(kDefaultHost));
    QUrl url = SelfContextHttp::joined(host, QStringLiteral("/search/issues"));
    QUrlQuery query;
    // GitHub resolves @me to the owner of the token, so no user name has to be stored.
    // addQueryItem takes the plain text and the URL encodes the space.
    query.addQueryItem(QStringLiteral("q"), QStringLiteral("assignee:@me is:open"));
    query.addQueryItem(QStringLiteral("per_page"), QStringLiteral("15"));
    url.setQuery(query);
    auto asking = SelfContextHttp::get(url, *token, {{"Accept", "application/vnd.github+json"}});
    const std::optional<SelfContextHttp::Answer> answer = co_await asking;
    if (!answer || !answer->isSuccess())
        co_return QList<Item> {};
    co_return decode(answer->body).value_or(QList<Item> {});
}

// One bad hit rejects the whole answer instead of being skipped, so a list that comes back is
// complete for the body given. An empty "items" array is valid and gives an empty list.
std::optional<QList<SelfGitHubService::Item>> SelfGitHubService::decode(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue hits = document.object().value(QStringLiteral("items"));
    if (!hits.isArray())
        return std::nullopt;
    QList<Item> items;
    for (const QJsonValue &entry : hits.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject hit = entry.toObject();
        const QJsonValue id = hit.value(QStringLiteral("id"));
        const QJsonValue title = hit.value(QStringLiteral("title"));
        const QJsonValue htmlUrl = hit.value(QStringLiteral("html_url"));
        const QJsonValue repositoryUrl = hit.value(QStringLiteral("repository_url"));
        const QJsonValue updatedAt = hit.value(QStringLiteral("updated_at"));
        // JSON has a single number type, so the trunc comparison is what demands a whole id: 12
        // and 12.0 pass, 12.5 rejects the answer.
        if (!id.isDouble() || std::trunc(id.toDouble()) != id.toDouble() || !title.isString() || !htmlUrl.isString()
            || !repositoryUrl.isString() || !updatedAt.isString()) {
            return std::nullopt;
        }
        // The search lists issues and pull requests together, and only pull requests carry this
        // key. A missing key reads as undefined; that and an explicit null both make the hit an
        // issue.
        const QJsonValue pullRequest = hit.value(QStringLiteral("pull_request"));
        const bool isPull = !pullRequest.isUndefined() && !pullRequest.isNull();
        items.append({id.toInteger(), title.toString(), isPull ? QStringLiteral("PR") : QStringLiteral("issue"),
            htmlUrl.toString(), repoOf(repositoryUrl.toString()), updatedAt.toString()});
    }
    return items;
}

QString SelfGitHubService::repoOf(const QString &repositoryUrl)
{
    const QStringList pieces = repositoryUrl.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - 2)).join(QLatin1Char('/'));
}

// Fields are filled by position, so the order here must match the declaration of
// ContextGitHubItem.
QList<SelfClient::ContextGitHubItem> SelfGitHubService::toAPI(const QList<Item> &items)
{
    QList<SelfClient::ContextGitHubItem> converted;
    for (const Item &item : items)
        converted.append({item.id, item.title, item.type, item.url, item.repo, item.updatedAt});
    return converted;
}

} // namespace murmela
