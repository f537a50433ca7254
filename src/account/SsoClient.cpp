/*
 * Lists the single sign-on providers and asks the service for the address at which a sign-in with
 * one of them begins. The two calls treat failure differently: the list degrades to empty, while
 * starting a sign-in throws an error that says why. Both decode the reply through the field tables
 * defined here.
 */
#include "account/SsoClient.h"

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/JsonCodec.h"

namespace murmela {

auto SsoClient::Provider::jsonFields()
{
    using namespace json;
    return std::tuple {field("id", &Provider::id), field("name", &Provider::name), field("ready", &Provider::ready),
        field("stub", &Provider::stub), field("kind", &Provider::kind)};
}

namespace {

// Envelope of the provider list, needed only to reach the array inside the reply object.
struct ProvidersResponse
{
    QList<SsoClient::Provider> providers;

    static auto jsonFields() { return std::tuple {json::field("providers", &ProvidersResponse::providers)}; }
};

// Covers success and refusal in one type: each member is optional, so either form of reply can be
// decoded before it is known which one arrived.
struct StartResponse
{
    std::optional<QString> authorizeURL;
    std::optional<QString> error;
    std::optional<QString> message;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("authorize_url", &StartResponse::authorizeURL), field("error", &StartResponse::error),
            field("message", &StartResponse::message)};
    }
};

} // namespace

QCoro::Task<QList<SsoClient::Provider>> SsoClient::fetchProviders(QString baseURL)
{
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/sso/providers"));
    if (!url.isValid())
        co_return {};
    try {
        AccountHttp::Request request;
        request.url = url;
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        // The decoding sits inside the try as well, so a malformed list ends the same way as a
        // failed request.
        if (reply.status == 200)
            co_return AccountHttp::decodeBody<ProvidersResponse>(reply.body).providers;
    } catch (const std::exception &) {
        // Without a list there is simply no single sign-on block.
    }
    co_return {};
}

QCoro::Task<QUrl> SsoClient::start(QString baseURL, QString providerID)
{
    const QUrl base = AccountHttp::joined(baseURL, QStringLiteral("/auth/sso/start"));
    // The provider id goes in as a query item, and only onto a base that parsed; otherwise the
    // empty URL leads to badURL below.
    const QUrl url = base.isValid() ? AccountHttp::withQueryItem(base, QStringLiteral("provider"), providerID) : QUrl();
    if (!url.isValid())
        throw UrlError(UrlError::Code::badURL, {});
    AccountHttp::Request request;
    request.url = url;
    auto pendingExchange = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    // Decoded before the status is looked at, because a refusal carries its reason in the body.
    // There is no try here, so an exception from the exchange or the decoding reaches the caller.
    const auto body = AccountHttp::decodeBody<StartResponse>(reply.body);
    if (reply.status == 200 && body.authorizeURL) {
        const QUrl address(*body.authorizeURL, QUrl::StrictMode);
        // A relative reference such as "/login" is a valid QUrl but has no scheme, so it is not
        // returned as an address to open.
        if (address.isValid() && !address.scheme().isEmpty())
            co_return address;
    }
    // Either sign is enough: the error code under any status, or a 403 whatever its body says. It
    // is tested before the general error so that the caller can tell a regional refusal apart.
    if (body.error == QLatin1String(kRegionDenied) || reply.status == 403)
        throw UrlError(UrlError::Code::noPermissionsToReadFile, QLatin1String(kRegionDenied));
    // The text is the service's message, else its error code, else the fixed wording. A 200 reply
    // without a usable address also ends here.
    throw UrlError(UrlError::Code::badServerResponse,
        body.message.value_or(body.error.value_or(QStringLiteral("SSO unavailable"))));
}

} // namespace murmela
