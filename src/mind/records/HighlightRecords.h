#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "mind/records/MindCoding.h"

// Highlights: quotations kept in a notebook, with their colour, note and how they were made.
namespace murmela::MindClient {

struct Highlight
{
    QString id;
    QString notebook_id;
    std::optional<QString> source_id;
    QString kind;
    QString quote;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
    std::optional<qint64> page;
    std::optional<qint64> start_offset;
    std::optional<qint64> end_offset;
    QString color;
    std::optional<QString> note;
    QString created_from;
    QString created_at;
    QString updated_at;
    std::optional<QString> deleted_at;

    bool operator==(const Highlight &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using H = Highlight;
        return std::tuple {field("id", &H::id), field("notebook_id", &H::notebook_id),
            field("source_id", &H::source_id), field("kind", &H::kind), field("quote", &H::quote),
            field("prefix", &H::prefix), field("suffix", &H::suffix), field("page", &H::page),
            field("start_offset", &H::start_offset), field("end_offset", &H::end_offset), field("color", &H::color),
            field("note", &H::note), field("created_from", &H::created_from), field("created_at", &H::created_at),
            field("updated_at", &H::updated_at), field("deleted_at", &H::deleted_at)};
    }
};

// The body that creates a highlight; it has no offsets.
struct HighlightCreateBody
{
    std::optional<QString> source_id;
    QString kind;
    QString quote;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
    std::optional<qint64> page;
    std::optional<QString> color;
    std::optional<QString> note;
    QString created_from;

    static auto jsonFields()
    {
        using namespace json;
        using B = HighlightCreateBody;
        return std::tuple {field("source_id", &B::source_id), field("kind", &B::kind), field("quote", &B::quote),
            field("prefix", &B::prefix), field("suffix", &B::suffix), field("page", &B::page),
            field("color", &B::color), field("note", &B::note), field("created_from", &B::created_from)};
    }
};

} // namespace murmela::MindClient
