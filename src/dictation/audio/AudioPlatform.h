#pragma once

#include <memory>

#include "platform/AudioInput.h"

namespace murmela {

// The sound server's facilities that microphone code of every subsystem reaches: its input
// devices, capture streams and the desktop's sound settings. The application installs the real
// ones at start and a test installs fakes; until then there are no devices and no capture.
// Safe to read from any thread.
class AudioPlatform final
{
public:
    AudioPlatform() = delete;

    static void install(std::shared_ptr<AudioInputDevices> devices, std::shared_ptr<AudioCapture> capture,
        std::shared_ptr<SoundSettings> soundSettings);
    // Drops every installed facility.
    static void uninstall();

    static std::shared_ptr<AudioInputDevices> devices();
    static std::shared_ptr<AudioCapture> capture();
    static std::shared_ptr<SoundSettings> soundSettings();
};

} // namespace murmela
