/*
 * Defines the source record that the notebook, research and site answers embed in their lists,
 * plus two small answers about a single source. Since `Source` is shared, a member made required
 * here becomes required in those answers too.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QMap>
#include <QString>
#include <QStringList>

#include "mind/records/JSONValue.h"
#include "mind/records/MindCoding.h"

// A source of a notebook, its extracted text and its automatic tags.
namespace murmela::MindClient {

struct Source
{
    QString id;
    QString notebook_id;
    QString type;
    QString title;
    // Kept as the service's text and not mapped to an enum, so a value unknown to this client
    // still reads.
    QString status;
    std::optional<QString> error_message;
    // Unset means no figure was given, which a display should keep apart from 0 chunks.
    std::optional<qint64> chunk_count;
    QString created_at;
    QString updated_at;
    // Details the service attaches, every member kept and written back as received.
    std::optional<QMap<QString, JSONValue>> meta;

    static auto jsonFields()
    {
        using namespace json;
        using S = Source;
        return std::tuple {field("id", &S::id), field("notebook_id", &S::notebook_id), field("type", &S::type),
            field("title", &S::title), field("status", &S::status), field("error_message", &S::error_message),
            field("chunk_count", &S::chunk_count), field("created_at", &S::created_at),
            field("updated_at", &S::updated_at), field("meta", &S::meta)};
    }
};

struct SourceBodyResponse
{
    // Ties the text to its source; the title and the other details are only in `Source`, so a view
    // needing both joins them on this.
    QString source_id;
    QString body;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using B = SourceBodyResponse;
        return std::tuple {
            field("source_id", &B::source_id), field("body", &B::body), field("updated_at", &B::updated_at)};
    }
};

// The answer of automatic tagging.
struct AutoTagSourceWrap
{
    QStringList tags;

    static auto jsonFields() { return std::tuple {json::field("tags", &AutoTagSourceWrap::tags)}; }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::Source)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceBodyResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::AutoTagSourceWrap)
