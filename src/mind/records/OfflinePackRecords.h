/*
 * Reads one nested answer: `Response` holds the pack's sources, each `PackSource` may hold short
 * excerpts of its chunks, and the chat reuses the `ChatMessage` record of the online client. The
 * namespace of its own lets the top record bear the plain name `Response`, and it is why the chat
 * type is written with `MindClient::`.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "mind/records/ChatRecords.h"
#include "mind/records/MindCoding.h"

// A notebook's offline pack: the compact copy of its sources and chat that the service prepares
// for reading without a connection.
namespace murmela::MindOfflinePack {

struct ChunkLite
{
    QString chunk_id;
    QString excerpt;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("chunk_id", &ChunkLite::chunk_id), field("excerpt", &ChunkLite::excerpt)};
    }
};

struct PackSource
{
    QString id;
    QString title;
    QString type;
    QString status;
    std::optional<QString> summary;
    // Unset when the answer carries no excerpts key; test it before looping, apart from the case
    // of an empty list.
    std::optional<QList<ChunkLite>> chunk_lite;

    static auto jsonFields()
    {
        using namespace json;
        using S = PackSource;
        return std::tuple {field("id", &S::id), field("title", &S::title), field("type", &S::type),
            field("status", &S::status), field("summary", &S::summary), field("chunk_lite", &S::chunk_lite)};
    }
};

struct Response
{
    QString notebook_id;
    // The service's own figure; nothing here measures the decoded content against it.
    qint64 pack_bytes = 0;
    QString generated_at; // as the service writes it, never parsed
    QList<PackSource> sources;
    // Optional while `sources` is required: a pack without chat is still complete, a pack without
    // the sources key is not.
    std::optional<QList<MindClient::ChatMessage>> chat;
    bool read_only_offline = false;
    bool studio_offline = false;

    static auto jsonFields()
    {
        using namespace json;
        using R = Response;
        return std::tuple {field("notebook_id", &R::notebook_id), field("pack_bytes", &R::pack_bytes),
            field("generated_at", &R::generated_at), field("sources", &R::sources), field("chat", &R::chat),
            field("read_only_offline", &R::read_only_offline), field("studio_offline", &R::studio_offline)};
    }
};

} // namespace murmela::MindOfflinePack

MURMELA_MIND_EXTERN_CODING(murmela::MindOfflinePack::ChunkLite)
MURMELA_MIND_EXTERN_CODING(murmela::MindOfflinePack::PackSource)
MURMELA_MIND_EXTERN_CODING(murmela::MindOfflinePack::Response)
