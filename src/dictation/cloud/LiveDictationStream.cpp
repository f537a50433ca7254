/*
 * Carries one recording's chunks from the emitter to a streaming session and turns to the whole
 * file when that does not work out. begin() installs the chunk handler, starts the emitter and
 * then opens the session; finish() collects the tail, checks that no chunk was missed, and commits
 * or falls back. The emitter can pass to another dictation, so the handler token is checked before
 * it is stopped or flushed.
 */
#include "dictation/cloud/LiveDictationStream.h"

#include "base/MurmelaLog.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/StreamingChunkEmitter.h"

namespace murmela {

LiveDictationStream::LiveDictationStream(StreamingChunkEmitter &emitter, CloudStreamingSession::Limits limits,
    std::chrono::milliseconds commitLimit, QObject *parent)
    : QObject(parent)
    , m_emitter(emitter)
    , m_limits(limits)
    , m_commitLimit(commitLimit)
{
}

LiveDictationStream::~LiveDictationStream()
{
    // The installed handler captures this object, so it must not outlive it. If a newer handler is
    // in place, the old token clears nothing.
    m_emitter.clearOnChunk(m_chunkToken);
}

void LiveDictationStream::stopFollowing()
{
    // The emitter may follow a newer dictation's recording by now: that one is left alone.
    if (m_emitter.isHandlerOf(m_chunkToken))
        m_emitter.stop();
    m_emitter.clearOnChunk(m_chunkToken);
}

QCoro::Task<void> LiveDictationStream::begin(AudioRecorder *recorder, QString baseURL, TokenSource token,
    DictationContextPayload context, QStringList language, CloudStreamingSession::PartialHandler onPartial)
{
    // Either object can be destroyed while the coroutine is suspended, so both are watched and
    // tested again after each wait.
    const QPointer<LiveDictationStream> self(this);
    m_session = std::make_unique<CloudStreamingSession>(m_limits);
    m_started = true;
    m_startFailed = false;
    m_chunksTaken = 0;
    const QPointer<CloudStreamingSession> session(m_session.get());
    // The emitter runs before the token and the socket are there; the session queues its chunks.
    m_emitter.clearOnChunk(m_chunkToken);
    m_chunkToken = m_emitter.setOnChunk([this, self, session](const QByteArray &pcm, qint64 index) {
        // Counted on arrival, whether or not the session manages to send the chunk.
        if (self)
            ++m_chunksTaken;
        if (session)
            session->append(pcm, index);
    });
    // start() sets the emitter's chunk index back to zero, as m_chunksTaken was above, which lets
    // finish() compare the two.
    m_emitter.start(recorder);
    try {
        auto pendingToken = token();
        const QString accessToken = co_await std::move(pendingToken);
        if (session) {
            auto pendingStart = session->start(baseURL, accessToken, context, language, std::move(onPartial));
            co_await std::move(pendingStart);
        }
        co_return;
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Live cloud stream failed: ") + CloudError::describe(error));
    }
    // Only a failure of the current session counts; one that a later begin() has replaced must not
    // stop the new recording.
    if (self && session == m_session.get()) {
        stopFollowing();
        m_startFailed = true;
    }
}

QCoro::Task<LiveDictationStream::Outcome> LiveDictationStream::finish(QString wavPath, WholeFileTranscriber wholeFile)
{
    const QPointer<LiveDictationStream> self(this);
    // Another dictation took the emitter over: this recording's chunks did not all come here.
    const bool ownsEmitter = m_emitter.isHandlerOf(m_chunkToken);
    if (ownsEmitter) {
        m_emitter.stop();
        // The tail is returned rather than passed to the handler, so it is counted and appended
        // here. flushRemainder() has already raised the emitter's index for it.
        if (const auto rest = m_emitter.flushRemainder()) {
            ++m_chunksTaken;
            if (m_session)
                m_session->append(rest->first, rest->second);
        }
    }
    // Three polled chunks and a tail give 4 on both sides; a chunk that went elsewhere leaves
    // m_chunksTaken lower.
    const bool everyChunk = ownsEmitter && m_chunksTaken == m_emitter.chunkIndex();
    // The announced total is at least one: an index of 0 or 1 gives 1, and 2 gives 2.
    const qint64 total = m_emitter.chunkIndex() < 2 ? 1 : m_emitter.chunkIndex();
    m_emitter.clearOnChunk(m_chunkToken);
    bool streamFailed = !m_started || m_startFailed || !m_session || m_cancelled;
    if (!streamFailed && !everyChunk) {
        MurmelaLog::error(QStringLiteral("Live cloud stream missed part of the recording, using the whole file"));
        streamFailed = true;
        if (m_session) {
            auto pendingCancel = m_session->cancel();
            co_await std::move(pendingCancel);
        }
    }
    if (!streamFailed) {
        CloudStreamingSession &session = *m_session;
        try {
            auto pendingCommit = session.commit(total, CloudDeadline::in(m_commitLimit));
            const CloudEngineResult result = co_await std::move(pendingCommit);
            co_return Outcome {result, true};
        } catch (const std::exception &error) {
            if (self && m_cancelled)
                MurmelaLog::info(QStringLiteral("Live cloud finish cancelled"));
            else
                MurmelaLog::error(
                    QStringLiteral("Live cloud commit failed, using offline: ") + CloudError::describe(error));
            streamFailed = true;
        }
        if (self && m_session) {
            auto pendingCancel = m_session->cancel();
            co_await std::move(pendingCancel);
        }
    }
    // Reached after every kind of stream failure, a cancelled one included. It stands outside the
    // try block, so its exceptions go to the caller.
    auto pendingWholeFile = wholeFile(wavPath);
    const CloudEngineResult whole = co_await std::move(pendingWholeFile);
    co_return Outcome {whole, false};
}

QCoro::Task<void> LiveDictationStream::cancel()
{
    // Set before the session is cancelled, so a finish() that this wakes logs a cancellation
    // instead of an error, and one that begins later does not commit.
    m_cancelled = true;
    stopFollowing();
    if (m_session) {
        auto pendingCancel = m_session->cancel();
        co_await std::move(pendingCancel);
    }
}

} // namespace murmela

#include "moc_LiveDictationStream.cpp"
