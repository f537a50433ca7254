#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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

namespace murmela {

class DictationSocket;

// A dictation streamed to the service while the user speaks: start, one append per chunk,
// commit, and a receive loop that passes interim text on and keeps the outcome. Chunks appended
// before the start frame has gone wait and follow it in their order; one chunk that cannot be
// sent makes the stream incomplete, and an incomplete stream never yields a result. One
// dictation per session; lives on one thread.
class CloudStreamingSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudStreamingSession)

public:
    using PartialHandler = std::function<void(const QString &)>;

    struct Limits
    {
        std::chrono::milliseconds open {60000}; // the socket's opening
        std::chrono::milliseconds outcome {60000}; // from the commit to the final text
    };

    explicit CloudStreamingSession(QObject *parent = nullptr);
    explicit CloudStreamingSession(Limits limits, QObject *parent = nullptr);
    ~CloudStreamingSession() override;

    // Opens the socket and sends the start frame, then starts the receive loop. Throws
    // CloudError::invalidURL, or the opening's or the send's error (the socket is then closed).
    QCoro::Task<void> start(QString baseURL, QString token, DictationContextPayload context, QStringList language,
        PartialHandler onPartial);
    // Queues one chunk of PCM with its index; it goes after the start frame and every chunk
    // queued before it. A chunk that fails, or arrives after the session closed, marks the
    // stream incomplete.
    void append(QByteArray pcm, qint64 position);
    // Waits for the start and the queued chunks, sends the commit frame and waits for the final
    // text. An incomplete stream is cancelled and throws its first failure; a server error,
    // a read failure or no outcome within the limit throws (CloudError::timeout). When
    // `callerLimit` passes first, throws CloudError::timeout and leaves the session to cancel().
    QCoro::Task<CloudEngineResult> commit(qint64 totalPackets, CloudDeadline callerLimit = {});
    // Tells the service to drop the stream when it is open, then closes; a commit waiting for
    // its text gives up. Never throws.
    QCoro::Task<void> cancel();

    // A chunk did not reach the service.
    bool isIncomplete() const { return bool(m_appendFailure); }
    // Chunks sent so far.
    qint64 sentChunks() const { return m_sentChunks; }

Q_SIGNALS:
    // The start completed or failed, a chunk went, or the outcome arrived.
    void progressed();

private:
    enum class Phase { created, starting, open, closed };
    struct Chunk
    {
        QByteArray pcm;
        qint64 position = 0;
    };

    QCoro::Task<void> drain();
    // Waits while `pending` holds; at `deadline` closes (unless the caller's limit decided) and
    // throws CloudError::timeout.
    QCoro::Task<void> waitWhile(std::function<bool()> pending, CloudDeadline deadline, bool callerDecides);
    static QCoro::Task<void> receiveLoop(
        std::shared_ptr<DictationSocket> socket, QPointer<CloudStreamingSession> self, PartialHandler onPartial);
    void pump();
    void markIncomplete(std::exception_ptr failure);
    void setOutcome(std::optional<CloudEngineResult> result, std::exception_ptr failure);
    void cleanup();

    Limits m_limits;
    Phase m_phase = Phase::created;
    std::shared_ptr<DictationSocket> m_ws;
    std::optional<QString> m_sessionId;
    std::deque<Chunk> m_queue;
    bool m_sending = false;
    qint64 m_sentChunks = 0;
    std::exception_ptr m_appendFailure;
    std::optional<CloudEngineResult> m_finalResult;
    std::exception_ptr m_streamError;
};

} // namespace murmela
