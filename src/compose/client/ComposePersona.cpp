#include "compose/client/ComposePersona.h"

#include <optional>

#include "account/AccountHttp.h"
#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "base/JsonCodec.h"

namespace murmela {

namespace {

// The one field of the persona document that compose shows.
struct PersonaBio
{
    std::optional<QString> bio;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("bio", &PersonaBio::bio)};
    }
};

QCoro::Task<QString> fetchOnce(QString baseURL, QString token)
{
    AccountHttp::Request request;
    request.url = AccountHttp::joined(baseURL, QStringLiteral("/self/persona"));
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The service address is not valid."));
    request.bearerToken = std::move(token);
    auto exchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await exchange;
    if (!reply.isSuccess()) {
        const QString text = QString::fromUtf8(reply.body).trimmed();
        throw HttpStatusError(QString::fromLatin1(ClientFetchRetry::kHttpDomain), reply.status,
            text.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status) : text,
            ClientFetchRetry::retryAfterSeconds(reply.header("Retry-After")));
    }
    co_return AccountHttp::decodeBody<PersonaBio>(reply.body).bio.value_or(QString());
}

} // namespace

QCoro::Task<QString> fetchPersonaBio(QString baseURL, QString token)
{
    auto task = ClientFetchRetry::withRetry(
        QStringLiteral("persona"), [baseURL, token] { return fetchOnce(baseURL, token); });
    co_return co_await task;
}

} // namespace murmela
