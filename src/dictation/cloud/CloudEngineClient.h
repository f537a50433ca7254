#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "dictation/cloud/CloudEngineResult.h"
#include "dictation/cloud/CloudWait.h"
#include "dictation/cloud/DictationContextPayload.h"
#include "dictation/cloud/DictationSocket.h"

namespace murmela {

// The client of the service's dictation endpoints: transcription of a finished recording over the
// dictation socket with a REST fallback (or over REST alone), spoken transforms and clipboard
// translation. One transcription at a time per client. Errors: CloudError, UrlError for
// transport failures, JsonParseError for a reply that is not JSON.
class CloudEngineClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudEngineClient)

public:
    using FinalResult = CloudEngineResult;
    using PartialHandler = std::function<void(const QString &)>;

    // The time limits of the calls; tests make them short.
    struct Limits
    {
        std::chrono::milliseconds preferredREST {45000}; // the REST-only transcription
        std::chrono::milliseconds socketAttempt {60000}; // the socket attempt before the fallback
        std::chrono::milliseconds restFallback {90000}; // the REST attempt after a failed socket
        std::chrono::milliseconds request {60000}; // one HTTP request, or the socket's opening
        std::chrono::milliseconds socketRead {45000}; // each read of the socket
        int maxMessages = 120; // socket messages read before giving up
    };

    struct Translation
    {
        QString translated;
        std::optional<QString> detectedLanguage;
    };

    explicit CloudEngineClient(QObject *parent = nullptr);
    explicit CloudEngineClient(Limits limits, QObject *parent = nullptr);
    ~CloudEngineClient() override;

    // Transcribes raw PCM (16 kHz mono s16le, the WAV's bytes after the header). With
    // `preferREST` one REST attempt is made; otherwise the socket first (interim texts go to
    // `onPartial`, on this thread), then REST when it fails. `callerLimit` bounds the whole call:
    // when it passes, the call ends with CloudError::timeout.
    QCoro::Task<FinalResult> transcribe(QString baseURL, QString token, QByteArray pcmData,
        DictationContextPayload context, QStringList language, PartialHandler onPartial, bool preferREST,
        CloudDeadline callerLimit = {});
    // One multipart upload to "/dictation/transcribe", ended at `deadline` with CloudError::timeout.
    QCoro::Task<FinalResult> transcribeREST(QString baseURL, QString token, QByteArray pcmData,
        DictationContextPayload context, QStringList language, CloudDeadline deadline = {});
    // The whole recording over the dictation socket: start, one append, commit, then the reads.
    QCoro::Task<FinalResult> transcribeWebSocket(QString baseURL, QString token, QByteArray pcmData,
        DictationContextPayload context, QStringList language, PartialHandler onPartial, CloudDeadline deadline = {});

    // Rewrites `selectedText` by `command` ("/dictation/transform").
    QCoro::Task<QString> transform(QString baseURL, QString token, QString selectedText, QString command,
        DictationContextPayload context, bool useLifeContext);
    // Translates `text` ("/clipboard/translate").
    QCoro::Task<Translation> clipboardTranslate(
        QString baseURL, QString token, QString text, QString targetLanguage, QString sourceLanguage);

    // The 44-byte WAV header of the recorder for `pcm`'s length, followed by `pcm`.
    static QByteArray sttBuildWAV(const QByteArray &pcm);
    // The upload body for `boundary`.
    static QByteArray multipartBody(const QByteArray &boundary, const DictationContextPayload &context,
        const QStringList &language, const QByteArray &pcm);

    // The socket of the socket transcription in progress, or none.
    DictationSocket *webSocket() const { return m_webSocket; }

private:
    Limits m_limits;
    QPointer<DictationSocket> m_webSocket;
};

} // namespace murmela
