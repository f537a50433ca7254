/*
 * Turns a memory search into one HTTP exchange and decodes its answer. search() takes its address
 * from searchAddress() and stops on an invalid one before anything is sent.
 */
#include "self/memory/MemoryClient.h"

#include <QUrlQuery>

#include "account/AccountHttp.h"
#include "account/UrlError.h"

namespace murmela::MemoryClient {

std::optional<QString> Hit::openPath() const
{
    if (open_url && !open_url->isEmpty())
        return open_url;
    if (url_hint && !url_hint->isEmpty())
        return url_hint;
    return std::nullopt;
}

QUrl searchAddress(const QString &baseURL, const QString &query, int limit, const QStringList &sources)
{
    QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/memory/search"));
    if (!url.isValid())
        return url;
    // Each value percent-encoded whole, so "&", "+" and "," inside the query arrive as typed.
    auto item = [](const QString &name, const QString &value) {
        // Only the value is encoded, so a name must need no escaping: the query "a&b" becomes
        // "q=a%26b".
        return name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QStringList items {item(QStringLiteral("q"), query), item(QStringLiteral("limit"), QString::number(limit))};
    if (!sources.isEmpty())
        items.append(item(QStringLiteral("sources"), sources.join(u',')));
    // The items are already encoded, so strict mode takes them as they stand.
    url.setQuery(items.join(u'&'), QUrl::StrictMode);
    return url;
}

// The parameters are taken by value because the coroutine outlives the call's temporaries once it
// suspends. Both errors reach the caller when it awaits the task, not at the call itself.
QCoro::Task<Response> search(QString baseURL, QString token, QString query, int limit, QStringList sources)
{
    AccountHttp::Request request;
    request.url = searchAddress(baseURL, query, limit, sources);
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("bad URL"));
    request.bearerToken = token;
    request.timeoutMs = kTimeoutMs;
    auto exchanging = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await exchanging;
    if (!reply.isSuccess())
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("bad server response"));
    co_return AccountHttp::decodeBody<Response>(reply.body);
}

} // namespace murmela::MemoryClient
