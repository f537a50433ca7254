/*
 * Holds requests and answers for four exchanges: a goal gives a plan, a query gives hits, chosen
 * addresses give ingested sources, and a goal gives a reflection on what is not covered. Values
 * can run from one exchange to the next: a step's `query` fits `ResearchSearchBody`, and a hit's
 * `url` and `title` fit the containers of `ResearchIngestBody`. Nothing here links them, so the
 * caller copies the values across. The bodies use plain members; the answers use optionals where a
 * value may be missing.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"
#include "mind/records/SourceRecords.h"

// Web research for a notebook: plans, searches, ingests and coverage-gap reflections, with the
// bodies that ask for them (every key of a body always written).
namespace murmela::MindClient {

struct ResearchPlanStep
{
    QString id;
    QString query;
    std::optional<QString> rationale;

    static auto jsonFields()
    {
        using namespace json;
        using S = ResearchPlanStep;
        return std::tuple {field("id", &S::id), field("query", &S::query), field("rationale", &S::rationale)};
    }
};

// `steps` is required although it is a list: an empty one is a plan without steps.
struct ResearchPlan
{
    QString goal;
    std::optional<QString> summary;
    QList<ResearchPlanStep> steps;
    // Has three states: unset means the answer didn't say, which is not the same as false.
    std::optional<bool> heuristic;

    static auto jsonFields()
    {
        using namespace json;
        using P = ResearchPlan;
        return std::tuple {field("goal", &P::goal), field("summary", &P::summary), field("steps", &P::steps),
            field("heuristic", &P::heuristic)};
    }
};

struct ResearchPlanBody
{
    QString goal;

    static auto jsonFields() { return std::tuple {json::field("goal", &ResearchPlanBody::goal)}; }
};

struct ResearchHit
{
    QString url;
    QString title;
    std::optional<QString> snippet;
    // Check before ranking: a hit without a score is not a hit scored 0.
    std::optional<double> score;

    static auto jsonFields()
    {
        using namespace json;
        using H = ResearchHit;
        return std::tuple {
            field("url", &H::url), field("title", &H::title), field("snippet", &H::snippet), field("score", &H::score)};
    }
};

struct ResearchSearchResponse
{
    QString query;
    // Unset is an answer without a list, while an empty list is a search with no hits; a reader
    // has to cope with both.
    std::optional<QList<ResearchHit>> results;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("query", &ResearchSearchResponse::query), field("results", &ResearchSearchResponse::results)};
    }
};

struct ResearchSearchBody
{
    QString query;
    // Written even when the caller never touches it, so a body given only a query asks for 5.
    qint64 max_results = 5;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("query", &ResearchSearchBody::query), field("max_results", &ResearchSearchBody::max_results)};
    }
};

struct ResearchIngestResponse
{
    std::optional<QList<Source>> sources;
    // Required although `sources` may be missing, so an answer with count 3 and no list is valid.
    // Don't replace it with the size of the list.
    qint64 count = 0;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("sources", &ResearchIngestResponse::sources), field("count", &ResearchIngestResponse::count)};
    }
};

// `titles` is always written, as an empty object when no hit gave a title.
struct ResearchIngestBody
{
    QStringList urls;
    // QMap holds one value per key and sorts by key, so this doesn't follow the order of `urls`;
    // the list above keeps its order and any duplicates.
    QMap<QString, QString> titles;
    bool auto_briefing = false;

    static auto jsonFields()
    {
        using namespace json;
        using B = ResearchIngestBody;
        return std::tuple {
            field("urls", &B::urls), field("titles", &B::titles), field("auto_briefing", &B::auto_briefing)};
    }
};

struct CoverageGapReflect
{
    // Starts as false, so a default-constructed record looks like an answer that found no gap.
    bool detected = false;
    QString goal;
    // This list and the next may be unset whatever `detected` says; test each before reading it.
    std::optional<QStringList> missing_themes;
    std::optional<QStringList> suggestions;
    std::optional<QString> coverage_reason;
    std::optional<qint64> source_count;

    static auto jsonFields()
    {
        using namespace json;
        using C = CoverageGapReflect;
        return std::tuple {field("detected", &C::detected), field("goal", &C::goal),
            field("missing_themes", &C::missing_themes), field("suggestions", &C::suggestions),
            field("coverage_reason", &C::coverage_reason), field("source_count", &C::source_count)};
    }
};

// The same shape as `ResearchPlanBody` but a type of its own, so the compiler keeps the two
// requests apart.
struct ResearchCoverageGapBody
{
    QString goal;

    static auto jsonFields() { return std::tuple {json::field("goal", &ResearchCoverageGapBody::goal)}; }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchPlanStep)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchPlan)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchPlanBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchHit)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchSearchResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchSearchBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchIngestResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchIngestBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::CoverageGapReflect)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ResearchCoverageGapBody)
