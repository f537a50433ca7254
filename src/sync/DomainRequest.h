#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "sync/SyncRequest.h"

// What the insights, voice and whole-list domains need beyond the shared frame: a JSON request of
// any method whose answer is looked at by status range, and the decoded push answer.
namespace murmela::SyncService::DomainRequest {

// `body` sent with `method` to `url` with the bearer token and the frame's time-out. The reply
// comes back whatever its status; no HTTP answer throws UrlError.
QCoro::Task<AccountHttp::Reply> sendJson(QByteArray method, QUrl url, QString token, QJsonObject body);

// The download of `url` decoded as `Answer`; none for a status other than 200. Throws on a
// transport failure or a body that does not decode.
template <typename Answer> QCoro::Task<std::optional<Answer>> fetch(QUrl url, QString token)
{
    auto pendingGet = Request::get(std::move(url), std::move(token));
    const std::optional<QByteArray> body = co_await std::move(pendingGet);
    if (!body)
        co_return std::nullopt;
    co_return AccountHttp::decodeBody<Answer>(*body);
}

// The integer "version" of a push answer; none when the body is not an object holding one.
std::optional<qint64> answeredVersion(const QByteArray &body);

} // namespace murmela::SyncService::DomainRequest
