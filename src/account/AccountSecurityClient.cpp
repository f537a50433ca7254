#include "account/AccountSecurityClient.h"

#include <QUrl>

#include "account/AccountHttp.h"
#include "account/AuthError.h"

namespace murmela {

namespace {

struct DevicesReply
{
    QList<AccountDeviceCard> devices;

    static auto jsonFields() { return std::tuple {json::field("devices", &DevicesReply::devices)}; }
};

} // namespace

template <typename T> QCoro::Task<T> AccountSecurityClient::get(QString baseURL, QString path, QString token)
{
    // Joined as given: exactly one "/" added, none removed.
    const QUrl url = AccountHttp::appended(baseURL, u'/' + path);
    if (!url.isValid())
        throw AuthError(AuthError::Kind::invalidURL);
    AccountHttp::Request request;
    request.url = url;
    request.bearerToken = token;
    const AccountHttp::Reply reply = co_await AccountHttp::exchange(request);
    if (reply.status != 200)
        throw AuthError::server(QStringLiteral("Request failed"));
    co_return AccountHttp::decodeBody<T>(reply.body);
}

QCoro::Task<AccountSecuritySummary> AccountSecurityClient::fetchSummary(QString baseURL, QString token)
{
    co_return co_await get<AccountSecuritySummary>(baseURL, QStringLiteral("auth/security-summary"), token);
}

QCoro::Task<QList<AccountDeviceCard>> AccountSecurityClient::fetchDevices(QString baseURL, QString token)
{
    const DevicesReply reply = co_await get<DevicesReply>(baseURL, QStringLiteral("auth/devices"), token);
    co_return reply.devices;
}

} // namespace murmela
