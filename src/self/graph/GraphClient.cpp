/*
 * Sends the graph requests and turns their answers into records. Each call builds a path and,
 * where needed, a JSON body, and hands both to send, which makes the exchange and runs check
 * before giving the body back for decoding. Nothing is kept between calls, and failures reach the
 * caller as exceptions when it awaits the task.
 */
#include "self/graph/GraphClient.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"

namespace murmela::GraphClient {

namespace {

template <typename T> QByteArray encodeBody(const T &record)
{
    return QJsonDocument(json::encode(record)).toJson(QJsonDocument::Compact);
}

// The service's message: "error", else "message", of an object whose values are all strings.
std::optional<QString> serviceMessage(const QByteArray &body)
{
    const auto object = json::parseObject(body);
    if (!object)
        return std::nullopt;
    // One value that is not a string rejects the whole object: {"error":"full","code":5} gives no
    // message, and check then throws badServerResponse.
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
    }
    // Presence decides, not content: an empty "error" is returned even when "message" has text.
    for (const char *key : {"error", "message"}) {
        if (object->contains(QLatin1String(key)))
            return object->value(QLatin1String(key)).toString();
    }
    return std::nullopt;
}

} // namespace

const QStringList &entityKinds()
{
    static const QStringList kinds {QStringLiteral("person"), QStringLiteral("project"), QStringLiteral("goal"),
        QStringLiteral("topic"), QStringLiteral("event")};
    return kinds;
}

void check(const AccountHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    if (const auto message = serviceMessage(reply.body))
        throw HttpStatusError(QLatin1String(kErrorDomain), reply.status, *message);
    throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("bad server response"));
}

std::optional<QString> entityPath(const QString &id)
{
    if (AccountHttp::isDotSegment(id))
        return std::nullopt;
    return QStringLiteral("/self/graph/entities/") + AccountHttp::pathSegment(id);
}

// The parameters are taken by value because a coroutine can outlive the caller's temporaries;
// references could dangle once it suspends.
QCoro::Task<QByteArray> send(
    QByteArray method, QString baseURL, QString token, QString path, std::optional<QByteArray> body)
{
    AccountHttp::Request request;
    request.method = method;
    request.url = AccountHttp::joined(baseURL, path);
    // Thrown before any exchange starts, so a bad address never reaches the network.
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("bad URL"));
    request.jsonBody = std::move(body);
    request.bearerToken = token;
    request.timeoutMs = kTimeoutMs;
    auto exchanging = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await exchanging;
    // Runs before the body is returned, so the callers decode only the bodies of successful
    // answers.
    check(reply);
    co_return reply.body;
}

QCoro::Task<Snapshot> fetchGraph(QString baseURL, QString token)
{
    auto sending = send("GET", std::move(baseURL), std::move(token), QStringLiteral("/self/graph"));
    co_return AccountHttp::decodeBody<Snapshot>(co_await sending);
}

QCoro::Task<Entity> createEntity(QString baseURL, QString token, CreateEntityRequest request)
{
    auto sending = send(
        "POST", std::move(baseURL), std::move(token), QStringLiteral("/self/graph/entities"), encodeBody(request));
    co_return AccountHttp::decodeBody<Entity>(co_await sending);
}

QCoro::Task<ExtractResult> extract(QString baseURL, QString token, ExtractRequest request)
{
    auto sending = send(
        "POST", std::move(baseURL), std::move(token), QStringLiteral("/self/graph/extract"), encodeBody(request));
    co_return AccountHttp::decodeBody<ExtractResult>(co_await sending);
}

QCoro::Task<void> deleteEntity(QString baseURL, QString token, QString id)
{
    // A dot-segment id ends here, before a DELETE could be sent to an address that resolves to
    // something else.
    const std::optional<QString> path = entityPath(id);
    if (!path)
        throw UrlError(UrlError::Code::badURL, QStringLiteral("bad URL"));
    auto sending = send("DELETE", std::move(baseURL), std::move(token), *path);
    // The body is dropped without decoding, so a successful answer may be empty.
    co_await sending;
}

} // namespace murmela::GraphClient
