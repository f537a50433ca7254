#pragma once

#include <memory>

#include <QAudioDevice>
#include <QMediaDevices>

#include "platform/AudioInput.h"

class QThread;

namespace murmela {

// The sound server's input devices through Qt Multimedia (PulseAudio or PipeWire underneath).
// Create on the main thread: device changes arrive through its event loop.
class QtAudioInputDevices final : public AudioInputDevices
{
    Q_OBJECT

public:
    explicit QtAudioInputDevices(QObject *parent = nullptr);

    QList<AudioInputDeviceInfo> inputs() const override;
    QString defaultInputId() const override;

private:
    QMediaDevices m_mediaDevices;
};

// Capture through QAudioSource, one thread of its own per running stream.
class QtAudioCapture final : public AudioCapture
{
public:
    std::unique_ptr<AudioCaptureStream> createStream() override;
};

class QtAudioCaptureWorker;

// A QAudioSource in push mode on its own thread: buffers are handed over on that thread.
class QtAudioCaptureStream final : public AudioCaptureStream
{
public:
    explicit QtAudioCaptureStream(QAudioDevice device);
    ~QtAudioCaptureStream() override;

    int selectDevice(const QString &deviceId) override;
    AudioBufferFormat format() const override;
    std::optional<Error> start(BufferHandler handler) override;
    void stop() override;

    static AudioBufferFormat bufferFormat(const QAudioFormat &format);

private:
    QAudioDevice m_device;
    std::unique_ptr<QThread> m_thread;
    QtAudioCaptureWorker *m_worker = nullptr; // lives in m_thread
};

} // namespace murmela
