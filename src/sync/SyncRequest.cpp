/*
 * Builds the GET and PUT requests and passes both through send(), which turns a reply into its
 * body on status 200 and into nothing on any other status. Callers therefore test one optional,
 * and a 200 with an empty body still counts as an answer. Exceptions from the exchange are not
 * caught here and reach the awaiting caller.
 */
#include "sync/SyncRequest.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"

namespace murmela::SyncService::Request {

namespace {

QCoro::Task<std::optional<QByteArray>> send(AccountHttp::Request request)
{
    auto pendingExchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (reply.status != 200)
        co_return std::nullopt;
    co_return reply.body;
}

} // namespace

QUrl address(const QString &baseURL, const QString &path)
{
    // No slash is added or removed: the base address is the configured one, as typed.
    return AccountHttp::appended(baseURL, path);
}

QCoro::Task<std::optional<QByteArray>> get(QUrl url, QString token)
{
    AccountHttp::Request request;
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    auto pendingSend = send(std::move(request));
    co_return co_await std::move(pendingSend);
}

QCoro::Task<std::optional<QByteArray>> put(QUrl url, QString token, QJsonObject body)
{
    AccountHttp::Request request;
    request.method = "PUT";
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto pendingSend = send(std::move(request));
    co_return co_await std::move(pendingSend);
}

QString wireDate(const QDateTime &date)
{
    // The conversion must come first, because the "Z" is plain text added afterwards: 14:30:05.900
    // at UTC+2 becomes 12:30:05Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

} // namespace murmela::SyncService::Request
