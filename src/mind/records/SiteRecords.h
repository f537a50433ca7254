/*
 * Supports a two-step exchange: `AnalyzeSiteBody` sends a typed address, `SiteAnalyzeResult`
 * brings back candidate pages, and `IngestSiteBody::from` turns that result and the user's choice
 * into the second request. The analysis must therefore be kept until the pages are chosen.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"
#include "mind/records/SourceRecords.h"

// A whole web site added in two steps: the service's analysis with candidate pages, then the
// ingest of the pages chosen.
namespace murmela::MindClient {

struct SiteAnalyzePage
{
    QString url;
    QString title;
    QString source;
    QString page_type;
    double quality_hint = 0;
    std::optional<qint64> word_estimate;
    bool selected = false;

    static auto jsonFields()
    {
        using namespace json;
        using P = SiteAnalyzePage;
        return std::tuple {field("url", &P::url), field("title", &P::title), field("source", &P::source),
            field("page_type", &P::page_type), field("quality_hint", &P::quality_hint),
            field("word_estimate", &P::word_estimate), field("selected", &P::selected)};
    }
};

struct SiteAnalyzeResult
{
    QString base;
    QString host;
    QString phase;
    bool sitemap_found = false;
    QList<SiteAnalyzePage> pages;
    qint64 discovered = 0;
    // Only carried here: `IngestSiteBody::from` doesn't cut the list to this number, so a caller
    // that wants to respect it limits the choice first.
    qint64 max_ingest = 0;

    static auto jsonFields()
    {
        using namespace json;
        using R = SiteAnalyzeResult;
        return std::tuple {field("base", &R::base), field("host", &R::host), field("phase", &R::phase),
            field("sitemap_found", &R::sitemap_found), field("pages", &R::pages), field("discovered", &R::discovered),
            field("max_ingest", &R::max_ingest)};
    }
};

struct SiteIngestResponse
{
    // May be unset, as may `items`; `count` is required and isn't computed from the list.
    std::optional<SiteAnalyzeResult> analysis;
    std::optional<QList<Source>> items;
    qint64 count = 0;

    static auto jsonFields()
    {
        using namespace json;
        using R = SiteIngestResponse;
        return std::tuple {field("analysis", &R::analysis), field("items", &R::items), field("count", &R::count)};
    }
};

struct AnalyzeSiteBody
{
    QString base_url;

    // The address as typed, trimmed of white space and line breaks.
    static AnalyzeSiteBody from(const QString &typed) { return {typed.trimmed()}; }

    static auto jsonFields() { return std::tuple {json::field("base_url", &AnalyzeSiteBody::base_url)}; }
};

struct IngestSiteBody
{
    QString base_url;
    QStringList urls;
    bool skip_analyze = true;

    // The selected pages of `analysis`, in its order, under its base.
    static IngestSiteBody from(const SiteAnalyzeResult &analysis, const QStringList &selectedURLs)
    {
        // Filled by position: the base from the analysis rather than the typed address, no
        // addresses yet, and `skip_analyze` true.
        IngestSiteBody body {analysis.base, {}, true};
        // Walks the analysis, not the selection, which fixes the order and drops addresses the
        // analysis doesn't know. With pages a, b, c and the selection c, x, a the result is a, c.
        // The match is exact and case-sensitive, `page.selected` isn't consulted, and an empty
        // selection leaves `urls` empty.
        for (const SiteAnalyzePage &page : analysis.pages) {
            if (selectedURLs.contains(page.url))
                body.urls.append(page.url);
        }
        return body;
    }

    static auto jsonFields()
    {
        using namespace json;
        using B = IngestSiteBody;
        return std::tuple {
            field("base_url", &B::base_url), field("urls", &B::urls), field("skip_analyze", &B::skip_analyze)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SiteAnalyzePage)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SiteAnalyzeResult)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SiteIngestResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::AnalyzeSiteBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::IngestSiteBody)
