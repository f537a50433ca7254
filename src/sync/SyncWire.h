#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "storage/SyncRecords.h"

// The answers of the service's whole-list and history endpoints.
namespace murmela::SyncService {

// The answer of a GET: the service's version and its rows.
template <typename Item> struct RemoteList
{
    qint64 version = 0;
    QList<Item> items;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("version", &RemoteList::version), field("items", &RemoteList::items)};
    }
};

// The answer of an accepted whole-list push: the new version and the rows the service found in
// conflict (absent or null: none).
template <typename Item> struct ListPutResponse
{
    qint64 version = 0;
    std::optional<QList<Item>> conflicts;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("version", &ListPutResponse::version), field("conflicts", &ListPutResponse::conflicts)};
    }
};

using RemoteDictionary = RemoteList<RemoteItem>;
using PutResponse = ListPutResponse<RemoteItem>;
using RemoteSnippets = RemoteList<RemoteSnippet>;
using SnippetPutResponse = ListPutResponse<RemoteSnippet>;
using RemoteHistory = RemoteList<RemoteHistoryItem>;

struct HistoryPutResponse
{
    qint64 version = 0;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("version", &HistoryPutResponse::version)};
    }
};

} // namespace murmela::SyncService
