#pragma once

#include <memory>

#include <QTest>

#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"

namespace murmela::test {

// A fake sound server with one input, installed for as long as this lives, with the microphone
// permission of a fresh process.
struct FakeMicrophone
{
    std::shared_ptr<FakeAudioInputDevices> devices = std::make_shared<FakeAudioInputDevices>();
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();

    FakeMicrophone()
    {
        devices->setInputs({{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}});
        AudioPlatform::install(devices, capture, nullptr);
        MicrophonePermission::reset();
    }
    ~FakeMicrophone()
    {
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
    }
    Q_DISABLE_COPY_MOVE(FakeMicrophone)

    // The microphone delivers a tone once, so the system's answer is granted; true once it is.
    bool grant()
    {
        capture->feedOnStart = tone(capture->format, 440.0, 0.05);
        bool answered = false;
        MicrophonePermission::ensureAccess([&answered](bool) { answered = true; });
        const bool done = QTest::qWaitFor([&answered] { return answered; }, 5000);
        capture->feedOnStart.clear();
        return done && MicrophonePermission::isAuthorized();
    }
};

} // namespace murmela::test
