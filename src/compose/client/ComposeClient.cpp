/*
 * Sends the writing service's requests and turns its answers into records. Each request goes
 * through `send`, which builds the address, awaits the exchange and runs `check`, so `post` and
 * `get` decode only the bodies of successful answers. The coroutines take their parameters by
 * value, because they can outlive the call that started them and a reference could dangle across a
 * suspension.
 */
#include "compose/client/ComposeClient.h"

#include <QJsonDocument>
#include <QUrl>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"

namespace murmela::ComposeClient {

namespace {

// An id as one path segment: "/", "?" and "#" encoded. "." and ".." cannot be one: an address
// takes their encoded forms back to dots, and a dot segment is a step along the path.
std::optional<QString> pathSegment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    // An id "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

void check(const AccountHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    // The status says what became of the request, whatever the body is; its text is only kept.
    QString text;
    // A body that is not a JSON object yields an empty object here, so the text stays empty and
    // the status is still thrown.
    const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    for (const QLatin1String key : {QLatin1String("error"), QLatin1String("message")}) {
        // An "error" that is not a string falls through to "message"; an empty "error" string ends
        // the search.
        if (object.value(key).isString()) {
            text = object.value(key).toString();
            break;
        }
    }
    throw HttpStatusError(QString::fromLatin1(kErrorDomain), reply.status, text);
}

QCoro::Task<AccountHttp::Reply> send(
    QByteArray method, QString baseURL, QString token, QString path, std::optional<QJsonObject> body)
{
    AccountHttp::Request request;
    request.method = std::move(method);
    request.url = AccountHttp::joined(baseURL, path);
    // Stops before the token is attached or anything is sent.
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The service address is not valid."));
    request.bearerToken = std::move(token);
    request.timeoutMs = kTimeoutMs;
    if (body)
        request.jsonBody = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    auto exchange = AccountHttp::exchange(std::move(request));
    AccountHttp::Reply reply = co_await exchange;
    check(reply);
    co_return reply;
}

QCoro::Task<void> deleteRequest(QString baseURL, QString token, QString path)
{
    auto task = send("DELETE", std::move(baseURL), std::move(token), std::move(path));
    co_await task;
}

QCoro::Task<Response> generate(QString baseURL, QString token, Request request)
{
    auto task = post<Response>(std::move(baseURL), std::move(token), QStringLiteral("/self/compose"), request);
    co_return co_await task;
}

QCoro::Task<QList<HistoryEntry>> fetchHistory(QString baseURL, QString token, int limit)
{
    auto task = get<HistoryList>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/compose/history?limit=%1").arg(limit));
    const HistoryList list = co_await task;
    co_return list.items;
}

QCoro::Task<void> deleteHistoryEntry(QString baseURL, QString token, QString id)
{
    const std::optional<QString> segment = pathSegment(id);
    // Inside a coroutine the throw reaches the caller when it awaits the task, not at the call.
    if (!segment)
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The history entry's id cannot name it."));
    auto task
        = deleteRequest(std::move(baseURL), std::move(token), QStringLiteral("/self/compose/history/") + *segment);
    co_await task;
}

} // namespace murmela::ComposeClient
