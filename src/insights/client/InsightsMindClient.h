#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// The user's Mind counters as the account service counts them; every key is required.
struct CloudInsightsMind
{
    qint64 notebooks = 0;
    qint64 sources = 0;
    qint64 chatThisMonth = 0;
    qint64 artifacts = 0;
    qint64 teamNotebooks = 0;

    bool operator==(const CloudInsightsMind &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("notebooks", &CloudInsightsMind::notebooks),
            field("sources", &CloudInsightsMind::sources), field("chat_this_month", &CloudInsightsMind::chatThisMonth),
            field("artifacts", &CloudInsightsMind::artifacts),
            field("team_notebooks", &CloudInsightsMind::teamNotebooks)};
    }
};

namespace InsightsMindClient {

inline constexpr int kTimeoutMs = 60000;

/// GET "<base>/insights/mind" with the bearer token, sent once. Throws UrlError badServerResponse
/// for any status but 200 (the body unread), badURL for an address that cannot be formed, the
/// transport's error, or the decoder's for a body without the five integer counters.
QCoro::Task<CloudInsightsMind> fetch(QString baseURL, QString token);

} // namespace InsightsMindClient

} // namespace murmela
