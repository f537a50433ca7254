#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "mind/records/MindCoding.h"

// Saved filters across notebooks and the hits of the search across all of them.
namespace murmela::MindClient {

struct SmartCollection
{
    QString id;
    QString title;
    // "tag", "date_from", "similar_to", or a kind the service knows.
    QString filter_type;
    QString filter_value;
    std::optional<QString> notebook_id;

    static auto jsonFields()
    {
        using namespace json;
        using C = SmartCollection;
        return std::tuple {field("id", &C::id), field("title", &C::title), field("filter_type", &C::filter_type),
            field("filter_value", &C::filter_value), field("notebook_id", &C::notebook_id)};
    }
};

// No optional key: a collection over all notebooks sends an empty `notebook_id`.
struct SaveSmartCollectionBody
{
    QString title;
    QString filter_type;
    QString filter_value;
    QString notebook_id;

    // The body for what the user typed: title, value and notebook trimmed of spaces and tabs at
    // both ends (line breaks stay), the filter kind as chosen.
    static SaveSmartCollectionBody from(
        const QString &title, const QString &filterType, const QString &filterValue, const QString &notebookID);

    static auto jsonFields()
    {
        using namespace json;
        using B = SaveSmartCollectionBody;
        return std::tuple {field("title", &B::title), field("filter_type", &B::filter_type),
            field("filter_value", &B::filter_value), field("notebook_id", &B::notebook_id)};
    }
};

struct GlobalSearchResult
{
    QString id;
    QString notebook_id;
    QString notebook_title;
    QString source_id;
    QString source_title;
    QString snippet;
    double relevance = 0;

    static auto jsonFields()
    {
        using namespace json;
        using R = GlobalSearchResult;
        return std::tuple {field("id", &R::id), field("notebook_id", &R::notebook_id),
            field("notebook_title", &R::notebook_title), field("source_id", &R::source_id),
            field("source_title", &R::source_title), field("snippet", &R::snippet), field("relevance", &R::relevance)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SmartCollection)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SaveSmartCollectionBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::GlobalSearchResult)
