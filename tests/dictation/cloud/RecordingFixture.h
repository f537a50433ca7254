#pragma once

#include <memory>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "dictation/audio/AudioPlatform.h"
#include "support/FakeAudio.h"
#include "support/TempHome.h"

namespace murmela::test {

// For one test: a temporary home and TMPDIR (where recordings go), and a capture that delivers
// 16 kHz mono 16-bit samples unchanged, so a recorder's file holds exactly what was spoken.
class RecordingFixture final
{
public:
    RecordingFixture()
        : m_savedTmp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        auto devices = std::make_shared<FakeAudioInputDevices>();
        devices->setInputs({{QStringLiteral("mic"), QStringLiteral("Microphone")}});
        capture = std::make_shared<FakeAudioCapture>();
        capture->format = {16000, 1, AudioBufferFormat::SampleType::int16};
        AudioPlatform::install(devices, capture, nullptr);
    }

    ~RecordingFixture()
    {
        AudioPlatform::uninstall();
        qputenv("TMPDIR", m_savedTmp);
    }

    RecordingFixture(const RecordingFixture &) = delete;
    RecordingFixture &operator=(const RecordingFixture &) = delete;

    // Delivers `pcm` to the recorder that started last; returns once it is in the file.
    void speak(const QByteArray &pcm) { capture->lastStream->push(pcm); }

    std::shared_ptr<FakeAudioCapture> capture;

private:
    TempHome m_home;
    QTemporaryDir m_temp;
    QByteArray m_savedTmp;
};

} // namespace murmela::test
