#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QString>

#include "platform/AudioInput.h"

namespace murmela::test {

// A sound server whose devices the test sets.
class FakeAudioInputDevices final : public AudioInputDevices
{
public:
    QList<AudioInputDeviceInfo> inputs() const override { return m_inputs; }
    QString defaultInputId() const override { return m_inputs.isEmpty() ? QString() : m_inputs.first().id; }
    bool serverReachable() const override { return m_reachable; }

    void setInputs(QList<AudioInputDeviceInfo> inputs)
    {
        m_inputs = std::move(inputs);
        Q_EMIT inputsChanged();
    }

    // No sound server answers: nothing is listed, and that is why.
    void setServerReachable(bool reachable)
    {
        m_reachable = reachable;
        Q_EMIT inputsChanged();
    }

private:
    QList<AudioInputDeviceInfo> m_inputs;
    bool m_reachable = true;
};

class FakeAudioCaptureStream;

// Capture whose streams the test scripts: their format, how their start goes, and what they
// deliver. Streams hand buffers to their handler on a thread of their own, as a real server does.
// Configure before streams start; counters may be read from any thread.
class FakeAudioCapture final : public AudioCapture
{
public:
    AudioBufferFormat format {48000, 2, AudioBufferFormat::SampleType::float32};
    bool serverRunning = true;
    int selectStatus = 0; // what selectDevice answers
    int failingStarts = 0; // this many starts fail with startFailure (or throw)
    Error startFailure {QStringLiteral("FakeAudio"), 5, QStringLiteral("device busy")};
    bool throwOnStart = false; // failing starts throw instead of reporting
    QByteArray feedOnStart; // delivered in chunks of feedChunkBytes after each start
    qsizetype feedChunkBytes = 4096 * 8;
    bool holdStarts = false; // start() waits for releaseStarts()
    std::optional<qint64> bufferAgeUs; // what streams say of each buffer's age; set before a push
    // The input a new stream is bound to (the desktop's default); one ending in ".monitor" is
    // the monitor of an output, as PulseAudio names them.
    QString defaultSource = QStringLiteral("fake-mic");

    std::atomic<int> streamsCreated = 0;
    std::atomic<int> startsAttempted = 0;
    FakeAudioCaptureStream *lastStream = nullptr;

    std::unique_ptr<AudioCaptureStream> createStream() override;

    // Lets held starts go on; later starts are not held.
    void releaseStarts();
    bool waitForHeldStart(); // true once a start is waiting

private:
    friend class FakeAudioCaptureStream;
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_released = false;
    int m_held = 0;
};

class FakeAudioCaptureStream final : public AudioCaptureStream
{
public:
    explicit FakeAudioCaptureStream(FakeAudioCapture &capture)
        : m_capture(capture)
    {
    }
    ~FakeAudioCaptureStream() override { stop(); }

    int selectDevice(const QString &deviceId) override;
    AudioBufferFormat format() const override { return m_capture.format; }
    std::optional<Error> start(BufferHandler handler) override;
    void stop() override;
    std::optional<qint64> bufferAgeUs() const override { return m_capture.bufferAgeUs; }
    void setEventHandler(EventHandler handler) override { m_events = std::move(handler); }
    QString sourceId() const override { return m_selected.isEmpty() ? m_default : m_selected; }
    bool isMonitor() const override { return sourceId().endsWith(QLatin1String(".monitor")); }

    // Delivers `bytes` on the capture thread and returns once the handler has taken them.
    void push(const QByteArray &bytes);
    // The input goes away once what was pushed is delivered: told as a sound server tells it.
    void loseInput();
    QString selectedDevice() const { return m_selected; }
    bool isRunning() const { return m_worker.joinable(); }

private:
    void run();

    FakeAudioCapture &m_capture;
    const QString m_default = m_capture.defaultSource;
    QString m_selected;
    BufferHandler m_handler;
    EventHandler m_events;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_pushed = 0;
    qint64 m_delivered = 0;
    bool m_stopping = false;
};

} // namespace murmela::test
