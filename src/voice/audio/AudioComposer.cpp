/*
 * Picks the composer that shared() returns: the pointer last given to setShared(), or, while that
 * is null, one FFmpeg composer built on first use.
 */
#include "voice/audio/AudioComposer.h"

#include <atomic>

#include "voice/audio/FFmpegAudioComposer.h"

namespace murmela {

namespace {

std::atomic<AudioComposer *> g_installed {nullptr};

} // namespace

AudioComposer::~AudioComposer() = default;

AudioComposer &AudioComposer::shared()
{
    static FFmpegAudioComposer ffmpeg;
    AudioComposer *installed = g_installed.load();
    return installed ? *installed : ffmpeg;
}

void AudioComposer::setShared(AudioComposer *composer)
{
    g_installed = composer;
}

} // namespace murmela
