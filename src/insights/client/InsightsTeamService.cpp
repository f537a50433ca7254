/*
 * Fetches the team leaderboard for a range and sort order, with the system's time zone sent along.
 * The address is checked first, the query is then built from encoded values, and the reply is
 * decoded only after a status of 200.
 */
#include "insights/client/InsightsTeamService.h"

#include <QTimeZone>
#include <QUrlQuery>

#include "account/AccountHttp.h"
#include "account/UrlError.h"

namespace murmela::InsightsTeamService {

QCoro::Task<InsightsLeaderboardResponse> fetchLeaderboard(QString baseURL, QString token, QString range, QString sort)
{
    AccountHttp::Request request;
    request.url = AccountHttp::appended(baseURL, QStringLiteral("/team/insights/leaderboard"));
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The service address is not valid."));
    QUrlQuery query;
    // QUrlQuery expects encoded text and leaves a plus sign alone, which many servers read as a
    // space. Encoded first, "Etc/GMT+2" travels as "Etc%2FGMT%2B2".
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    query.addQueryItem(QStringLiteral("range"), encoded(range));
    query.addQueryItem(QStringLiteral("sort"), encoded(sort));
    query.addQueryItem(QStringLiteral("tz"), encoded(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
    // The values are already encoded, so the query is parsed strictly, without tolerant repairs.
    request.url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    request.bearerToken = std::move(token);
    request.timeoutMs = kTimeoutMs;
    auto exchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await exchange;
    if (reply.status != 200)
        throw UrlError(UrlError::Code::badServerResponse, QString());
    co_return AccountHttp::decodeBody<InsightsLeaderboardResponse>(reply.body);
}

} // namespace murmela::InsightsTeamService
