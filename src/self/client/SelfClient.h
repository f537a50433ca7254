#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "account/ClientFetchRetry.h"
#include "self/records/SelfBriefRecords.h"
#include "self/records/SelfChatRecords.h"
#include "self/records/SelfCoding.h"
#include "self/records/SelfContextRecords.h"
#include "self/records/SelfLifeRecords.h"
#include "self/records/SelfStateRecords.h"

// The client of the assistant's endpoints under /self/. Stateless: every call takes the API base
// and a valid access token, sends one request (a read up to three), checks the status and decodes
// a record. A status outside 2xx throws HttpStatusError of domain "SelfClient" (the trimmed body,
// or "HTTP <status>", with the Retry-After seconds); no HTTP answer throws UrlError; a body that
// does not decode throws Error of domain "json". Only the reads are retried.
namespace murmela::SelfClient {

inline constexpr const char *kErrorDomain = "SelfClient";
inline constexpr int kTimeoutMs = 60000;
// The longest event line of the chat stream read: far above any answer, far below what would
// exhaust memory.
inline constexpr qsizetype kMaxEventLineBytes = 4 * 1024 * 1024;

// What a caller may add to any call.
struct CallOptions
{
    // Ends the call with UrlError cancelled; a read waiting to retry sends nothing more.
    std::stop_token stop;
    // How a read spends its wait before a retry; a timer that `stop` cuts short when empty.
    ClientFetchRetry::Sleep sleep;
    // The time limit: of the whole request, and of the silence between the stream's bytes.
    int timeoutMs = kTimeoutMs;
    // The limit of the whole streamed chat, however steadily its bytes come.
    std::optional<int> totalMs;
    // Told the status as the answer's head arrives, before its body (the streamed chat): a caller
    // learns whether the service took the request before the stream failed.
    std::function<void(int status)> onResponseHead;
};

// `baseURL` with every "/" trimmed from both ends, then `path`; invalid when that is no address.
QUrl address(const QString &baseURL, const QString &path);

// Throws HttpStatusError ("SelfClient", the status, the trimmed body or "HTTP <status>", the
// Retry-After seconds) for a status outside 200 to 299.
void check(const AccountHttp::Reply &reply);

// One request: the bearer token, a JSON body with its content type when given; the body of a
// checked 2xx answer. A joined address that is no address throws UrlError badURL, nothing sent.
QCoro::Task<QByteArray> send(QByteArray method, QString baseURL, QString token, QString path,
    std::optional<QByteArray> body, CallOptions options = {});

// `send` of a GET inside the read retry.
QCoro::Task<QByteArray> read(QString baseURL, QString token, QString path, CallOptions options = {});

// GET with the read retry.
template <typename T> QCoro::Task<T> get(QString baseURL, QString token, QString path, CallOptions options = {})
{
    auto reading = read(std::move(baseURL), std::move(token), std::move(path), std::move(options));
    co_return decode<T>(co_await reading);
}

template <typename T, typename Body>
QCoro::Task<T> put(QString baseURL, QString token, QString path, Body body, CallOptions options = {})
{
    auto sending = send("PUT", std::move(baseURL), std::move(token), std::move(path), encode(body), std::move(options));
    co_return decode<T>(co_await sending);
}

template <typename T, typename Body>
QCoro::Task<T> postJSON(QString baseURL, QString token, QString path, Body body, CallOptions options = {})
{
    auto sending
        = send("POST", std::move(baseURL), std::move(token), std::move(path), encode(body), std::move(options));
    co_return decode<T>(co_await sending);
}

// POST without a body and without a content type.
template <typename T> QCoro::Task<T> postEmpty(QString baseURL, QString token, QString path, CallOptions options = {})
{
    auto sending
        = send("POST", std::move(baseURL), std::move(token), std::move(path), std::nullopt, std::move(options));
    co_return decode<T>(co_await sending);
}

template <typename T> QCoro::Task<T> deleteJSON(QString baseURL, QString token, QString path, CallOptions options = {})
{
    auto sending
        = send("DELETE", std::move(baseURL), std::move(token), std::move(path), std::nullopt, std::move(options));
    co_return decode<T>(co_await sending);
}

// The chat message; `persona_prompt` and `context_block` only when given and not empty. Written
// once: a connection that drops before the answer throws UrlError networkConnectionLost.
QCoro::Task<ChatResponse> sendChat(QString baseURL, QString token, QString message, QString mode,
    std::optional<QString> personaPrompt, std::optional<QString> contextBlock, CallOptions options = {});

// The chat message answered as a server-sent event stream: each "delta" text reaches `onDelta`
// in stream order on this coroutine (a caller that updates the screen posts it to the main
// thread), and the final "answer" event is the reply. A 2xx that is no event stream is read as one
// reply. An "error" event throws Error ("SelfClient", -1, its text); a stream that ends without an
// answer throws UrlError cannotParseResponse. Written once, as sendChat is; 60 s without a byte, or
// the options' total limit, is a time-out.
QCoro::Task<ChatResponse> streamChat(QString baseURL, QString token, QString message, QString mode,
    std::optional<QString> personaPrompt, std::optional<QString> contextBlock,
    std::function<void(const QString &delta)> onDelta, CallOptions options = {});

// The generate, daily and weekly briefs: a JSON body when given, else neither body nor content type.
QCoro::Task<Brief> postBrief(
    QString baseURL, QString token, QString path, std::optional<BriefGenerateRequest> body, CallOptions options = {});
QCoro::Task<Persona> evolvePersona(QString baseURL, QString token, CallOptions options = {});
// The limit clamped to 1..100; `kind` when not empty, as one query value.
QCoro::Task<EpisodeListResponse> fetchEpisodes(
    QString baseURL, QString token, qint64 limit, std::optional<QString> kind, CallOptions options = {});
// `id` as one path segment; the answer must be a JSON object.
QCoro::Task<void> deleteEpisode(QString baseURL, QString token, QString id, CallOptions options = {});
QCoro::Task<Episode> createEpisode(QString baseURL, QString token, QString kind, QString title, QString snippet,
    std::optional<QString> occurredAt, std::optional<QString> bundleID, std::optional<qint64> minutes,
    CallOptions options = {});
// The completed mail draft.
QCoro::Task<QString> coPilotComplete(QString baseURL, QString token, QString to, QString subject, QString userInput,
    QString draft, CallOptions options = {});
QCoro::Task<LiveIngestResponse> ingestLiveTranscript(
    QString baseURL, QString token, QString transcript, std::optional<QString> sessionID, CallOptions options = {});
QCoro::Task<StateDiffResponse> applyStateDiff(QString baseURL, QString token, QList<SelfStateChange> changes,
    qint64 baseVersion, QString deviceID, CallOptions options = {});

// The endpoints that are a helper with a path, one operation each.
QCoro::Task<ChatHistory> chatHistory(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<Persona> persona(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<Persona> updatePersona(QString baseURL, QString token, PersonaPatch patch, CallOptions options = {});
QCoro::Task<Brief> brief(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<BriefTemplatesResponse> briefTemplates(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<BriefTemplatesResponse> saveBriefTemplates(
    QString baseURL, QString token, BriefTemplatesPatch patch, CallOptions options = {});
QCoro::Task<WeeklyInsight> weeklyInsight(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<LifeStatus> life(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<LifeStatus> updateLife(QString baseURL, QString token, LifePatch patch, CallOptions options = {});
QCoro::Task<LifeStatus> syncLife(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<LifeCaptureNoteResult> captureLifeNote(
    QString baseURL, QString token, LifeCaptureNoteRequest request, CallOptions options = {});
QCoro::Task<LifeScriptsSnapshot> lifeScripts(QString baseURL, QString token, CallOptions options = {});
QCoro::Task<LifeScriptDryRunResult> dryRunLifeScript(
    QString baseURL, QString token, LifeScriptDryRunRequest request, CallOptions options = {});
QCoro::Task<ContextSnapshot> ingestContext(
    QString baseURL, QString token, ContextIngestRequest request, CallOptions options = {});
QCoro::Task<SelfStateSnapshot> state(QString baseURL, QString token, CallOptions options = {});

} // namespace murmela::SelfClient
