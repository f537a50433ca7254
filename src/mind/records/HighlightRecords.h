#pragma once

#include <optional>
#include <tuple>

#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"

// Highlights: quotations kept in a notebook, with their colour, note and how they were made; and
// the action items the service extracts from a text.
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

// Unlike the list envelope, `highlights` is required.
struct HighlightsResponse
{
    QList<Highlight> highlights;

    static auto jsonFields() { return std::tuple {json::field("highlights", &HighlightsResponse::highlights)}; }
};

// Names only what changes; with neither field set it is `{}`.
struct HighlightPatchBody
{
    std::optional<QString> note;
    std::optional<QString> color;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("note", &HighlightPatchBody::note), field("color", &HighlightPatchBody::color)};
    }
};

// The colours offered for highlights, in the order they are offered.
inline const QStringList &highlightColors()
{
    static const QStringList colors {QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("blue"),
        QStringLiteral("pink"), QStringLiteral("orange"), QStringLiteral("purple")};
    return colors;
}

// Its identity in lists is its text: two items with the same text are the same item.
struct ExtractedActionItem
{
    QString text;
    std::optional<QString> date;
    std::optional<bool> done;

    const QString &identity() const { return text; }

    static auto jsonFields()
    {
        using namespace json;
        using I = ExtractedActionItem;
        return std::tuple {field("text", &I::text), field("date", &I::date), field("done", &I::done)};
    }
};

// Every key always written, `persist` also when false.
struct ExtractActionsBody
{
    QString text;
    QString notebook_id;
    bool persist = true;

    static auto jsonFields()
    {
        using namespace json;
        using B = ExtractActionsBody;
        return std::tuple {
            field("text", &B::text), field("notebook_id", &B::notebook_id), field("persist", &B::persist)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::Highlight)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::HighlightCreateBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::HighlightsResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::HighlightPatchBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ExtractedActionItem)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ExtractActionsBody)
