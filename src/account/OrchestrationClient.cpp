/*
 * Turns a configured base address into the emit endpoint and posts a single event to it as compact
 * JSON. The address is settled before the body is built, so a base that does not parse costs no
 * request. The reply is then narrowed step by step, from status to JSON object to result, and a
 * step that fails ends in an empty optional.
 */
#include "account/OrchestrationClient.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "base/MurmelaLog.h"

namespace murmela {

QUrl OrchestrationClient::emitURL(const QString &baseURL)
{
    QUrl url = AccountHttp::address(baseURL);
    if (!url.isValid())
        return {};
    QString path = url.path();
    // With the slashes stripped from both ends, "/v1/" and "v1" compare equal below, and each
    // branch puts back exactly one leading slash.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty() || path == QLatin1String("v1"))
        path = QStringLiteral("/v1/orchestration/emit");
    else if (path.endsWith(QLatin1String("orchestration/emit")))
        path = u'/' + path;
    else
        path = u'/' + path + QStringLiteral("/orchestration/emit");
    url.setPath(path);
    return url.isValid() ? url : QUrl();
}

QCoro::Task<std::optional<OrchestrationClient::EmitResult>> OrchestrationClient::emit(
    QString baseURL, QString token, QString type, std::optional<QString> eventID, QJsonObject payload, bool sensitive)
{
    AccountHttp::Request request;
    request.method = "POST";
    request.url = emitURL(baseURL);
    if (!request.url.isValid())
        co_return std::nullopt;
    request.bearerToken = token;
    QJsonObject body {
        {QStringLiteral("type"), type},
        {QStringLiteral("sensitive"), sensitive},
        {QStringLiteral("payload"), payload},
    };
    // A null or empty id leaves the key out rather than sending an empty string.
    if (eventID && !eventID->isEmpty())
        body.insert(QStringLiteral("event_id"), *eventID);
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);

    AccountHttp::Reply reply;
    try {
        reply = co_await AccountHttp::exchange(request);
    } catch (const std::exception &error) {
        MurmelaLog::info(QStringLiteral("orchestration emit skipped: ") + AccountHttp::describe(error));
        co_return std::nullopt;
    }
    if (!reply.isSuccess())
        co_return std::nullopt;
    const auto object = json::parseObject(reply.body);
    if (!object)
        co_return std::nullopt;
    co_return json::decode<EmitResult>(*object);
}

} // namespace murmela
