// Sources of a notebook, apart from file uploads.
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindRequest.h"
#include "mind/client/MindSourceInput.h"

namespace murmela::MindClient {

using request::under;

// Creates a source from typed text or a link. The payload's type decides which fields are sent: a
// text source carries "text", a link carries "url", and the title goes with both.
QCoro::Task<Source> addSource(
    QString baseURL, QString token, QString notebookID, QString input, std::optional<QString> titleOverride)
{
    MindSourceInput::Payload payload
        = MindSourceInput::resolve(input, AppLanguageStore::shared().t(u"mind.untitledSource"));
    // Trimmed first, so an override of spaces counts as none. A link keeps its address as title
    // even when an override is given. Example: input "hello" with override " Note " is sent with
    // the title "Note".
    const QString override = titleOverride.value_or(QString()).trimmed();
    if (!override.isEmpty() && payload.type == QLatin1String("text"))
        payload.title = override;
    QJsonObject body {{QStringLiteral("type"), payload.type}, {QStringLiteral("title"), payload.title}};
    // Tests presence, not content, so a text source from blank input still sends "text" as an
    // empty string.
    if (payload.text)
        body.insert(QStringLiteral("text"), *payload.text);
    if (payload.url)
        body.insert(QStringLiteral("url"), *payload.url);
    return request::fetch<Source>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/sources"), {}, request::compact(body)});
}

QCoro::Task<QList<Source>> listNotebookSources(QString baseURL, QString token, QString notebookID)
{
    return request::fetchItems<Source>(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/sources")});
}

QCoro::Task<SourceBodyResponse> fetchSourceBody(QString baseURL, QString token, QString sourceID)
{
    return request::fetch<SourceBodyResponse>(baseURL, token, {"GET", under("/mind/sources/", sourceID, "/body")});
}

QCoro::Task<Source> reprocessSource(QString baseURL, QString token, QString sourceID)
{
    return request::fetch<Source>(
        baseURL, token, {"POST", under("/mind/sources/", sourceID, "/reprocess"), {}, request::kEmptyObject});
}

QCoro::Task<QStringList> autoTagSource(QString baseURL, QString token, QString sourceID)
{
    // The member pointer tells fetchMember both the record to decode and the field to hand back,
    // so the caller gets the bare tags.
    return request::fetchMember(baseURL, token,
        {"POST", under("/mind/sources/", sourceID, "/auto-tag"), {}, request::kEmptyObject}, &AutoTagSourceWrap::tags);
}

QCoro::Task<QList<SourceEdge>> listNotebookEdges(
    QString baseURL, QString token, QString notebookID, bool includeDismissed)
{
    MindHttp::QueryItems query;
    // The parameter is left out altogether when false, rather than sent as 0.
    if (includeDismissed)
        query.append({QStringLiteral("include_dismissed"), QStringLiteral("1")});
    return request::fetchMember(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/edges"), query}, &SourceEdgesResponse::items);
}

QCoro::Task<RelatedSourcesResponse> fetchRelatedSources(QString baseURL, QString token, QString sourceID, int limit)
{
    // The limit is sent as given, with no range applied here.
    const MindHttp::QueryItems query {{QStringLiteral("limit"), QString::number(limit)}};
    return request::fetch<RelatedSourcesResponse>(
        baseURL, token, {"GET", under("/mind/sources/", sourceID, "/related"), query});
}

QCoro::Task<ArticleAnalysis> postArticleAnalysis(QString baseURL, QString token, QString sourceID)
{
    // Same path as fetchArticleAnalysis(); only the verb and the "{}" body tell the two requests
    // apart.
    return request::fetch<ArticleAnalysis>(
        baseURL, token, {"POST", under("/mind/sources/", sourceID, "/article-analysis"), {}, request::kEmptyObject});
}

QCoro::Task<ArticleAnalysis> fetchArticleAnalysis(QString baseURL, QString token, QString sourceID)
{
    return request::fetch<ArticleAnalysis>(
        baseURL, token, {"GET", under("/mind/sources/", sourceID, "/article-analysis")});
}

} // namespace murmela::MindClient
