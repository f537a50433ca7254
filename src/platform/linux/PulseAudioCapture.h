#pragma once

#include <memory>

#include <QString>

#include "platform/AudioInput.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace murmela {

// Capture through PulseAudio's own API (PipeWire's PulseAudio server too) from the source the
// desktop names as its default input when the stream is made, monitors of outputs included (Qt's
// device list leaves them out). A change of the default is followed by the next stream; a stream
// whose source or server goes away says so, and its owner decides what to record from next.
class PulseAudioCapture final : public AudioCapture
{
public:
    /// A stream bound to the server's current default source; nullptr when no server answers.
    std::unique_ptr<AudioCaptureStream> createStream() override;

    // The server's default source now; none when no server answers within `timeoutMs`, empty
    // when it has none. Blocks.
    static std::optional<QString> defaultSourceName(int timeoutMs = 2000);
};

// One record stream on a PulseAudio main loop thread of its own; the server converts the source's
// samples to 16 kHz mono 16-bit, and buffers are handed over on that thread.
class PulseAudioCaptureStream final : public AudioCaptureStream
{
public:
    explicit PulseAudioCaptureStream(QString sourceName);
    ~PulseAudioCaptureStream() override;

    int selectDevice(const QString &deviceId) override;
    AudioBufferFormat format() const override;
    std::optional<Error> start(BufferHandler handler) override;
    void stop() override;
    void setEventHandler(EventHandler handler) override { m_events = std::move(handler); }
    std::optional<qint64> bufferAgeUs() const override;
    QString sourceId() const override { return m_source; }
    // PulseAudio (and PipeWire's server) names an output's monitor "<sink>.monitor".
    bool isMonitor() const override { return m_source.endsWith(QLatin1String(".monitor")); }

private:
    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onRead(pa_stream *stream, size_t bytes, void *self);
    // The running stream cannot go on: told once.
    void reportLost();

    QString m_source;
    BufferHandler m_handler;
    EventHandler m_events;
    bool m_running = false; // from READY until stop(), on the loop's lock
    bool m_lostReported = false;
    // When (steady clock, µs) the first sample of the buffer being handed over was captured, on
    // the loop's thread: its age is taken when asked, however long the hand-over took.
    std::optional<qint64> m_bufferCapturedUs;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
};

} // namespace murmela
