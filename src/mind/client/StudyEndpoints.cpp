// Research, highlights, study tools and studio artifacts.
#include "mind/MindClient.h"
#include "mind/client/MindRequest.h"

namespace murmela::MindClient {

using request::under;

QCoro::Task<CitationPreview> fetchCitationPreview(QString baseURL, QString token, QString notebookID, QString chunkID)
{
    const QString path
        = under("/mind/notebooks/", notebookID, "/chunks/") + MindHttp::segment(chunkID) + QStringLiteral("/preview");
    return request::fetch<CitationPreview>(baseURL, token, {"GET", path});
}

QCoro::Task<QList<ExtractedActionItem>> extractActions(
    QString baseURL, QString token, QString notebookID, QString text, bool persist)
{
    return request::fetchItems<ExtractedActionItem>(baseURL, token,
        {"POST", QStringLiteral("/mind/extract-actions"), {},
            request::encoded(ExtractActionsBody {text, notebookID, persist})});
}

QCoro::Task<Highlight> createHighlight(QString baseURL, QString token, QString notebookID, HighlightCreateBody body)
{
    return request::fetch<Highlight>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/highlights"), {}, request::encoded(body)});
}

QCoro::Task<SourceActionResult> runSourceAction(
    QString baseURL, QString token, QString notebookID, SourceActionRunBody body)
{
    return request::fetch<SourceActionResult>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/actions"), {}, request::encoded(body)});
}

QCoro::Task<QList<Highlight>> listHighlights(QString baseURL, QString token, QString notebookID)
{
    return request::fetchMember(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/highlights")}, &HighlightsResponse::highlights);
}

QCoro::Task<void> deleteHighlight(QString baseURL, QString token, QString highlightID)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/highlights/", highlightID)});
}

QCoro::Task<ResearchPlan> researchPlan(QString baseURL, QString token, QString notebookID, QString goal)
{
    return request::fetch<ResearchPlan>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/plan"), {},
            request::encoded(ResearchPlanBody {goal})});
}

QCoro::Task<std::optional<ResearchPlan>> fetchLastResearchPlan(QString baseURL, QString token, QString notebookID)
{
    request::Call call("GET", under("/mind/notebooks/", notebookID, "/research/plan"));
    auto pendingSendRaw = request::sendRaw(std::move(baseURL), std::move(token), std::move(call));
    const MindHttp::Reply reply = co_await std::move(pendingSendRaw);
    if (reply.status == 404)
        co_return std::nullopt;
    throwIfError(reply);
    co_return decodeRecord<ResearchPlan>(reply.body);
}

QCoro::Task<CoverageGapReflect> researchCoverageGap(QString baseURL, QString token, QString notebookID, QString goal)
{
    return request::fetch<CoverageGapReflect>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/coverage-gap"), {},
            request::encoded(ResearchCoverageGapBody {goal})});
}

QCoro::Task<ResearchSearchResponse> researchSearch(
    QString baseURL, QString token, QString notebookID, QString query, int maxResults)
{
    return request::fetch<ResearchSearchResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research"), {},
            request::encoded(ResearchSearchBody {query, maxResults})});
}

QCoro::Task<ResearchIngestResponse> researchIngest(QString baseURL, QString token, QString notebookID, QStringList urls,
    QMap<QString, QString> titles, bool autoBriefing)
{
    return request::fetch<ResearchIngestResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/research/ingest"), {},
            request::encoded(ResearchIngestBody {urls, titles, autoBriefing})});
}

QCoro::Task<ThinkingBoard> getThinkingBoard(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<ThinkingBoard>(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/thinking-board")});
}

QCoro::Task<QList<TutorSession>> listTutorSessions(QString baseURL, QString token, QString notebookID)
{
    return request::fetchMember(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/tutor/sessions")},
        &TutorSessionsResponse::items);
}

namespace {

QString jobPath(const QString &notebookID, const QString &jobID, const char *suffix = "")
{
    return under("/mind/notebooks/", notebookID, "/artifacts/jobs/") + MindHttp::segment(jobID) + QLatin1String(suffix);
}

} // namespace

QCoro::Task<ArtifactJob> fetchArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID)
{
    // A finished job carries its artifact, audio and all.
    request::Call call {"GET", jobPath(notebookID, jobID)};
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    return request::fetch<ArtifactJob>(baseURL, token, std::move(call));
}

QCoro::Task<ArtifactJob> cancelArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID)
{
    return request::fetch<ArtifactJob>(baseURL, token, {"POST", jobPath(notebookID, jobID, "/cancel")});
}

QCoro::Task<Artifact> getArtifact(QString baseURL, QString token, QString artifactID)
{
    request::Call call {"GET", under("/mind/artifacts/", artifactID)};
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    return request::fetch<Artifact>(baseURL, token, std::move(call));
}

QCoro::Task<QList<Artifact>> listArtifacts(QString baseURL, QString token, QString notebookID)
{
    request::Call call {"GET", under("/mind/notebooks/", notebookID, "/artifacts")};
    call.maxReplyBytes = MindHttp::kMaxArtifactReplyBytes;
    return request::fetchItemsOffMainThread<Artifact>(baseURL, token, std::move(call));
}

QCoro::Task<void> deleteArtifact(QString baseURL, QString token, QString artifactID)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/artifacts/", artifactID)});
}

QCoro::Task<QString> saveArtifactAsNote(QString baseURL, QString token, QString artifactID)
{
    return request::fetchMember(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/save-as-note")}, &SaveAsNoteResponse::note_id);
}

QCoro::Task<Artifact> createStudioNote(
    QString baseURL, QString token, QString notebookID, std::optional<QString> title, std::optional<QString> bodyText)
{
    QJsonObject body {{QStringLiteral("type"), QStringLiteral("note")}};
    if (request::given(title))
        body.insert(QStringLiteral("title"), *title);
    if (bodyText)
        body.insert(QStringLiteral("body_text"), *bodyText);
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {}, request::compact(body)});
}

QCoro::Task<Artifact> patchArtifact(QString baseURL, QString token, QString artifactID, ArtifactPatch patch)
{
    return request::fetch<Artifact>(
        baseURL, token, {"PATCH", under("/mind/artifacts/", artifactID), {}, request::encoded(patch)});
}

QCoro::Task<ConvertNoteToSourceResult> convertArtifactToSource(QString baseURL, QString token, QString artifactID)
{
    return request::fetch<ConvertNoteToSourceResult>(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/convert-to-source")});
}

QCoro::Task<ShareLink> shareArtifact(QString baseURL, QString token, QString artifactID)
{
    return request::fetch<ShareLink>(baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/share")});
}

QCoro::Task<Artifact> regenVideoAudio(
    QString baseURL, QString token, QString artifactID, std::optional<int> slideIndex, std::optional<QString> chapterID)
{
    QJsonObject body;
    if (slideIndex)
        body.insert(QStringLiteral("slide_index"), *slideIndex);
    if (request::given(chapterID))
        body.insert(QStringLiteral("chapter_id"), *chapterID);
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/artifacts/", artifactID, "/regen-audio"), {}, request::compact(body)});
}

QCoro::Task<ArtifactJob> startArtifactJob(QString baseURL, QString token, QString notebookID, QByteArray body)
{
    return request::fetch<ArtifactJob>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {{QStringLiteral("async"), QStringLiteral("1")}},
            body});
}

QCoro::Task<Artifact> generateArtifact(QString baseURL, QString token, QString notebookID, QByteArray body)
{
    return request::fetch<Artifact>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/artifacts"), {}, body});
}

QCoro::Task<QByteArray> exportArtifact(QString baseURL, QString token, QString artifactID, QString format, bool music)
{
    MindHttp::QueryItems query;
    if (format == u"mp4" && music)
        query.append({QStringLiteral("music"), QStringLiteral("1")});
    return request::send(
        baseURL, token, {"GET", under("/mind/artifacts/", artifactID, "/export/") + MindHttp::segment(format), query});
}

QCoro::Task<InteractiveAudioAskResponse> askInteractiveAudio(
    QString baseURL, QString token, QString notebookID, QString question, std::optional<QString> artifactID)
{
    QJsonObject body {{QStringLiteral("question"), question}};
    if (request::given(artifactID))
        body.insert(QStringLiteral("artifact_id"), *artifactID);
    return request::fetch<InteractiveAudioAskResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/interactive-audio/ask"), {}, request::compact(body)});
}

} // namespace murmela::MindClient
