#include "sync/SyncRequest.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"

namespace murmela::SyncService::Request {

namespace {

QCoro::Task<std::optional<QByteArray>> send(AccountHttp::Request request)
{
    const AccountHttp::Reply reply = co_await AccountHttp::exchange(std::move(request));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return reply.body;
}

} // namespace

QUrl address(const QString &baseURL, const QString &path)
{
    // No slash is added or removed: the base address is the configured one, as typed.
    return AccountHttp::address(baseURL + path);
}

QCoro::Task<std::optional<QByteArray>> get(QUrl url, QString token)
{
    AccountHttp::Request request;
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    co_return co_await send(std::move(request));
}

QCoro::Task<std::optional<QByteArray>> put(QUrl url, QString token, QJsonObject body)
{
    AccountHttp::Request request;
    request.method = "PUT";
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await send(std::move(request));
}

QString wireDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

} // namespace murmela::SyncService::Request
