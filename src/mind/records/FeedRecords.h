#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "mind/records/MindCoding.h"

// RSS and podcast subscriptions of a notebook (one record for both) and the answer of a poll.
namespace murmela::MindClient {

struct RSSFeed
{
    QString id;
    QString notebook_id;
    QString feed_url;
    std::optional<QString> title;
    bool enabled = false;
    QString created_at;
    QString updated_at;

    // The title when present and not empty, else the feed's address.
    QString shownTitle() const { return title && !title->isEmpty() ? *title : feed_url; }
    // A podcast is a subscription whose title holds "(podcast)", exactly so.
    bool isPodcast() const { return title && title->contains(QLatin1String("(podcast)")); }

    static auto jsonFields()
    {
        using namespace json;
        using F = RSSFeed;
        return std::tuple {field("id", &F::id), field("notebook_id", &F::notebook_id), field("feed_url", &F::feed_url),
            field("title", &F::title), field("enabled", &F::enabled), field("created_at", &F::created_at),
            field("updated_at", &F::updated_at)};
    }
};

// The answer of polling a feed; RSS and podcast polls answer the same shape.
struct FeedPollResponse
{
    qint64 ingested = 0;

    static auto jsonFields() { return std::tuple {json::field("ingested", &FeedPollResponse::ingested)}; }
};
using PollRSSFeedResponse = FeedPollResponse;
using PollPodcastResponse = FeedPollResponse;

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::RSSFeed)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::FeedPollResponse)
