/*
 * Reads the account's preferences with one GET and saves changed fields, first through the
 * preference domains and then, if that fails, with one PUT of all the fields given. Both calls
 * take the base address and token anew each time and keep nothing between calls. Callers learn
 * only that a call failed, not why.
 */
#include "account/UserPreferencesClient.h"

#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "account/PreferenceDomainsClient.h"

namespace murmela {

namespace {

QUrl preferencesURL(const QString &baseURL)
{
    return AccountHttp::joined(baseURL, QStringLiteral("/sync/preferences"));
}

} // namespace

QCoro::Task<std::optional<UserPreferencesClient::Preferences>> UserPreferencesClient::fetch(
    QString baseURL, QString token)
{
    AccountHttp::Request request;
    request.url = preferencesURL(baseURL);
    if (!request.url.isValid())
        co_return std::nullopt;
    request.bearerToken = token;
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        if (reply.status != 200)
            co_return std::nullopt;
        // A body that is not a JSON object ends like a refused request. An exception thrown by the
        // decoding below reaches the same result through the catch.
        const auto object = json::parseObject(reply.body);
        if (!object)
            co_return std::nullopt;
        co_return json::decode<Preferences>(*object);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> UserPreferencesClient::savePreferences(QJsonObject fields, QString baseURL, QString token)
{
    auto pendingPutFields = PreferenceDomainsClient::putFields(fields, baseURL, token);
    if (co_await std::move(pendingPutFields))
        co_return true;
    // Domains written before a refusal receive their values a second time here.
    AccountHttp::Request request;
    request.method = "PUT";
    request.url = preferencesURL(baseURL);
    if (!request.url.isValid())
        co_return false;
    request.bearerToken = token;
    request.jsonBody = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        // Another success status, such as 202 or 204, counts as not stored.
        co_return reply.status == 200;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace murmela
