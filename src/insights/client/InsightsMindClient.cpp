/*
 * Fetches the Mind counters with one authenticated request, refusing a bad address before sending
 * and a status other than 200 before decoding.
 */
#include "insights/client/InsightsMindClient.h"

#include "account/AccountHttp.h"
#include "account/UrlError.h"

namespace murmela::InsightsMindClient {

QCoro::Task<CloudInsightsMind> fetch(QString baseURL, QString token)
{
    AccountHttp::Request request;
    request.url = AccountHttp::joined(baseURL, QStringLiteral("/insights/mind"));
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at the call.
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The service address is not valid."));
    request.bearerToken = std::move(token);
    request.timeoutMs = kTimeoutMs;
    auto exchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await exchange;
    if (reply.status != 200)
        throw UrlError(UrlError::Code::badServerResponse, QString());
    co_return AccountHttp::decodeBody<CloudInsightsMind>(reply.body);
}

} // namespace murmela::InsightsMindClient
