#pragma once

#include <functional>

#include <QList>

#include "dictation/audio/MicrophoneDevices.h"

namespace murmela {

// The system facts and settings pages the first run reads and opens. The application fills it
// from the desktop (the functional microphone probe's answer, AT-SPI, the notification server);
// a test fills it with fakes. An empty entry reads as missing and opens nothing.
struct OnboardingPermissions
{
    std::function<bool()> microphone;
    std::function<bool()> accessibility;
    // Asks without blocking; `done` runs once on the main thread: notifications are shown.
    std::function<void(std::function<void(bool shown)> done)> notifications;
    // Asks for the microphone, or opens its settings where asking would not help.
    std::function<void()> requestMicrophone;
    // Tries the input the recorder will record without blocking, asking nothing and opening no
    // settings; `done` runs once on the main thread.
    std::function<void(std::function<void(bool granted)> done)> probeMicrophone;
    std::function<void()> openMicrophoneSettings;
    std::function<void()> openAccessibilitySettings;
    std::function<void()> openNotificationSettings;
    std::function<QList<MicrophoneDevice>()> devices;
};

} // namespace murmela
