/*
 * Keeps one process-wide set of audio facilities behind a single mutex. install() swaps all three
 * under one lock, while each getter locks separately, so two getter calls may straddle an install.
 */
#include "dictation/audio/AudioPlatform.h"

#include <mutex>

namespace murmela {

namespace {

struct Installed
{
    std::mutex mutex;
    std::shared_ptr<AudioInputDevices> devices;
    std::shared_ptr<AudioCapture> capture;
    std::shared_ptr<SoundSettings> soundSettings;
};

Installed &installed()
{
    // Built on first use, which C++ makes thread-safe.
    static Installed instance;
    return instance;
}

} // namespace

void AudioPlatform::install(std::shared_ptr<AudioInputDevices> devices, std::shared_ptr<AudioCapture> capture,
    std::shared_ptr<SoundSettings> soundSettings)
{
    Installed &state = installed();
    const std::lock_guard lock(state.mutex);
    // A replaced facility may be destroyed here with the mutex held, so its destructor must not
    // call AudioPlatform.
    state.devices = std::move(devices);
    state.capture = std::move(capture);
    state.soundSettings = std::move(soundSettings);
}

void AudioPlatform::uninstall()
{
    install(nullptr, nullptr, nullptr);
}

std::shared_ptr<AudioInputDevices> AudioPlatform::devices()
{
    Installed &state = installed();
    const std::lock_guard lock(state.mutex);
    // The returned copy keeps the object alive for the caller even after uninstall().
    return state.devices;
}

std::shared_ptr<AudioCapture> AudioPlatform::capture()
{
    Installed &state = installed();
    const std::lock_guard lock(state.mutex);
    return state.capture;
}

std::shared_ptr<SoundSettings> AudioPlatform::soundSettings()
{
    Installed &state = installed();
    const std::lock_guard lock(state.mutex);
    return state.soundSettings;
}

} // namespace murmela
