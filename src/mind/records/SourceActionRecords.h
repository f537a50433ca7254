/*
 * Sends one named action for a target and reads back what it produced, and separately describes
 * the structured analysis of an article. `SourceActionRunBody::forSource` builds the request;
 * `SourceActionResult` may bring a highlight, an artifact or text. `ArticleAnalysis` nests outline
 * sections and claims, and turns its own confidence into a percentage for display.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "mind/records/ArtifactRecords.h"
#include "mind/records/HighlightRecords.h"
#include "mind/records/MindCoding.h"

// A quick action of the service on one source and its outcome; the analysis of an article.
namespace murmela::MindClient {

struct SourceActionRunBody
{
    QString target_type;
    QString target_id;
    QString action;
    // Left out of the request when unset, which is how `forSource` leaves it; a caller with
    // parameters sets it on the returned body.
    std::optional<QMap<QString, QString>> params;

    // Runs `action` ("summarize", "translate", "eli5") on a source.
    static SourceActionRunBody forSource(const QString &sourceID, const QString &action)
    {
        // Filled by position into three QString members in a row, so a changed declaration order
        // would still compile but send the values under the wrong keys. `action` is passed on
        // unchecked.
        return {QStringLiteral("source"), sourceID, action, std::nullopt};
    }

    static auto jsonFields()
    {
        using namespace json;
        using B = SourceActionRunBody;
        return std::tuple {field("target_type", &B::target_type), field("target_id", &B::target_id),
            field("action", &B::action), field("params", &B::params)};
    }
};

// The type doesn't make the outcomes exclude one another or promise that one is present: test
// `highlight`, `artifact` and `body_text` separately, and be ready for none.
struct SourceActionResult
{
    QString action;
    std::optional<QString> output_sink;
    std::optional<bool> stub;
    std::optional<Highlight> highlight;
    std::optional<Artifact> artifact;
    std::optional<QString> body_text;

    static auto jsonFields()
    {
        using namespace json;
        using R = SourceActionResult;
        return std::tuple {field("action", &R::action), field("output_sink", &R::output_sink), field("stub", &R::stub),
            field("highlight", &R::highlight), field("artifact", &R::artifact), field("body_text", &R::body_text)};
    }
};

struct ArticleOutlineSection
{
    QString heading;
    std::optional<QStringList> bullets;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("heading", &ArticleOutlineSection::heading), field("bullets", &ArticleOutlineSection::bullets)};
    }
};

struct ArticleClaim
{
    QString text;
    // Belongs to this claim alone; `ArticleAnalysis::confidencePercent` doesn't take it into
    // account.
    std::optional<double> confidence;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("text", &ArticleClaim::text), field("confidence", &ArticleClaim::confidence)};
    }
};

struct ArticleAnalysis
{
    std::optional<qint64> version;
    QString summary;
    std::optional<QList<ArticleOutlineSection>> outline;
    std::optional<QList<ArticleClaim>> claims;
    std::optional<QStringList> open_questions;
    // A fraction that `confidencePercent` multiplies by 100: 0.876 gives 87, not 88. It isn't
    // clamped, so 1.5 gives 150 and -0.5 gives -50. Values that aren't finite, or whose percentage
    // exceeds 1e9 in size, give 0, the same as no confidence, so test this member to tell those
    // cases apart.
    std::optional<double> confidence;
    std::optional<QString> engine;
    std::optional<QString> analyzed_at;

    // The confidence as a whole percentage, the fraction cut off; 0 without one.
    int confidencePercent() const;

    static auto jsonFields()
    {
        using namespace json;
        using A = ArticleAnalysis;
        return std::tuple {field("version", &A::version), field("summary", &A::summary), field("outline", &A::outline),
            field("claims", &A::claims), field("open_questions", &A::open_questions),
            field("confidence", &A::confidence), field("engine", &A::engine), field("analyzed_at", &A::analyzed_at)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceActionRunBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SourceActionResult)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArticleOutlineSection)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArticleClaim)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArticleAnalysis)
