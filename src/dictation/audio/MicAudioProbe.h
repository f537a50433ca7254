#pragma once

#include <chrono>
#include <optional>

#include "platform/AudioInput.h"

namespace murmela {

// The guarded capture start. A stream start that throws is caught here and turned into an error
// value, like a start that reports its failure.

// Starts `engine` with `handler`. False when there is no engine (code 1, "AVAudioEngine is nil"),
// when the start reports a failure (that failure), or when it throws (code 2, the exception's
// text); the error goes to `error` when one is given. Domain "Murmela.MicAudioProbe".
bool MicAudioProbeStartEngine(AudioCaptureStream *engine, const AudioCaptureStream::BufferHandler &handler,
    std::optional<Error> *error = nullptr);

// Whether a fresh stream on the default input starts and delivers audio within
// `firstBufferWait`; stops it again. Blocks the calling thread; never throws.
bool MicAudioProbeCanCapture(std::chrono::milliseconds firstBufferWait = std::chrono::milliseconds(2000));

} // namespace murmela
