#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "dictation/cloud/CloudEngineResult.h"
#include "dictation/cloud/CloudStreamingSession.h"
#include "dictation/cloud/DictationContextPayload.h"

namespace murmela {

class AudioRecorder;
class StreamingChunkEmitter;

// One live-streamed dictation as the dictation session drives it. The emitter starts with the
// recording and its chunks wait in the stream while the token is fetched and the socket opens,
// so no second is lost to a slow start. At release the rest is sent and the stream committed;
// when the stream could not carry every chunk, or fails, the finished recording is transcribed
// whole by the caller's other means, so a shortened text never counts as the result.
class LiveDictationStream final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveDictationStream)

public:
    using TokenSource = std::function<QCoro::Task<QString>()>;
    // Transcribes the finished WAV at the given path (over REST or on the device).
    using WholeFileTranscriber = std::function<QCoro::Task<CloudEngineResult>(QString wavPath)>;

    struct Outcome
    {
        CloudEngineResult result;
        bool streamed = false; // false: the whole file was transcribed instead
    };

    // `emitter` outlives the stream; `commitLimit` bounds the wait for the final text.
    explicit LiveDictationStream(StreamingChunkEmitter &emitter, CloudStreamingSession::Limits limits = {},
        std::chrono::milliseconds commitLimit = std::chrono::milliseconds(22000), QObject *parent = nullptr);
    ~LiveDictationStream() override;

    // Starts following `recorder`'s file at once, then fetches a token and starts the stream.
    // A failed start is logged; the recording is then transcribed whole at finish(). Never throws.
    QCoro::Task<void> begin(AudioRecorder *recorder, QString baseURL, TokenSource token,
        DictationContextPayload context, QStringList language, CloudStreamingSession::PartialHandler onPartial);
    // At release, with the recording finished at `wavPath`: the text of the stream, or of
    // `wholeFile` when the stream is incomplete or fails. Throws what `wholeFile` throws.
    QCoro::Task<Outcome> finish(QString wavPath, WholeFileTranscriber wholeFile);
    // Stops following the recording and drops the stream; a finish() under way gives up its
    // wait for the final text. Never throws.
    QCoro::Task<void> cancel();
    // The token or the stream's start failed: finish() will transcribe the whole file.
    bool startFailed() const { return m_startFailed; }

private:
    void stopFollowing();

    StreamingChunkEmitter &m_emitter;
    CloudStreamingSession::Limits m_limits;
    std::chrono::milliseconds m_commitLimit;
    std::unique_ptr<CloudStreamingSession> m_session;
    bool m_started = false;
    bool m_startFailed = false;
    bool m_cancelled = false;
    quint64 m_chunkToken = 0; // our handler at the emitter
    qint64 m_chunksTaken = 0; // chunks of the recording that reached this stream
};

} // namespace murmela
