/*
 * Records from one PulseAudio source and hands 16 kHz mono 16-bit blocks to a handler. A short
 * blocking query finds the server's default source, and a stream is made for that name. start()
 * brings up a threaded main loop, a context and a record stream in that order, sleeping on the
 * loop until the state callbacks wake it. From then on data flows on the loop's thread through
 * onRead, while a lost server or source reaches the owner through reportLost. stop() takes
 * everything down in reverse and also cleans up after a failed start().
 */
#include "platform/linux/PulseAudioCapture.h"

#include <chrono>
#include <utility>
#include <vector>

#include <pulse/pulseaudio.h>

#include "platform/linux/PulseServerQuery.h"

namespace murmela {

namespace {

constexpr int kRate = 16000;
const QString kPulseDomain = QStringLiteral("PulseAudio");

// Microseconds on the steady clock, so that a buffer's age does not jump when the wall clock is
// set.
qint64 steadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AudioBufferFormat recorderFormat()
{
    return {kRate, 1, AudioBufferFormat::SampleType::int16};
}

// Code 0 becomes 1, so an error built here does not carry PulseAudio's success code. The text
// reads like "The sound server cannot be reached (Connection refused)."
Error pulseFailure(int code, const QString &what)
{
    const QString reason = QString::fromUtf8(pa_strerror(code));
    return Error(
        kPulseDomain, code == 0 ? 1 : code, QString(what + QStringLiteral(" (") + reason + QStringLiteral(").")));
}

struct PulseServerInfo
{
    bool answered = false;
    QString defaultSource;
};

void onPulseServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *server = static_cast<PulseServerInfo *>(data);
    // Set even when info is null, which is how libpulse reports a failed query: the wait ends at
    // once and the name stays empty.
    server->answered = true;
    if (info && info->default_source_name)
        server->defaultSource = QString::fromUtf8(info->default_source_name);
}

} // namespace

std::optional<QString> PulseAudioCapture::defaultSourceName(int timeoutMs)
{
    PulseServerInfo server;
    // askPulseServer takes its connection down before it returns, so the callback cannot write to
    // this local afterwards.
    if (!askPulseServer(
            timeoutMs,
            [&](pa_context *context) { return pa_context_get_server_info(context, onPulseServerInfo, &server); },
            [&] { return server.answered; }))
        return std::nullopt;
    return server.defaultSource;
}

std::unique_ptr<AudioCaptureStream> PulseAudioCapture::createStream()
{
    // No answer gives no stream, but a server without a default gives a stream with an empty
    // source, whose start() then returns PA_ERR_NOENTITY.
    const std::optional<QString> source = defaultSourceName();
    if (!source)
        return nullptr;
    return std::make_unique<PulseAudioCaptureStream>(*source);
}

PulseAudioCaptureStream::PulseAudioCaptureStream(QString sourceName)
    : m_source(std::move(sourceName))
{
}

PulseAudioCaptureStream::~PulseAudioCaptureStream()
{
    stop();
}

// Returns 0 when the name is taken and 1 when it is empty, which leaves the source as it was. The
// server is not asked whether the source exists, so a wrong name shows up as an error of the next
// start(). A recording under way stays on the source it was connected to.
int PulseAudioCaptureStream::selectDevice(const QString &deviceId)
{
    if (deviceId.isEmpty())
        return 1;
    m_source = deviceId;
    return 0;
}

// None before the first buffer, or when the server gave no latency for the latest one. Captured at
// 4 970 000 µs and asked at 5 010 000 µs, the age is 40 000 µs.
std::optional<qint64> PulseAudioCaptureStream::bufferAgeUs() const
{
    if (!m_bufferCapturedUs)
        return std::nullopt;
    return steadyNowUs() - *m_bufferCapturedUs;
}

AudioBufferFormat PulseAudioCaptureStream::format() const
{
    return recorderFormat();
}

void PulseAudioCaptureStream::reportLost()
{
    // Before READY a failure is start()'s return value, and stop() clears m_running, so neither
    // sends an event. The exchange lets one event through when both the context and the stream
    // report the same loss.
    if (!m_running || std::exchange(m_lostReported, true))
        return;
    if (m_events)
        m_events(InputEvent::lost);
}

void PulseAudioCaptureStream::onContextState(pa_context *context, void *data)
{
    auto *self = static_cast<PulseAudioCaptureStream *>(data);
    // A server that went away ends the stream with it.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        self->reportLost();
    // Wakes start(), which sleeps in pa_threaded_mainloop_wait() and then reads the state again.
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseAudioCaptureStream::onStreamState(pa_stream *stream, void *data)
{
    auto *self = static_cast<PulseAudioCaptureStream *>(data);
    // The server ends a stream it could not move when its source went away.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        self->reportLost();
    pa_threaded_mainloop_signal(self->m_loop, 0);
}

void PulseAudioCaptureStream::onRead(pa_stream *stream, size_t, void *data)
{
    auto *self = static_cast<PulseAudioCaptureStream *>(data);
    const AudioBufferFormat format = recorderFormat();
    // One callback may find several blocks waiting, so it reads until none is left.
    while (pa_stream_readable_size(stream) > 0) {
        // Before the peek: the latency of a record stream is the age of the next sample to read.
        pa_usec_t latency = 0;
        int negative = 0;
        // At 5 000 000 µs with a latency of 30 000 µs the sample was captured at 4 970 000 µs. A
        // negative latency, which libpulse can report for monitor sources, counts as age 0.
        self->m_bufferCapturedUs = pa_stream_get_latency(stream, &latency, &negative) == 0
            ? std::optional<qint64>(steadyNowUs() - (negative ? 0 : qint64(latency)))
            : std::nullopt;
        const void *bytes = nullptr;
        size_t size = 0;
        // Size 0 means there was nothing to read, and then pa_stream_drop() must not be called. A
        // null pointer with a size above 0 is a hole, which does need the drop below.
        if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0)
            return;
        if (bytes) {
            self->m_handler(static_cast<const char *>(bytes), qsizetype(size), format);
        } else {
            // A hole in the server's buffer is time that passed: silence keeps the timeline.
            const std::vector<char> silence(size, 0);
            self->m_handler(silence.data(), qsizetype(size), format);
        }
        pa_stream_drop(stream);
    }
}

std::optional<Error> PulseAudioCaptureStream::start(BufferHandler handler)
{
    // A second start() replaces the running recording. This joins the old loop thread, so
    // m_handler is not swapped while onRead is using it.
    stop();
    if (m_source.isEmpty())
        return Error(kPulseDomain, PA_ERR_NOENTITY, QStringLiteral("The sound server has no input to record from."));
    m_handler = std::move(handler);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return pulseFailure(PA_ERR_INTERNAL, QStringLiteral("The sound input could not be opened"));
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Murmela");
    if (!m_context || pa_threaded_mainloop_start(m_loop) < 0) {
        stop();
        return pulseFailure(PA_ERR_INTERNAL, QStringLiteral("The sound input could not be opened"));
    }
    // The loop thread runs from here on, so the context and stream are touched under its lock. The
    // callbacks hold the same lock and get their turn while this thread is inside
    // pa_threaded_mainloop_wait().
    pa_threaded_mainloop_lock(m_loop);
    pa_context_set_state_callback(m_context, onContextState, this);
    std::optional<Error> failed;
    // Without PA_CONTEXT_NOAUTOSPAWN libpulse may launch a server where none runs; here that case
    // is an error.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failed = pulseFailure(pa_context_errno(m_context), QStringLiteral("The sound server cannot be reached"));
    } else {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                failed
                    = pulseFailure(pa_context_errno(m_context), QStringLiteral("The sound server cannot be reached"));
                break;
            }
            // Gives up the lock while asleep and holds it again on return. The state is read
            // afresh because a wake-up may stand for a step in between, such as authorizing.
            pa_threaded_mainloop_wait(m_loop);
        }
    }
    if (!failed) {
        const pa_sample_spec spec {PA_SAMPLE_S16LE, kRate, 1};
        m_stream = pa_stream_new(m_context, "Murmela recording", &spec, nullptr);
        if (!m_stream) {
            failed = pulseFailure(pa_context_errno(m_context), QStringLiteral("The sound input could not be opened"));
        } else {
            pa_stream_set_state_callback(m_stream, onStreamState, this);
            pa_stream_set_read_callback(m_stream, onRead, this);
            // About 40 ms a block: small enough that the first words reach the file at once.
            pa_buffer_attr attributes;
            // The value uint32_t(-1) leaves a field to the server; tlength, prebuf and minreq
            // matter for playback only.
            attributes.maxlength = uint32_t(-1);
            attributes.tlength = uint32_t(-1);
            attributes.prebuf = uint32_t(-1);
            attributes.minreq = uint32_t(-1);
            // At 16 000 samples a second and 2 bytes each, 40 000 µs are 640 samples or 1280
            // bytes.
            attributes.fragsize = uint32_t(pa_usec_to_bytes(40000, &spec));
            const QByteArray source = m_source.toUtf8();
            // Bound to this source: a later change of the default is the next recording's. When
            // the source goes away the server ends the stream (it is never moved to another
            // source, a monitor of the speakers least of all). Timing kept up to date, so each
            // buffer's age is known.
            const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
            if (pa_stream_connect_record(m_stream, source.constData(), &attributes, flags) < 0) {
                failed
                    = pulseFailure(pa_context_errno(m_context), QStringLiteral("The sound input could not be opened"));
            } else {
                for (;;) {
                    const pa_stream_state_t state = pa_stream_get_state(m_stream);
                    if (state == PA_STREAM_READY) {
                        // Set while the lock is held, before another state callback can run, so a
                        // loss right after READY is reported as an event.
                        m_running = true;
                        m_lostReported = false;
                        break;
                    }
                    if (!PA_STREAM_IS_GOOD(state)) {
                        failed = pulseFailure(pa_context_errno(m_context),
                            QStringLiteral("The sound input \"") + m_source + QStringLiteral("\" could not be opened"));
                        break;
                    }
                    pa_threaded_mainloop_wait(m_loop);
                }
            }
        }
    }
    // Released before stop(), whose join would otherwise wait for a thread that is itself waiting
    // for this lock.
    pa_threaded_mainloop_unlock(m_loop);
    if (failed)
        stop();
    return failed;
}

// Does nothing when no loop exists, and copes with a start() that got only part of the way. Must
// not be called from the buffer or event handler: both run on the loop's thread, which cannot join
// itself.
void PulseAudioCaptureStream::stop()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    m_running = false;
    if (m_stream) {
        // The callbacks go first, since disconnecting changes the state and would otherwise call
        // back into onStreamState().
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    // Joins the loop's thread: no handler call runs past this point.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    // Cleared once onRead can no longer call it, which also releases whatever the handler
    // captured.
    m_handler = nullptr;
}

} // namespace murmela
