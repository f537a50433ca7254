/*
 * Measures the buffers of a capture stream and publishes them as a level through signals. Starting
 * first stops the old stream, then checks devices and permission, binds the chosen device and
 * starts the new stream with a handler. That handler computes the level on the stream's thread and
 * queues it to the monitor's thread, the one place where the members change. A generation count
 * ties each queued reading to its stream, and the setters signal only real changes.
 */
#include "dictation/audio/MicLevelMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicAudioProbe.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicrophoneInputRouter.h"
#include "dictation/audio/MicrophonePermission.h"

namespace murmela {

namespace {

// Copies the bytes because a frame inside a raw buffer need not be aligned for `Sample`.
template <typename Sample> Sample sampleAt(const char *frame)
{
    Sample value;
    std::memcpy(&value, frame, sizeof(Sample));
    return value;
}

// Integer samples are scaled to -1…1 by their negative limit. Unsigned 8-bit is centred on 128
// first: 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
float channelZeroSample(const char *frame, AudioBufferFormat::SampleType type)
{
    switch (type) {
    case AudioBufferFormat::SampleType::uint8:
        return (float(quint8(*frame)) - 128.0f) / 128.0f;
    case AudioBufferFormat::SampleType::int16:
        return float(sampleAt<qint16>(frame)) / 32768.0f;
    case AudioBufferFormat::SampleType::int32:
        return float(double(sampleAt<qint32>(frame)) / 2147483648.0);
    case AudioBufferFormat::SampleType::float32:
        return sampleAt<float>(frame);
    case AudioBufferFormat::SampleType::unknown:
        break;
    }
    return 0;
}

// Whether another program holds the device is judged from the failure's wording alone: "Device or
// resource busy" matches, while a text in another language would count as an ordinary failure.
bool mentionsBusy(const QString &description)
{
    const QString lower = description.toLower();
    return lower.contains(QLatin1String("in use")) || lower.contains(QLatin1String("busy"));
}

} // namespace

MicLevelMonitor::MicLevelMonitor(QObject *parent)
    : QObject(parent)
{
}

MicLevelMonitor::~MicLevelMonitor()
{
    // The stream must be quiet before the monitor goes: its handler points here.
    if (m_engine)
        m_engine->stop();
}

float MicLevelMonitor::levelForRms(float rms)
{
    // An RMS of 0.03 shows as 0.3; 0.1 and above fill the meter.
    return std::min(std::max(rms * 10.0f, 0.0f), 1.0f);
}

std::optional<float> MicLevelMonitor::channelZeroRms(const char *data, qsizetype size, const AudioBufferFormat &format)
{
    const int frameBytes = format.bytesPerFrame();
    if (!data || frameBytes <= 0 || format.sampleType == AudioBufferFormat::SampleType::unknown)
        return std::nullopt;
    // Whole frames only: 1026 bytes of 4-byte frames are 256 frames, and the last 2 bytes are
    // ignored. This also keeps the reads below inside the buffer.
    const qsizetype frames = size / frameBytes;
    if (frames == 0)
        return std::nullopt;
    double sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        // Channels are interleaved, so the first sample of each frame belongs to channel 0 and the
        // step is a whole frame.
        const float x = channelZeroSample(data + i * frameBytes, format.sampleType);
        sum += double(x) * double(x);
    }
    return float(std::sqrt(sum / double(frames)));
}

void MicLevelMonitor::start(const std::optional<QString> &deviceID)
{
    // This also zeroes the level and clears the running flag, so each early return below has only
    // the error left to set.
    stop();
    // No sound server to list a device is the reason before any permission: none can be given.
    const bool noDevice = MicrophoneDevices::list().isEmpty();
    // The reachability answer refers to the latest listing, so the list has to be fetched before
    // it is asked for.
    if (noDevice && !MicrophoneDevices::serverReachable()) {
        setError(MicMonitorError {MicMonitorError::Kind::noDevice, {}});
        return;
    }
    if (!MicrophonePermission::isAuthorized()) {
        setError(MicMonitorError {MicMonitorError::Kind::denied, {}});
        return;
    }
    // Here the server did answer but offers no input. It comes after the permission check, so a
    // missing permission is reported first.
    if (noDevice) {
        setError(MicMonitorError {MicMonitorError::Kind::noDevice, {}});
        return;
    }
    const auto capture = AudioPlatform::capture();
    // A null stream is not checked here: with a chosen device the router throws for it, and with
    // the default input the guarded start reports it.
    std::unique_ptr<AudioCaptureStream> stream = capture ? capture->createStream() : nullptr;
    try {
        MicrophoneInputRouter::apply(deviceID, stream.get());
    } catch (const Error &error) {
        setError(MicMonitorError::failed(error.message()));
        return;
    }

    // Taken before the start, as buffers may arrive while the stream is still starting.
    const quint64 generation = ++m_generation;
    // Queued with the monitor as context: a reading that arrives after the monitor is gone is dropped.
    const AudioCaptureStream::BufferHandler tap
        = [this, generation](const char *data, qsizetype size, const AudioBufferFormat &format) {
              const auto rms = channelZeroRms(data, size, format);
              if (!rms)
                  return;
              const float level = levelForRms(*rms);
              QMetaObject::invokeMethod(
                  this,
                  [this, generation, level] {
                      // Example: a first start tags its readings 2, as stop() and this function
                      // each add one. A second start moves the count to 4, and a late reading
                      // tagged 2 no longer matches. If the start fails, the running flag stays
                      // false and drops its readings as well.
                      if (generation == m_generation && m_isRunning)
                          setLevel(level);
                  },
                  Qt::QueuedConnection);
          };
    std::optional<Error> failure;
    if (!MicAudioProbeStartEngine(stream.get(), tap, &failure)) {
        const QString description = failure ? failure->message() : QString();
        setError(mentionsBusy(description) ? MicMonitorError {MicMonitorError::Kind::inUse, {}}
                                           : MicMonitorError::failed(description));
        return;
    }
    // The stream is kept only once it runs; on the failure path above it is destroyed with the
    // local pointer.
    m_engine = std::move(stream);
    setRunning(true);
    // An earlier error stays visible until a start has succeeded, so a retry that fails the same
    // way emits no error signal.
    setError(std::nullopt);
}

void MicLevelMonitor::stop()
{
    if (m_engine) {
        m_engine->stop();
        m_engine.reset();
    }
    // Readings already queued keep the old number, so they stay dropped even if another stream
    // runs by the time they are delivered.
    ++m_generation;
    setLevel(0);
    setRunning(false);
}

void MicLevelMonitor::setLevel(float level)
{
    if (m_level == level)
        return;
    m_level = level;
    Q_EMIT levelChanged(level);
}

void MicLevelMonitor::setError(std::optional<MicMonitorError> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void MicLevelMonitor::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged(running);
}

} // namespace murmela

#include "moc_MicLevelMonitor.cpp"
