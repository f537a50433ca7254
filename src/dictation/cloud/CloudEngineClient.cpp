/*
 * Turns a finished recording into text, over a socket with an HTTP upload as the second try, and
 * makes the two text calls that transform and translate. The HTTP calls meet in post(), which
 * applies the time limits, tells success from failure and hands back a JSON object for the caller
 * to read. The socket path sends its frames in a fixed order, then reads until a final result, an
 * error or a limit. The limits come from m_limits, narrowed by the deadline a caller passes.
 * m_webSocket points at a socket only while a socket attempt runs.
 */
#include "dictation/cloud/CloudEngineClient.h"

#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUuid>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/CloudJson.h"
#include "dictation/cloud/DictationFrames.h"
#include "dictation/cloud/DictationSocket.h"

namespace murmela {

namespace {

// Decodes strictly: QString::fromUtf8 would put replacement characters in place of bad bytes,
// while this gives nothing, so the caller can fall back to its own message.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The bytes are decoded when the result becomes a QString above, so the error state means
    // something only from here on.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct Post
{
    QString path;
    QByteArray body;
    QByteArray contentType;
    // Read the "error" member of a failure reply (the transcription does; the text calls do not).
    bool errorMember = false;
    // The message of a failure reply whose body is not UTF-8.
    QString undecodable;
};

// Sends one POST with the bearer token and gives the JSON object of a 2xx reply. The request's
// own limit (`requestLimit`) fails as a transport time-out; `deadline` as CloudError::timeout.
QCoro::Task<QJsonObject> post(
    QString baseURL, QString token, Post post, std::chrono::milliseconds requestLimit, CloudDeadline deadline)
{
    AccountHttp::Request request;
    request.method = "POST";
    request.url = AccountHttp::joined(baseURL, post.path);
    if (!request.url.isValid())
        throw CloudError::invalidURL();
    request.jsonBody = std::move(post.body);
    request.contentType = std::move(post.contentType);
    request.bearerToken = token;
    // A deadline that has already passed ends the call before a request goes out, as when the
    // socket attempt has used up the caller's limit before the REST fallback.
    if (deadline.hasExpired())
        throw CloudError::timeout();
    // Settles before sending whose time-out it would be, since the transport reports both alike.
    // By default a preferred REST call has a 45 s deadline against the request's 60 s, so the
    // deadline decides and a time-out becomes CloudError::timeout. A text call passes no deadline,
    // so its UrlError goes through unchanged.
    const bool deadlineDecides = deadline.bindsWithin(requestLimit);
    request.timeoutMs = int(deadline.within(requestLimit).remainingMs());

    AccountHttp::Reply reply;
    try {
        auto pendingExchange = AccountHttp::exchange(std::move(request));
        reply = co_await std::move(pendingExchange);
    } catch (const UrlError &error) {
        if (error.urlCode() == UrlError::Code::timedOut && deadlineDecides)
            throw CloudError::timeout();
        throw;
    }
    if (reply.isSuccess()) {
        // A success body that is not JSON raises JsonParseError here; valid JSON that is not an
        // object, such as [1], gives badResponse below.
        const QJsonValue value = CloudJson::parse(reply.body);
        if (!value.isObject())
            throw CloudError::badResponse();
        co_return value.toObject();
    }
    if (post.errorMember) {
        // A body that is not JSON yields an empty object, so the lookup finds no string and the
        // whole body becomes the message further down.
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        if (const QJsonValue error = document.object().value(QLatin1String("error")); error.isString())
            throw CloudError::server(error.toString());
    }
    throw CloudError::server(utf8Text(reply.body).value_or(post.undecodable));
}

// A text call's request: compact JSON; a failure's message is the whole body.
Post jsonPost(const QString &path, const QJsonObject &body, const QString &undecodable)
{
    return Post {path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", false, undecodable};
}

// The string member `key` of a text call's reply; CloudError::badResponse when it is not one.
QString requiredText(const QJsonObject &reply, QLatin1String key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isString())
        throw CloudError::badResponse();
    return value.toString();
}

// Closes the socket of one socket transcription however it ends.
struct SocketAttempt
{
    std::shared_ptr<DictationSocket> socket;
    QPointer<DictationSocket> &slot;

    ~SocketAttempt()
    {
        // Runs when the coroutine's body is left by a result or an exception, so a failed
        // attempt's socket is closed before the REST fallback begins.
        socket->close();
        slot = nullptr;
    }
};

} // namespace

CloudEngineClient::CloudEngineClient(QObject *parent)
    : CloudEngineClient(Limits {}, parent)
{
}

CloudEngineClient::CloudEngineClient(Limits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
}

CloudEngineClient::~CloudEngineClient() = default;

QCoro::Task<CloudEngineClient::FinalResult> CloudEngineClient::transcribe(QString baseURL, QString token,
    QByteArray pcmData, DictationContextPayload context, QStringList language, PartialHandler onPartial,
    bool preferREST, CloudDeadline callerLimit)
{
    if (preferREST) {
        auto pendingTranscribeREST
            = transcribeREST(baseURL, token, pcmData, context, language, callerLimit.within(m_limits.preferredREST));
        co_return co_await std::move(pendingTranscribeREST);
    }
    try {
        auto pendingTranscribeWebSocket = transcribeWebSocket(
            baseURL, token, pcmData, context, language, onPartial, callerLimit.within(m_limits.socketAttempt));
        co_return co_await std::move(pendingTranscribeWebSocket);
    } catch (const std::exception &error) {
        // The handler only logs, because co_await is not allowed inside a catch block; the
        // fallback follows it. Any standard exception leads there, a service error or a time-out
        // included.
        MurmelaLog::error(
            QStringLiteral("WSS failed: ") + CloudError::describe(error) + QStringLiteral(", trying REST"));
    }
    // With a caller limit of 70 s, a socket attempt that takes its full 60 s leaves REST 10 s
    // instead of its own 90 s.
    auto pendingTranscribeREST
        = transcribeREST(baseURL, token, pcmData, context, language, callerLimit.within(m_limits.restFallback));
    co_return co_await std::move(pendingTranscribeREST);
}

QCoro::Task<CloudEngineClient::FinalResult> CloudEngineClient::transcribeREST(QString baseURL, QString token,
    QByteArray pcmData, DictationContextPayload context, QStringList language, CloudDeadline deadline)
{
    // The same boundary must appear in the body and in the content type. It has 9 + 36 = 45
    // characters, within the 70 that MIME allows.
    const QByteArray boundary = "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    Post upload;
    upload.path = QStringLiteral("/dictation/transcribe");
    upload.body = multipartBody(boundary, context, language, pcmData);
    upload.contentType = "multipart/form-data; boundary=" + boundary;
    upload.errorMember = true;
    upload.undecodable = QStringLiteral("REST failed");
    auto pendingPost = post(baseURL, token, std::move(upload), m_limits.request, deadline);
    const QJsonObject reply = co_await std::move(pendingPost);
    co_return CloudJson::resultOf(reply);
}

QCoro::Task<CloudEngineClient::FinalResult> CloudEngineClient::transcribeWebSocket(QString baseURL, QString token,
    QByteArray pcmData, DictationContextPayload context, QStringList language, PartialHandler onPartial,
    CloudDeadline deadline)
{
    const QUrl url = DictationSocket::address(baseURL);
    if (!url.isValid())
        throw CloudError::invalidURL();
    // The guard exists before the first wait, so a failed opening also closes the socket and
    // clears the slot.
    SocketAttempt attempt {DictationSocket::create(), m_webSocket};
    m_webSocket = attempt.socket.get();
    DictationSocket &socket = *attempt.socket;

    auto pendingOpen = socket.open(url, token, deadline.within(m_limits.request));
    co_await std::move(pendingOpen);
    auto pendingSend3
        = socket.send(DictationFrames::start(DictationFrames::newSessionId(), language, context), deadline);
    co_await std::move(pendingSend3);
    // The whole recording travels as one chunk at position 0, which is why the commit below gives
    // a total of 1.
    auto pendingSend2 = socket.send(DictationFrames::append(pcmData, 0), deadline);
    co_await std::move(pendingSend2);
    auto pendingSend = socket.send(DictationFrames::commit(1), deadline);
    co_await std::move(pendingSend);
    // Partial and skipped messages count too: with the default of 120, a 120th message that is
    // still not final ends in CloudError::timeout even if time remains, and transcribe() then
    // turns to REST.
    for (int read = 0; read < m_limits.maxMessages; ++read) {
        auto pendingReceive = socket.receive(deadline.within(m_limits.socketRead));
        const QString text = co_await std::move(pendingReceive);
        const DictationFrames::ServerMessage message = DictationFrames::read(text);
        switch (message.kind) {
        case DictationFrames::ServerMessage::Kind::partial:
            if (onPartial)
                onPartial(message.text);
            break;
        case DictationFrames::ServerMessage::Kind::final:
            co_return *message.result;
        case DictationFrames::ServerMessage::Kind::finalWithoutBody:
            throw CloudError::badResponse();
        case DictationFrames::ServerMessage::Kind::error:
            throw CloudError::server(message.text);
        case DictationFrames::ServerMessage::Kind::skipped:
            break;
        }
    }
    throw CloudError::timeout();
}

QCoro::Task<QString> CloudEngineClient::transform(QString baseURL, QString token, QString selectedText, QString command,
    DictationContextPayload context, bool useLifeContext)
{
    QJsonObject body {
        {QStringLiteral("selected_text"), selectedText},
        {QStringLiteral("command"), command},
        {QStringLiteral("context"),
            QJsonObject {
                {QStringLiteral("app"),
                    QJsonObject {{QStringLiteral("name"), context.app.name},
                        {QStringLiteral("category"), context.app.category}}},
                {QStringLiteral("style"), context.style},
            }},
    };
    // The key is left out when the option is off, not sent as false.
    if (useLifeContext)
        body.insert(QStringLiteral("use_life_context"), true);
    Post request = jsonPost(QStringLiteral("/dictation/transform"), body, QStringLiteral("Transform failed"));
    auto pendingPost = post(baseURL, token, std::move(request), m_limits.request, {});
    const QJsonObject reply = co_await std::move(pendingPost);
    co_return requiredText(reply, QLatin1String("transformed_text"));
}

QCoro::Task<CloudEngineClient::Translation> CloudEngineClient::clipboardTranslate(
    QString baseURL, QString token, QString text, QString targetLanguage, QString sourceLanguage)
{
    const QJsonObject body {
        {QStringLiteral("text"), text},
        {QStringLiteral("target_language"), targetLanguage},
        {QStringLiteral("source_language"), sourceLanguage},
    };
    Post request = jsonPost(QStringLiteral("/clipboard/translate"), body, QStringLiteral("Translate failed"));
    auto pendingPost = post(baseURL, token, std::move(request), m_limits.request, {});
    const QJsonObject reply = co_await std::move(pendingPost);
    // A reply without a translation fails the call, while a missing or non-string detected
    // language only leaves that field unset.
    Translation result {requiredText(reply, QLatin1String("translated")), std::nullopt};
    if (const QJsonValue detected = reply.value(QLatin1String("detected_language")); detected.isString())
        result.detectedLanguage = detected.toString();
    co_return result;
}

QByteArray CloudEngineClient::sttBuildWAV(const QByteArray &pcm)
{
    // One second of 16 kHz mono audio with 2-byte samples is 32000 bytes, so it comes out as
    // 32044.
    return AudioRecorder::wavHeader(quint32(pcm.size())) + pcm;
}

QByteArray CloudEngineClient::multipartBody(const QByteArray &boundary, const DictationContextPayload &context,
    const QStringList &language, const QByteArray &pcm)
{
    // Only the first language is sent: "de", "en" gives "de". An empty list still produces the
    // part, with an empty value.
    const QByteArray languageText = language.isEmpty() ? QByteArray() : language.first().toUtf8();
    QByteArray body;
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"context\"\r\n\r\n";
    body += context.toJsonText() + "\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n";
    body += languageText + "\r\n";
    body += "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"audio.wav\"\r\nContent-Type: "
          "audio/wav\r\n\r\n";
    body += sttBuildWAV(pcm);
    // The leading line break belongs to the closing boundary and not to the audio, so the WAV's
    // length still matches its header. The two dashes after the boundary end the body.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

} // namespace murmela

#include "moc_CloudEngineClient.cpp"
