/*
 * Feeds scripted audio to a capture handler from a worker thread that takes buffers off a queue.
 * start() fills the queue and launches the worker, push() adds a buffer and waits for its
 * delivery, and stop() drops what is queued and joins. The queue, the counts and the stop flag are
 * shared under the stream's mutex, while held starts wait on a separate one in the capture.
 */
#include "support/FakeAudio.h"

namespace murmela::test {

std::unique_ptr<AudioCaptureStream> FakeAudioCapture::createStream()
{
    if (!serverRunning)
        return nullptr;
    ++streamsCreated;
    auto stream = std::make_unique<FakeAudioCaptureStream>(*this);
    // Not owning: valid only while the caller keeps the stream.
    lastStream = stream.get();
    return stream;
}

void FakeAudioCapture::releaseStarts()
{
    const std::lock_guard lock(m_holdMutex);
    m_released = true;
    m_holdChanged.notify_all();
}

bool FakeAudioCapture::waitForHeldStart()
{
    std::unique_lock lock(m_holdMutex);
    // Gives up with false after ten seconds. The held count never falls, so this stays true after
    // a release.
    return m_holdChanged.wait_for(lock, std::chrono::seconds(10), [this] { return m_held > 0; });
}

int FakeAudioCaptureStream::selectDevice(const QString &deviceId)
{
    m_selected = deviceId;
    return m_capture.selectStatus;
}

std::optional<Error> FakeAudioCaptureStream::start(BufferHandler handler)
{
    ++m_capture.startsAttempted;
    if (m_capture.holdStarts) {
        std::unique_lock lock(m_capture.m_holdMutex);
        ++m_capture.m_held;
        m_capture.m_holdChanged.notify_all();
        m_capture.m_holdChanged.wait(lock, [this] { return m_capture.m_released; });
    }
    if (m_capture.failingStarts > 0) {
        --m_capture.failingStarts;
        if (m_capture.throwOnStart)
            throw std::runtime_error("capture start raised");
        return m_capture.startFailure;
    }
    stop();
    m_handler = std::move(handler);
    m_stopping = false;
    // The last chunk may be short: 70000 bytes in chunks of 32768 give 32768, 32768 and 4464.
    for (qsizetype offset = 0; offset < m_capture.feedOnStart.size(); offset += m_capture.feedChunkBytes)
        m_queue.push_back(m_capture.feedOnStart.mid(offset, m_capture.feedChunkBytes));
    // Fed chunks count as pushed, so after three of them the first push() gets ticket 4 and waits
    // for them too.
    m_pushed = qint64(m_queue.size());
    m_delivered = 0;
    m_worker = std::thread([this] { run(); });
    return std::nullopt;
}

void FakeAudioCaptureStream::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const QByteArray bytes = m_queue.front();
        m_queue.pop_front();
        // Unlocked so that others can queue or stop while the handler runs. The handler must not
        // call push(), which would wait for its own delivery.
        lock.unlock();
        m_handler(bytes.constData(), bytes.size(), m_capture.format);
        lock.lock();
        ++m_delivered;
        m_changed.notify_all();
    }
}

void FakeAudioCaptureStream::push(const QByteArray &bytes)
{
    std::unique_lock lock(m_mutex);
    m_queue.push_back(bytes);
    const qint64 ticket = ++m_pushed;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_delivered >= ticket || m_stopping; });
}

void FakeAudioCaptureStream::loseInput()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_delivered >= m_pushed || m_stopping; });
    }
    if (m_events && isRunning())
        m_events(InputEvent::lost);
}

void FakeAudioCaptureStream::stop()
{
    if (!m_worker.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_changed.notify_all();
    }
    // Joined after the lock is released, since the worker needs it to finish.
    m_worker.join();
}

} // namespace murmela::test
