/*
 * Turns each call on the meetings service into one HTTP exchange and its reply into a record or an
 * exception. Calls to the service build a request with the token, pass through send(), which
 * checks the status, and decode the body only after that. Audio takes a separate way:
 * presignAudio() asks the service, putAudio() sends the file straight to the storage without the
 * token, and completeUpload() reports back to the service; nothing here enforces that order. The
 * only state shared between calls is the switch for plain http uploads to the loopback host.
 */
#include "meetings/client/MeetingsClient.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "base/Urls.h"

namespace murmela::MeetingsClient {

namespace {

// Shared by the whole process and read when putAudio() checks its address, so changing it does not
// affect an upload already past that check.
bool g_plainLoopbackUploads = false;

HttpStatusError serviceError(int status, const QString &text)
{
    return HttpStatusError(QString::fromLatin1(kDomain), status, text);
}

// The id is pasted into the path as it stands, so one that would change the path's meaning is
// refused before anything is sent.
QString meetingPath(const QString &meetingID, const char *tail = "")
{
    static const QString refused = QStringLiteral("/?#%");
    // An id such as "a/b" would add a path segment, "?" or "#" would end the path, "%" could start
    // an escape, and "." or ".." can be resolved away as relative segments. The callers are
    // coroutines, so the exception reaches whoever awaits their task.
    const bool unusable = meetingID.isEmpty() || meetingID == QLatin1String(".") || meetingID == QLatin1String("..")
        || std::any_of(meetingID.begin(), meetingID.end(), [](QChar c) { return refused.contains(c) || c.isSpace(); });
    if (unusable)
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The meeting id cannot be part of an address."));
    return QStringLiteral("/meetings/") + meetingID + QLatin1String(tail);
}

AccountHttp::Request request(const char *method, const QString &baseURL, const QString &token, const QString &path)
{
    AccountHttp::Request r;
    r.method = method;
    r.url = AccountHttp::joined(baseURL, path);
    // Stops a malformed base address here, before the token is attached or anything is sent.
    if (!r.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The meetings address is not valid."));
    r.bearerToken = token;
    r.timeoutMs = kTimeoutMs;
    return r;
}

template <json::Record Body> QByteArray bodyBytes(const Body &body)
{
    return QJsonDocument(json::encode(body)).toJson(QJsonDocument::Compact);
}

template <json::Record T> T readReply(const AccountHttp::Reply &reply)
{
    return AccountHttp::decodeBody<T>(reply.body);
}

QCoro::Task<AccountHttp::Reply> send(AccountHttp::Request r, AccountHttp::Extras extras = {})
{
    auto exchanging = AccountHttp::exchange(std::move(r), std::move(extras));
    AccountHttp::Reply reply = co_await exchanging;
    // A refusal throws here, so callers that get a reply back can decode it as a success.
    check(reply);
    co_return reply;
}

// The strings are taken by value because the coroutine may outlive the caller's own copies while
// it waits for the reply.
template <json::Record T> QCoro::Task<T> get(QString baseURL, QString token, QString path)
{
    auto sending = send(request("GET", baseURL, token, path));
    const AccountHttp::Reply reply = co_await sending;
    co_return readReply<T>(reply);
}

template <json::Record T, json::Record Body>
QCoro::Task<T> withBody(const char *method, QString baseURL, QString token, QString path, Body body,
    QList<QPair<QByteArray, QByteArray>> headers = {})
{
    AccountHttp::Request r = request(method, baseURL, token, path);
    // The body is encoded before the first suspension, so the bytes sent are fixed from then on.
    r.jsonBody = bodyBytes(body);
    AccountHttp::Extras extras;
    extras.headers = std::move(headers);
    auto sending = send(std::move(r), std::move(extras));
    const AccountHttp::Reply reply = co_await sending;
    co_return readReply<T>(reply);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An empty address is not valid, so putAudio() called without a service address gets no permission
// from this test.
bool isPlainLoopback(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace

void check(const AccountHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    // The status says what became of the request, whatever the body is; its text is only kept.
    QString text;
    // A body that is not a JSON object gives an empty object here, so the text stays empty and the
    // status is still thrown.
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    for (const char *key : {"error", "message", "code"}) {
        // Values that are not strings are passed over: {"error": 5, "message": "busy"} gives
        // "busy".
        const QJsonValue value = document.object().value(QLatin1String(key));
        if (value.isString()) {
            text = value.toString();
            break;
        }
    }
    throw serviceError(reply.status, text);
}

QCoro::Task<Usage> usage(QString baseURL, QString token)
{
    auto task = get<Usage>(std::move(baseURL), std::move(token), QStringLiteral("/meetings/usage"));
    co_return co_await task;
}

QCoro::Task<Meeting> createMeeting(QString baseURL, QString token, CreateBody body, QString requestKey)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // Without a key the header is left out altogether, not sent empty.
    if (!requestKey.isEmpty())
        headers.append({kRequestKeyHeader, requestKey.toUtf8()});
    auto task = withBody<Meeting>(
        "POST", std::move(baseURL), std::move(token), QStringLiteral("/meetings"), std::move(body), std::move(headers));
    co_return co_await task;
}

QCoro::Task<AudioPresignResponse> presignAudio(QString baseURL, QString token, QString meetingID, AudioPresignBody body)
{
    const QString path = meetingPath(meetingID, "/audio");
    auto task = withBody<AudioPresignResponse>("POST", std::move(baseURL), std::move(token), path, std::move(body));
    co_return co_await task;
}

// The time limit grows by whole 128 KiB blocks: 100 MiB is 800 blocks, so 60000 + 800 * 1000 =
// 860000 ms. A file smaller than one block gets just the minute, and the cap of 24 hours, 86400000
// ms, keeps the result within an int.
QCoro::Task<void> putAudio(QString uploadURL, QString filePath, QString contentType, QString serviceBaseURL)
{
    // Strict parsing rejects a malformed address instead of repairing it into a different one.
    const QUrl url(uploadURL, QUrl::StrictMode);
    const bool plainLoopback = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())
        && (g_plainLoopbackUploads || isPlainLoopback(QUrl(serviceBaseURL)));
    const bool usable
        = url.isValid() && !url.host().isEmpty() && (url.scheme() == QLatin1String("https") || plainLoopback);
    if (!usable)
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The upload address is not usable."));
    // The request body is read through a pointer to this local, so the file must stay open in this
    // coroutine until the exchange has ended.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QString::fromLatin1(kDomain), -1, file.errorString());

    // The storage is not the account service: it gets the bytes, never the token.
    AccountHttp::Request put;
    put.method = "PUT";
    put.url = url;
    put.contentType = contentType.toUtf8();
    // A long recording takes longer than a minute on a slow line: a minute plus one second for
    // each 128 KiB (1 Mbit/s).
    put.timeoutMs = int(std::min<qint64>(kTimeoutMs + file.size() / (128 * 1024) * 1000, 24LL * 3600 * 1000));
    AccountHttp::Extras extras;
    extras.bodyDevice = &file;
    // A transport failure goes as it came: whether the storage may have the bytes is its kind.
    auto exchanging = AccountHttp::exchange(std::move(put), std::move(extras));
    const AccountHttp::Reply reply = co_await exchanging;
    // The storage's reply does not go through check(): the error has the status and a fixed text,
    // and the body is ignored.
    if (!reply.isSuccess())
        throw serviceError(reply.status, QStringLiteral("audio upload refused"));
}

QCoro::Task<void> completeUpload(QString baseURL, QString token, QString meetingID)
{
    // Any 2xx answer is enough; its body is not decoded.
    auto sending = send(request("POST", baseURL, token, meetingPath(meetingID, "/audio/complete")));
    co_await sending;
}

TranscriptBody markersTranscript(const QList<MeetingHighlightMarker> &markers)
{
    TranscriptBody body;
    const QString speaker = QStringLiteral("highlights");
    body.speakers.append({speaker, QStringLiteral("Highlights"), QStringLiteral("Highlights")});
    for (const MeetingHighlightMarker &marker : markers) {
        const QString text
            = marker.note.isEmpty() ? QStringLiteral("\u2605 highlight") : QStringLiteral("\u2605 ") + marker.note;
        // The speaker id ties each segment to the one entry in speakers. A marker at 5000 with the
        // note "Budget" becomes a segment from 5000 to 5001 reading "★ Budget".
        body.segments.append({speaker, marker.atMS, marker.atMS + 1, text});
    }
    return body;
}

QCoro::Task<void> putTranscript(
    QString baseURL, QString token, QString meetingID, QList<MeetingHighlightMarker> markers)
{
    // Returns before the id is checked, so an unusable id goes unnoticed when there are no
    // markers. An empty list also does not clear a transcript the service already holds.
    if (markers.isEmpty())
        co_return;
    AccountHttp::Request r = request("PUT", baseURL, token, meetingPath(meetingID, "/transcript"));
    r.jsonBody = bodyBytes(markersTranscript(markers));
    auto sending = send(std::move(r));
    co_await sending;
}

QCoro::Task<Meeting> meeting(QString baseURL, QString token, QString meetingID)
{
    const QString path = meetingPath(meetingID);
    auto task = get<Meeting>(std::move(baseURL), std::move(token), path);
    co_return co_await task;
}

QCoro::Task<TranscriptBody> transcript(QString baseURL, QString token, QString meetingID)
{
    const QString path = meetingPath(meetingID, "/transcript");
    auto task = get<TranscriptBody>(std::move(baseURL), std::move(token), path);
    co_return co_await task;
}

QCoro::Task<TemplatesResponse> templates(QString baseURL, QString token)
{
    auto task = get<TemplatesResponse>(std::move(baseURL), std::move(token), QStringLiteral("/meetings/templates"));
    co_return co_await task;
}

QCoro::Task<SetTemplateResponse> setSummaryTemplate(
    QString baseURL, QString token, QString meetingID, TemplateBody body)
{
    const QString path = meetingPath(meetingID, "/summary-template");
    auto task = withBody<SetTemplateResponse>("PUT", std::move(baseURL), std::move(token), path, std::move(body));
    co_return co_await task;
}

QCoro::Task<AskResponse> ask(QString baseURL, QString token, QString meetingID, AskBody body)
{
    const QString path = meetingPath(meetingID, "/ask");
    auto task = withBody<AskResponse>("POST", std::move(baseURL), std::move(token), path, std::move(body));
    co_return co_await task;
}

// Even when allowed, plain http to any other host is still refused.
void allowPlainLoopbackUploads(bool allowed)
{
    g_plainLoopbackUploads = allowed;
}

} // namespace murmela::MeetingsClient
