// The named operations of the assistant's endpoints.
#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>

#include "account/UrlError.h"
#include "self/client/SelfChatBody.h"
#include "self/client/SelfClient.h"

namespace murmela::SelfClient {

QByteArray chatBody(const QString &message, const QString &mode, const std::optional<QString> &personaPrompt,
    const std::optional<QString> &contextBlock, bool stream)
{
    const auto given = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    QJsonObject body {{QStringLiteral("message"), message}, {QStringLiteral("mode"), mode}};
    if (stream)
        body.insert(QStringLiteral("stream"), true);
    if (given(personaPrompt))
        body.insert(QStringLiteral("persona_prompt"), *personaPrompt);
    if (given(contextBlock))
        body.insert(QStringLiteral("context_block"), *contextBlock);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<ChatResponse> sendChat(QString baseURL, QString token, QString message, QString mode,
    std::optional<QString> personaPrompt, std::optional<QString> contextBlock, CallOptions options)
{
    AccountHttp::Transfer transfer;
    transfer.method = "POST";
    transfer.url = address(baseURL, QStringLiteral("/self/chat"));
    transfer.bearerToken = token;
    transfer.body = chatBody(message, mode, personaPrompt, contextBlock, false);
    transfer.idleMs = options.timeoutMs;
    transfer.totalMs = options.timeoutMs;
    transfer.stop = options.stop;
    auto sending = AccountHttp::transfer(std::move(transfer));
    const AccountHttp::Reply reply = co_await sending;
    check(reply);
    co_return decode<ChatResponse>(reply.body);
}

QCoro::Task<Brief> postBrief(
    QString baseURL, QString token, QString path, std::optional<BriefGenerateRequest> body, CallOptions options)
{
    std::optional<QByteArray> sent;
    if (body)
        sent = encode(*body);
    auto sending = send("POST", std::move(baseURL), std::move(token), std::move(path), sent, std::move(options));
    co_return decode<Brief>(co_await sending);
}

QCoro::Task<Persona> evolvePersona(QString baseURL, QString token, CallOptions options)
{
    return postEmpty<Persona>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/persona/evolve"), std::move(options));
}

QCoro::Task<EpisodeListResponse> fetchEpisodes(
    QString baseURL, QString token, qint64 limit, std::optional<QString> kind, CallOptions options)
{
    QString path = QStringLiteral("/self/episodes?limit=%1").arg(std::clamp<qint64>(limit, 1, 100));
    // One query value: an "&" or "=" in the kind cannot add parameters.
    if (kind && !kind->isEmpty())
        path += QStringLiteral("&kind=") + QString::fromLatin1(QUrl::toPercentEncoding(*kind));
    return get<EpisodeListResponse>(std::move(baseURL), std::move(token), path, std::move(options));
}

QCoro::Task<void> deleteEpisode(QString baseURL, QString token, QString id, CallOptions options)
{
    // One path segment: "/" and ".." in an id cannot reach another resource. An id that is no
    // segment at all would name the collection or its parent.
    if (id.isEmpty() || AccountHttp::isDotSegment(id))
        throw UrlError(UrlError::Code::badURL, QStringLiteral("\"%1\" is not an episode id.").arg(id));
    auto deleting = deleteJSON<DeleteEpisodeResp>(std::move(baseURL), std::move(token),
        QStringLiteral("/self/episodes/") + AccountHttp::pathSegment(id), std::move(options));
    co_await deleting;
}

QCoro::Task<Episode> createEpisode(QString baseURL, QString token, QString kind, QString title, QString snippet,
    std::optional<QString> occurredAt, std::optional<QString> bundleID, std::optional<qint64> minutes,
    CallOptions options)
{
    CreateEpisodeBody body {std::move(kind), std::move(title), std::move(snippet), std::move(occurredAt), {}};
    if (bundleID || minutes)
        body.source_ref = CreateEpisodeSourceRef {std::move(bundleID), minutes};
    return postJSON<Episode>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/episodes"), body, std::move(options));
}

QCoro::Task<QString> coPilotComplete(
    QString baseURL, QString token, QString to, QString subject, QString userInput, QString draft, CallOptions options)
{
    auto sending = postJSON<CoPilotResp>(std::move(baseURL), std::move(token), QStringLiteral("/self/copilot"),
        CoPilotBody {std::move(to), std::move(subject), std::move(userInput), std::move(draft)}, std::move(options));
    co_return (co_await sending).draft;
}

QCoro::Task<LiveIngestResponse> ingestLiveTranscript(
    QString baseURL, QString token, QString transcript, std::optional<QString> sessionID, CallOptions options)
{
    return postJSON<LiveIngestResponse>(std::move(baseURL), std::move(token), QStringLiteral("/self/live/ingest"),
        LiveIngestBody {std::move(transcript), std::move(sessionID)}, std::move(options));
}

QCoro::Task<StateDiffResponse> applyStateDiff(QString baseURL, QString token, QList<SelfStateChange> changes,
    qint64 baseVersion, QString deviceID, CallOptions options)
{
    return postJSON<StateDiffResponse>(std::move(baseURL), std::move(token), QStringLiteral("/self/state/diff"),
        StateDiffBody {std::move(changes), baseVersion, std::move(deviceID)}, std::move(options));
}

QCoro::Task<ChatHistory> chatHistory(QString baseURL, QString token, CallOptions options)
{
    return get<ChatHistory>(std::move(baseURL), std::move(token), QStringLiteral("/self/chat/history"), options);
}

QCoro::Task<Persona> persona(QString baseURL, QString token, CallOptions options)
{
    return get<Persona>(std::move(baseURL), std::move(token), QStringLiteral("/self/persona"), options);
}

QCoro::Task<Persona> updatePersona(QString baseURL, QString token, PersonaPatch patch, CallOptions options)
{
    return put<Persona>(std::move(baseURL), std::move(token), QStringLiteral("/self/persona"), patch, options);
}

QCoro::Task<Brief> brief(QString baseURL, QString token, CallOptions options)
{
    return get<Brief>(std::move(baseURL), std::move(token), QStringLiteral("/self/brief"), options);
}

QCoro::Task<BriefTemplatesResponse> briefTemplates(QString baseURL, QString token, CallOptions options)
{
    return get<BriefTemplatesResponse>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/brief/templates"), options);
}

QCoro::Task<BriefTemplatesResponse> saveBriefTemplates(
    QString baseURL, QString token, BriefTemplatesPatch patch, CallOptions options)
{
    return put<BriefTemplatesResponse>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/brief/templates"), patch, options);
}

QCoro::Task<WeeklyInsight> weeklyInsight(QString baseURL, QString token, CallOptions options)
{
    return get<WeeklyInsight>(std::move(baseURL), std::move(token), QStringLiteral("/self/insights/weekly"), options);
}

QCoro::Task<LifeStatus> life(QString baseURL, QString token, CallOptions options)
{
    return get<LifeStatus>(std::move(baseURL), std::move(token), QStringLiteral("/self/life"), options);
}

QCoro::Task<LifeStatus> updateLife(QString baseURL, QString token, LifePatch patch, CallOptions options)
{
    return put<LifeStatus>(std::move(baseURL), std::move(token), QStringLiteral("/self/life"), patch, options);
}

QCoro::Task<LifeStatus> syncLife(QString baseURL, QString token, CallOptions options)
{
    return postEmpty<LifeStatus>(std::move(baseURL), std::move(token), QStringLiteral("/self/life/sync"), options);
}

QCoro::Task<LifeCaptureNoteResult> captureLifeNote(
    QString baseURL, QString token, LifeCaptureNoteRequest request, CallOptions options)
{
    return postJSON<LifeCaptureNoteResult>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/life/capture/note"), request, options);
}

QCoro::Task<LifeScriptsSnapshot> lifeScripts(QString baseURL, QString token, CallOptions options)
{
    return get<LifeScriptsSnapshot>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/life/scripts"), options);
}

QCoro::Task<LifeScriptDryRunResult> dryRunLifeScript(
    QString baseURL, QString token, LifeScriptDryRunRequest request, CallOptions options)
{
    return postJSON<LifeScriptDryRunResult>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/life/scripts/dry-run"), request, options);
}

QCoro::Task<ContextSnapshot> ingestContext(
    QString baseURL, QString token, ContextIngestRequest request, CallOptions options)
{
    return postJSON<ContextSnapshot>(
        std::move(baseURL), std::move(token), QStringLiteral("/self/context/ingest"), request, options);
}

QCoro::Task<SelfStateSnapshot> state(QString baseURL, QString token, CallOptions options)
{
    return get<SelfStateSnapshot>(std::move(baseURL), std::move(token), QStringLiteral("/self/state"), options);
}

} // namespace murmela::SelfClient
