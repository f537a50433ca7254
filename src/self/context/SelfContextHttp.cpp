/*
 * Sends a single GET for the context sources through AccountHttp and turns a rejected address or a
 * thrown exception into nullopt, so callers handle one kind of failure without catching.
 */
#include "self/context/SelfContextHttp.h"

#include <exception>

#include "account/AccountHttp.h"

namespace murmela::SelfContextHttp {

QUrl joined(const QString &host, const QString &path)
{
    return AccountHttp::joined(host, path);
}

QCoro::Task<std::optional<Answer>> get(
    QUrl url, QString token, QList<QPair<QByteArray, QByteArray>> headers, int timeoutMs)
{
    const QString scheme = url.scheme().toLower();
    // An invalid URL, such as joined() gives for a bad host setting, ends here before the token is
    // put into a transfer.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        co_return std::nullopt;
    AccountHttp::Transfer x;
    x.url = url;
    x.bearerToken = token;
    x.headers = std::move(headers);
    x.idleMs = timeoutMs;
    x.redirects = AccountHttp::Redirects::SameOrigin;
    x.maxReplyBytes = kMaxBodyBytes;
    try {
        auto sending = AccountHttp::transfer(std::move(x));
        AccountHttp::Reply reply = co_await sending;
        // The status is handed on unjudged; callers test isSuccess() themselves.
        co_return Answer {reply.status, std::move(reply.body)};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace murmela::SelfContextHttp
