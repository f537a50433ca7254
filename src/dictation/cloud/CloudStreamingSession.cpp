/*
 * Streams a recording to the service while it is still being spoken. start() opens the socket and
 * launches the receive loop, append() queues chunks that a single drain() sends in order, and
 * commit() waits for the queue to empty, asks for the final text and waits for the outcome.
 * m_phase goes from created through starting to open and ends at closed, so a session serves one
 * recording. The coroutines meet through the progressed signal: whoever changes the shared state
 * emits it, and the waits in commit() then test their conditions again.
 */
#include "dictation/cloud/CloudStreamingSession.h"

#include "base/Coro.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/DictationFrames.h"
#include "dictation/cloud/DictationSocket.h"

namespace murmela {

CloudStreamingSession::CloudStreamingSession(QObject *parent)
    : CloudStreamingSession(Limits {}, parent)
{
}

CloudStreamingSession::CloudStreamingSession(Limits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
}

CloudStreamingSession::~CloudStreamingSession()
{
    cleanup();
}

QCoro::Task<void> CloudStreamingSession::start(
    QString baseURL, QString token, DictationContextPayload context, QStringList language, PartialHandler onPartial)
{
    if (m_phase != Phase::created)
        throw CloudError::badResponse();
    const QUrl url = DictationSocket::address(baseURL);
    if (!url.isValid()) {
        // Recorded as well as thrown, so that a later commit() reports the invalid address and not
        // a general bad response.
        markIncomplete(std::make_exception_ptr(CloudError::invalidURL()));
        cleanup();
        throw CloudError::invalidURL();
    }
    m_phase = Phase::starting;
    m_ws = DictationSocket::create();
    const QString sessionId = DictationFrames::newSessionId();
    m_sessionId = sessionId;
    // The local pointer keeps the socket alive across the waits, since cleanup() may drop m_ws in
    // the meantime.
    const std::shared_ptr<DictationSocket> socket = m_ws;
    const QPointer<CloudStreamingSession> self(this);
    std::exception_ptr failure;
    try {
        auto pendingOpen = socket->open(url, token, CloudDeadline::in(m_limits.open));
        co_await std::move(pendingOpen);
        auto pendingSend = socket->send(DictationFrames::start(sessionId, language, context));
        co_await std::move(pendingSend);
    } catch (...) {
        failure = std::current_exception();
    }
    // The session may have been destroyed during the waits, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    if (failure) {
        // Chunks queued for this stream can no longer reach the service.
        markIncomplete(failure);
        cleanup();
        Q_EMIT progressed();
        std::rethrow_exception(failure);
    }
    m_phase = Phase::open;
    detach(receiveLoop(socket, self, std::move(onPartial)), QStringLiteral("dictation stream receive loop"));
    // Chunks appended while the socket was still opening have been waiting in the queue and start
    // to go out now.
    pump();
    Q_EMIT progressed();
}

void CloudStreamingSession::append(QByteArray pcm, qint64 position)
{
    if (m_phase == Phase::closed) {
        markIncomplete(std::make_exception_ptr(CloudError::badResponse()));
        return;
    }
    // After a lost chunk the recording has a gap and commit() will fail, so later chunks are not
    // queued.
    if (m_appendFailure)
        return;
    m_queue.push_back(Chunk {std::move(pcm), position});
    pump();
}

void CloudStreamingSession::pump()
{
    // If three chunks arrive during one send, the first has started drain() and the other two
    // calls do nothing here; its loop picks both chunks up.
    if (m_phase == Phase::open && !m_sending && !m_queue.empty() && !m_appendFailure)
        detach(drain(), QStringLiteral("dictation stream append"));
}

QCoro::Task<void> CloudStreamingSession::drain()
{
    // One sender at a time keeps the chunks in their order on the wire.
    const QPointer<CloudStreamingSession> self(this);
    const std::shared_ptr<DictationSocket> socket = m_ws;
    // A QCoro task runs at once up to its first suspension, so this flag is set before pump()
    // returns and a second drain() cannot start.
    m_sending = true;
    while (!m_queue.empty() && !m_appendFailure) {
        const Chunk chunk = std::move(m_queue.front());
        m_queue.pop_front();
        std::exception_ptr failure;
        try {
            auto pendingSend = socket->send(DictationFrames::append(chunk.pcm, chunk.position));
            co_await std::move(pendingSend);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure)
            markIncomplete(failure);
        else
            ++m_sentChunks;
        Q_EMIT progressed();
    }
    m_sending = false;
    Q_EMIT progressed();
}

QCoro::Task<void> CloudStreamingSession::receiveLoop(
    std::shared_ptr<DictationSocket> socket, QPointer<CloudStreamingSession> self, PartialHandler onPartial)
{
    for (;;) {
        std::optional<DictationFrames::ServerMessage> message;
        std::exception_ptr failure;
        try {
            // No deadline applies here, because pauses in speech may be long; commit() limits the
            // wait for the outcome instead.
            auto pendingReceive = socket->receive({});
            const QString text = co_await std::move(pendingReceive);
            message = DictationFrames::read(text);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            self->setOutcome(std::nullopt, failure);
            co_return;
        }
        switch (message->kind) {
        case DictationFrames::ServerMessage::Kind::partial:
            onPartial(message->text);
            break;
        case DictationFrames::ServerMessage::Kind::final:
            self->setOutcome(message->result, nullptr);
            co_return;
        case DictationFrames::ServerMessage::Kind::error:
            self->setOutcome(std::nullopt, std::make_exception_ptr(CloudError::server(message->text)));
            co_return;
        // A final message without a body does not end this loop, unlike in the one-shot socket
        // transcription; reading goes on until a result, an error or a failed read.
        case DictationFrames::ServerMessage::Kind::finalWithoutBody:
        case DictationFrames::ServerMessage::Kind::skipped:
            break;
        }
    }
}

QCoro::Task<void> CloudStreamingSession::waitWhile(
    std::function<bool()> pending, CloudDeadline deadline, bool callerDecides)
{
    const QPointer<CloudStreamingSession> self(this);
    while (pending()) {
        auto pendingWaitForSignal = waitForSignal(this, &CloudStreamingSession::progressed, deadline);
        if (!co_await std::move(pendingWaitForSignal)) {
            // The caller's own limit leaves the session to its cancel().
            if (self && !callerDecides)
                cleanup();
            throw CloudError::timeout();
        }
        // Throwing here lets commit() use its members after the wait without a check of its own.
        if (!self)
            throw CloudError::badResponse();
    }
}

QCoro::Task<CloudEngineResult> CloudStreamingSession::commit(qint64 totalPackets, CloudDeadline callerLimit)
{
    const QPointer<CloudStreamingSession> self(this);
    const CloudDeadline deadline = callerLimit.within(m_limits.outcome);
    const bool callerDecides = callerLimit.bindsWithin(m_limits.outcome);
    // Nothing is committed before every spoken chunk has had its turn.
    auto pendingWaitWhile2 = waitWhile(
        [this] { return m_phase == Phase::starting || (m_phase == Phase::open && (m_sending || !m_queue.empty())); },
        deadline, callerDecides);
    co_await std::move(pendingWaitWhile2);
    // The phase is created if start() was never called, or closed after a failed start or a
    // cancel. A recorded failure, such as the one from opening, is preferred because it names the
    // cause.
    if (m_phase != Phase::open)
        std::rethrow_exception(m_appendFailure ? m_appendFailure : std::make_exception_ptr(CloudError::badResponse()));
    if (m_appendFailure) {
        // Copied first, because the session may be gone once cancel() has been awaited.
        const std::exception_ptr failure = m_appendFailure;
        auto pendingCancel = cancel();
        co_await std::move(pendingCancel);
        std::rethrow_exception(failure);
    }
    auto pendingSend = m_ws->send(DictationFrames::commit(totalPackets));
    co_await std::move(pendingSend);
    if (!self)
        throw CloudError::badResponse();
    // A cancel() meanwhile closes the session and ends the wait.
    auto pendingWaitWhile = waitWhile(
        [this] { return m_phase != Phase::closed && !m_finalResult && !m_streamError; }, deadline, callerDecides);
    co_await std::move(pendingWaitWhile);
    // Closes the stream but keeps the result and the error, which are read next. If a cancel()
    // ended the wait, neither is set and badResponse is thrown.
    cleanup();
    if (m_finalResult)
        co_return *m_finalResult;
    std::rethrow_exception(m_streamError ? m_streamError : std::make_exception_ptr(CloudError::badResponse()));
}

QCoro::Task<void> CloudStreamingSession::cancel()
{
    const QPointer<CloudStreamingSession> self(this);
    // Only an open stream is told of the cancel; one that is still starting is simply closed.
    // Waiting for the send lets the frame leave before cleanup() closes the socket.
    if (m_ws && m_sessionId && m_phase == Phase::open) {
        const std::shared_ptr<DictationSocket> socket = m_ws;
        try {
            auto pendingSend = socket->send(DictationFrames::cancel(*m_sessionId), CloudDeadline::in(m_limits.open));
            co_await std::move(pendingSend);
        } catch (...) {
            // The stream is dropped either way.
        }
    }
    if (self) {
        cleanup();
        Q_EMIT progressed();
    }
}

void CloudStreamingSession::markIncomplete(std::exception_ptr failure)
{
    // The first failure stands, since later ones usually follow from it. The stream itself stays
    // open here; closing it is left to the callers and to commit().
    if (!m_appendFailure)
        m_appendFailure = failure;
    m_queue.clear();
}

void CloudStreamingSession::setOutcome(std::optional<CloudEngineResult> result, std::exception_ptr failure)
{
    // A closed session's outcome is never asked for; the first outcome stands.
    if (m_phase == Phase::closed || m_finalResult || m_streamError)
        return;
    m_finalResult = std::move(result);
    m_streamError = failure;
    Q_EMIT progressed();
}

void CloudStreamingSession::cleanup()
{
    m_phase = Phase::closed;
    m_queue.clear();
    if (m_ws) {
        // Closing must be explicit: the receive loop holds its own pointer to the socket, so
        // dropping this one would not end it. Repeated calls do no harm, as when the destructor
        // follows commit(). No signal is emitted here, so a caller with someone waiting must emit
        // progressed itself.
        m_ws->close();
        m_ws.reset();
    }
    m_sessionId.reset();
}

} // namespace murmela

#include "moc_CloudStreamingSession.cpp"
