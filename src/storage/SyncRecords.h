#pragma once

#include <tuple>

#include <QString>

#include "base/JsonCodec.h"

// Wire records of the cloud sync that the local stores read and keep. The sync service adds
// its operations to this namespace.
namespace murmela::SyncService {

// The ids this device gives its rows on the wire. The service and the other devices know rows by
// these texts, so they stay as they are on every platform.
inline QString historyCloudId(qint64 localId)
{
    return QStringLiteral("hist_mac_") + QString::number(localId);
}
inline QString insightCloudId(qint64 localId)
{
    return QStringLiteral("ins_mac_") + QString::number(localId);
}
inline QString dictionaryItemId(qint64 localId)
{
    return QStringLiteral("dict_") + QString::number(localId);
}
inline QString snippetItemId(qint64 localId)
{
    return QStringLiteral("snip_") + QString::number(localId);
}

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
