/*
 * Builds the JSON exchange and reads the version out of a push answer, so that the domain syncs
 * differ only in method, address and body.
 */
#include "sync/DomainRequest.h"

#include <QJsonDocument>

#include "sync/SyncWire.h"

namespace murmela::SyncService::DomainRequest {

QCoro::Task<AccountHttp::Reply> sendJson(QByteArray method, QUrl url, QString token, QJsonObject body)
{
    AccountHttp::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto pendingExchange = AccountHttp::exchange(std::move(request));
    co_return co_await std::move(pendingExchange);
}

std::optional<qint64> answeredVersion(const QByteArray &body)
{
    const std::optional<QJsonObject> object = json::parseObject(body);
    // A body that is not an object skips the decode, so both kinds of unreadable answer end as the
    // same empty result.
    const std::optional<HistoryPutResponse> answer = object ? json::decode<HistoryPutResponse>(*object) : std::nullopt;
    return answer ? std::optional(answer->version) : std::nullopt;
}

} // namespace murmela::SyncService::DomainRequest
