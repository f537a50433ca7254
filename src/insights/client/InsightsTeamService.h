#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// One member of the user's team as the service ranks them; only isYou == true marks the user.
struct InsightsLeaderboardEntry
{
    qint64 rank = 0;
    QString userID;
    QString email;
    QString name;
    qint64 totalWords = 0;
    qint64 wpm = 0;
    qint64 currentStreak = 0;
    qint64 fixesTotal = 0;
    std::optional<bool> isYou;

    bool operator==(const InsightsLeaderboardEntry &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("rank", &InsightsLeaderboardEntry::rank),
            field("user_id", &InsightsLeaderboardEntry::userID), field("email", &InsightsLeaderboardEntry::email),
            field("name", &InsightsLeaderboardEntry::name), field("total_words", &InsightsLeaderboardEntry::totalWords),
            field("wpm", &InsightsLeaderboardEntry::wpm),
            field("current_streak", &InsightsLeaderboardEntry::currentStreak),
            field("fixes_total", &InsightsLeaderboardEntry::fixesTotal),
            field("is_you", &InsightsLeaderboardEntry::isYou)};
    }
};

// One reply: the entries in display order; range and sort echo the request and are unused.
struct InsightsLeaderboardResponse
{
    bool hidden = false;
    QList<InsightsLeaderboardEntry> entries;
    std::optional<QString> range;
    std::optional<QString> sort;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("hidden", &InsightsLeaderboardResponse::hidden),
            field("entries", &InsightsLeaderboardResponse::entries),
            field("range", &InsightsLeaderboardResponse::range), field("sort", &InsightsLeaderboardResponse::sort)};
    }
};

namespace InsightsTeamService {

inline constexpr int kTimeoutMs = 60000;

/// GET "<base>/team/insights/leaderboard" (the base used exactly as given) with "range", "sort"
/// and "tz" (the system zone's IANA name) and the bearer token. Throws UrlError badURL before
/// sending, badServerResponse for any status but 200 (the body unread), the transport's error, or
/// the decoder's.
QCoro::Task<InsightsLeaderboardResponse> fetchLeaderboard(QString baseURL, QString token, QString range, QString sort);

} // namespace InsightsTeamService

} // namespace murmela
