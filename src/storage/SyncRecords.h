#pragma once

#include <tuple>

#include <QString>

#include "base/JsonCodec.h"

// Wire records of the cloud sync that the local stores read and keep. The sync service adds
// its operations to this namespace.
namespace murmela::SyncService {

// One history item as the history sync downloads it; `created_at` is the service's text,
// possibly empty.
struct RemoteHistoryItem
{
    QString id;
    QString created_at;
    QString engine;
    QString app_name;
    QString raw_text;
    QString polished_text;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &RemoteHistoryItem::id), field("created_at", &RemoteHistoryItem::created_at),
            field("engine", &RemoteHistoryItem::engine), field("app_name", &RemoteHistoryItem::app_name),
            field("raw_text", &RemoteHistoryItem::raw_text), field("polished_text", &RemoteHistoryItem::polished_text)};
    }
};

// A dictionary entry on the wire, also a stored dictionary conflict.
struct RemoteItem
{
    QString id;
    QString word;
    QString replacement;
    QString updated_at;

    bool operator==(const RemoteItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &RemoteItem::id), field("word", &RemoteItem::word),
            field("replacement", &RemoteItem::replacement), field("updated_at", &RemoteItem::updated_at)};
    }
};

// A snippet on the wire, also a stored snippet conflict.
struct RemoteSnippet
{
    QString id;
    QString trigger;
    QString expansion;
    QString updated_at;

    bool operator==(const RemoteSnippet &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &RemoteSnippet::id), field("trigger", &RemoteSnippet::trigger),
            field("expansion", &RemoteSnippet::expansion), field("updated_at", &RemoteSnippet::updated_at)};
    }
};

} // namespace murmela::SyncService
