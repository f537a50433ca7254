/*
 * Starts capture streams so that a failure comes back as a value instead of an exception, and uses
 * that to find out whether the default input really records. The probe opens a stream of its own,
 * waits for the first buffer with data in it and stops the stream again, whether or not audio
 * came. The stream's handler and the waiting thread meet in a small shared latch.
 */
#include "dictation/audio/MicAudioProbe.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "dictation/audio/AudioPlatform.h"

namespace murmela {

namespace {

const QString kDomain = QStringLiteral("Murmela.MicAudioProbe");

} // namespace

bool MicAudioProbeStartEngine(
    AudioCaptureStream *engine, const AudioCaptureStream::BufferHandler &handler, std::optional<Error> *error)
{
    auto fail = [error](Error failure) {
        if (error)
            *error = std::move(failure);
        return false;
    };
    if (!engine)
        return fail(Error(kDomain, 1, QStringLiteral("AVAudioEngine is nil")));
    try {
        if (auto failure = engine->start(handler))
            return fail(std::move(*failure));
        // Success leaves `*error` as it was, so a caller that reuses the variable must clear it
        // first.
        return true;
    } catch (const Error &exception) {
        return fail(Error(kDomain, 2, exception.message()));
    } catch (const std::exception &exception) {
        const QString reason = QString::fromUtf8(exception.what());
        return fail(Error(kDomain, 2, reason.isEmpty() ? QStringLiteral("AVAudioEngine exception") : reason));
    } catch (...) {
        return fail(Error(kDomain, 2, QStringLiteral("AVAudioEngine exception")));
    }
}

bool MicAudioProbeCanCapture(std::chrono::milliseconds firstBufferWait)
{
    try {
        const auto capture = AudioPlatform::capture();
        if (!capture)
            return false;
        std::unique_ptr<AudioCaptureStream> stream = capture->createStream();
        if (!stream)
            return false;
        // Opening is not enough: the server must actually hand over audio.
        struct Latch
        {
            std::mutex mutex;
            std::condition_variable arrived;
            bool delivered = false;
        };
        // The handler holds its own reference, so the mutex and flag outlive this function if the
        // stream still has a copy of the handler.
        auto latch = std::make_shared<Latch>();
        const auto handler = [latch](const char *, qsizetype size, const AudioBufferFormat &) {
            if (size <= 0)
                return;
            const std::lock_guard lock(latch->mutex);
            latch->delivered = true;
            latch->arrived.notify_all();
        };
        if (!MicAudioProbeStartEngine(stream.get(), handler))
            return false;
        bool delivered;
        {
            std::unique_lock lock(latch->mutex);
            // The predicate is checked before waiting too, so a buffer that arrived during the
            // start counts, and a spurious wake-up does not.
            delivered = latch->arrived.wait_for(lock, firstBufferWait, [&] { return latch->delivered; });
        }
        // The lock is released by now; a handler waiting for it could otherwise block a stop that
        // waits for the handler.
        stream->stop();
        return delivered;
    } catch (...) {
        return false;
    }
}

} // namespace murmela
