/*
 * Carries the links between sources as JSON records: stored edges with a weight, and scored hits
 * around one source. Both come in an envelope whose list is required, so an answer decodes
 * completely or throws. Edges refer to sources by id alone, and nothing here checks that those ids
 * exist.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QMap>
#include <QString>

#include "mind/records/JSONValue.h"
#include "mind/records/MindCoding.h"

// The typed, weighted edges between a notebook's sources, and the sources related to one source.
namespace murmela::MindClient {

// Has no operator==, because `meta` holds JSONValue, which offers none.
struct SourceEdge
{
    QString id;
    QString notebook_id;
    QString from_source_id;
    QString to_source_id;
    // Compared exactly: "related", "cites", "duplicate", "derived", or the service's own.
    QString edge_kind;
    // The initialiser only covers an edge built in code: field() sees just the member pointer, so
    // the key is still required when reading.
    double weight = 0;
    // Nullopt when absent, an empty map for `{}`. Numbers inside are read as doubles, whatever
    // their size.
    std::optional<QMap<QString, JSONValue>> meta;
    QString created_at;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using E = SourceEdge;
        return std::tuple {field("id", &E::id), field("notebook_id", &E::notebook_id),
            field("from_source_id", &E::from_source_id), field("to_source_id", &E::to_source_id),
            field("edge_kind", &E::edge_kind), field("weight", &E::weight), field("meta", &E::meta),
            field("created_at", &E::created_at), field("updated_at", &E::updated_at)};
    }
};

struct SourceEdgesResponse
{
    // If the third edge lacks its weight, the error path reads "items[2].weight".
    QList<SourceEdge> items;

    static auto jsonFields() { return std::tuple {json::field("items", &SourceEdgesResponse::items)}; }
};

struct RelatedSourceHit
{
    QString source_id;
    QString title;
    double score = 0;
    QString reason;

    static auto jsonFields()
    {
        using namespace json;
        using H = RelatedSourceHit;
        return std::tuple {field("source_id", &H::source_id), field("title", &H::title), field("score", &H::score),
            field("reason", &H::reason)};
    }
};

struct RelatedSourcesResponse
{
    // The same key occurs in the hits, but error paths keep them apart: "source_id" here,
    // "related[0].source_id" there.
    QString source_id;
    QList<RelatedSourceHit> related;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("source_id", &RelatedSourcesResponse::source_id), field("related", &RelatedSourcesResponse::related)};
    }
};

} // namespace murmela::MindClient

// Stays after the records, since the macro names complete types.
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceEdge)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceEdgesResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::RelatedSourceHit)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::RelatedSourcesResponse)
