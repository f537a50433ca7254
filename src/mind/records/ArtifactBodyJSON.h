#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/Base64Audio.h"
#include "mind/records/MindCoding.h"

// The structured content of a studio artifact. One record for every kind: each fills the members
// it needs. Where two members name one thing (`start_sec` and `start`, `label` and `name`, `value`
// and `y`) both are kept as sent and the readers below choose.
namespace murmela::MindClient {

struct MindMapNode
{
    QString id;
    QString label;
    std::optional<QString> parent;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("id", &MindMapNode::id), field("label", &MindMapNode::label), field("parent", &MindMapNode::parent)};
    }
};

struct SlideJSON
{
    std::optional<QString> title;
    std::optional<QStringList> bullets;
    std::optional<QString> narration;
    std::optional<QString> layout;
    std::optional<QString> role;
    std::optional<QString> quote;

    // Readers skip a slide without a title.
    bool isShown() const { return title && !title->isEmpty(); }

    static auto jsonFields()
    {
        using namespace json;
        using S = SlideJSON;
        return std::tuple {field("title", &S::title), field("bullets", &S::bullets), field("narration", &S::narration),
            field("layout", &S::layout), field("role", &S::role), field("quote", &S::quote)};
    }
};

struct AudioChapterJSON
{
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<double> start_sec;
    std::optional<double> start;
    std::optional<QString> speaker;
    std::optional<qint64> slide_index;
    std::optional<QString> thumbnail;

    // The chapter's identity: `id`, else `title`, else "ch".
    QString idResolved() const;
    // `start_sec`, else `start`, else 0.
    double startResolved() const { return start_sec.value_or(start.value_or(0.0)); }
    // The slide the chapter belongs to (0 when not given), none when outside `slideCount` slides.
    std::optional<qint64> slideResolved(qint64 slideCount) const;

    static auto jsonFields()
    {
        using namespace json;
        using C = AudioChapterJSON;
        return std::tuple {field("id", &C::id), field("title", &C::title), field("start_sec", &C::start_sec),
            field("start", &C::start), field("speaker", &C::speaker), field("slide_index", &C::slide_index),
            field("thumbnail", &C::thumbnail)};
    }
};

struct ChartPointJSON
{
    std::optional<QString> label;
    std::optional<QString> name;
    std::optional<double> value;
    std::optional<double> y;

    // `label`, else `name`.
    std::optional<QString> labelResolved() const { return label ? label : name; }
    // `value`, else `y`.
    std::optional<double> valueResolved() const { return value ? value : y; }
    // Readers leave out a point without a label or without a value.
    bool isShown() const { return labelResolved() && valueResolved(); }

    static auto jsonFields()
    {
        using namespace json;
        using P = ChartPointJSON;
        return std::tuple {
            field("label", &P::label), field("name", &P::name), field("value", &P::value), field("y", &P::y)};
    }
};

struct TimelineEvent
{
    QString date;
    QString title;
    QString detail;

    QString identity() const { return date + QLatin1Char('-') + title; }

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("date", &TimelineEvent::date), field("title", &TimelineEvent::title),
            field("detail", &TimelineEvent::detail)};
    }
};

struct InfographicSection
{
    QString heading;
    QStringList bullets;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("heading", &InfographicSection::heading), field("bullets", &InfographicSection::bullets)};
    }
};

struct VideoQualityHintJSON
{
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<QString> severity;

    static auto jsonFields()
    {
        using namespace json;
        using H = VideoQualityHintJSON;
        return std::tuple {field("code", &H::code), field("message", &H::message), field("severity", &H::severity)};
    }
};

struct ArtifactBodyJSON
{
    enum class ChartKind { Bar, Line, Pie };

    std::optional<QString> root;
    std::optional<QList<MindMapNode>> nodes;
    // Kept as Base64 text until played.
    std::optional<Base64Audio> audio_base64;
    std::optional<QString> audio_mime;
    std::optional<QString> script;
    std::optional<QString> title;
    std::optional<QList<TimelineEvent>> events;
    std::optional<QList<InfographicSection>> sections;
    std::optional<QStringList> columns;
    std::optional<QList<QStringList>> rows;
    std::optional<QString> kind;
    std::optional<QList<ChartPointJSON>> points;
    std::optional<QString> caption;
    std::optional<QList<SlideJSON>> slides;
    std::optional<QList<AudioChapterJSON>> chapters;
    std::optional<QString> style;
    std::optional<bool> audio_pending;
    std::optional<double> duration_sec;
    std::optional<QString> audio_error;
    std::optional<QString> narration_script;
    std::optional<double> quality_score;
    std::optional<QList<VideoQualityHintJSON>> quality_hints;

    // `audio_mime`, else "audio/mpeg".
    QString audioMimeResolved() const { return audio_mime.value_or(QStringLiteral("audio/mpeg")); }
    // `kind` in lower case; bar when absent or unknown.
    ChartKind chartKind() const;
    // `root`, else the first node's id.
    std::optional<QString> rootResolved() const;
    // A table is read from the body only when both columns and rows are there.
    bool hasTable() const { return columns && !columns->isEmpty() && rows && !rows->isEmpty(); }

    static auto jsonFields()
    {
        using namespace json;
        using B = ArtifactBodyJSON;
        return std::tuple {field("root", &B::root), field("nodes", &B::nodes), field("audio_base64", &B::audio_base64),
            field("audio_mime", &B::audio_mime), field("script", &B::script), field("title", &B::title),
            field("events", &B::events), field("sections", &B::sections), field("columns", &B::columns),
            field("rows", &B::rows), field("kind", &B::kind), field("points", &B::points),
            field("caption", &B::caption), field("slides", &B::slides), field("chapters", &B::chapters),
            field("style", &B::style), field("audio_pending", &B::audio_pending),
            field("duration_sec", &B::duration_sec), field("audio_error", &B::audio_error),
            field("narration_script", &B::narration_script), field("quality_score", &B::quality_score),
            field("quality_hints", &B::quality_hints)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::MindMapNode)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SlideJSON)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::AudioChapterJSON)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ChartPointJSON)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::TimelineEvent)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::InfographicSection)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::VideoQualityHintJSON)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArtifactBodyJSON)
