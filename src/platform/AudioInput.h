#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "base/Error.h"

namespace murmela {

// One input device as the desktop's sound server names it.
struct AudioInputDeviceInfo
{
    QString id; // stable per device; what the configuration stores as the microphone's UID
    QString name; // the device's description in the desktop's language

    bool operator==(const AudioInputDeviceInfo &) const = default;
};

// The sample layout of captured buffers: interleaved frames of `channelCount` samples.
struct AudioBufferFormat
{
    enum class SampleType { unknown, uint8, int16, int32, float32 };

    int sampleRate = 0; // 0 when the device gives none
    int channelCount = 0;
    SampleType sampleType = SampleType::unknown;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool operator==(const AudioBufferFormat &) const = default;
};

// The input devices of the sound server.
class AudioInputDevices : public QObject
{
    Q_OBJECT

public:
    ~AudioInputDevices() override;

    /// The devices that can record, in the server's order; queried afresh at every call.
    virtual QList<AudioInputDeviceInfo> inputs() const = 0;
    /// The id of the server's default input; empty when there is none.
    virtual QString defaultInputId() const = 0;
    /// Whether the sound server answered the last inputs() (false: no devices could be asked for).
    virtual bool serverReachable() const { return true; }

Q_SIGNALS:
    /// A device came or went, or the default changed; inputs() already answers the new list.
    void inputsChanged();

protected:
    using QObject::QObject;
};

// One capture from one input device. Not copyable; used from one controlling thread.
class AudioCaptureStream
{
public:
    // Receives each captured buffer on the capture thread: raw interleaved bytes in format().
    using BufferHandler = std::function<void(const char *data, qsizetype size, const AudioBufferFormat &format)>;

    AudioCaptureStream() = default;
    AudioCaptureStream(const AudioCaptureStream &) = delete;
    AudioCaptureStream &operator=(const AudioCaptureStream &) = delete;
    virtual ~AudioCaptureStream();

    /// Binds the stream to the input `deviceId` before it starts; 0, or a non-zero status.
    virtual int selectDevice(const QString &deviceId) = 0;
    /// The format buffers will have: the bound device's preferred one (sample rate 0 when unknown).
    virtual AudioBufferFormat format() const = 0;
    /// Starts capture; buffers go to `handler` until stop(). Returns the failure, none when it runs.
    virtual std::optional<Error> start(BufferHandler handler) = 0;
    /// Stops capture; when it returns no handler call is running or will follow. Idle: nothing.
    virtual void stop() = 0;

    // What became of the input of a running stream.
    enum class InputEvent {
        lost, // the source or the sound server went away: no more buffers come
    };
    // Told on the capture thread, at most once for `lost`; stop() ends the calls as it ends buffers.
    using EventHandler = std::function<void(InputEvent event)>;
    /// Set before start(). A stream that cannot tell (the default) never calls it.
    virtual void setEventHandler(EventHandler handler);
    /// Asked from within the handler: how long ago (microseconds) the first sample of the buffer
    /// being handed over was captured; none when the stream cannot tell (the default).
    virtual std::optional<qint64> bufferAgeUs() const;
    /// The id of the input the stream is bound to (as selectDevice() takes it); empty when the
    /// stream cannot name it (the default).
    virtual QString sourceId() const;
    /// Whether that input is the monitor of an output (the computer's own sound), not a
    /// microphone; false when the stream cannot tell (the default).
    virtual bool isMonitor() const;
};

// Makes capture streams; safe to call from any thread.
class AudioCapture
{
public:
    virtual ~AudioCapture();

    /// A new, idle stream bound to the default input; nullptr when there is no sound server.
    virtual std::unique_ptr<AudioCaptureStream> createStream() = 0;
};

// The desktop's own sound settings.
class SoundSettings
{
public:
    virtual ~SoundSettings();

    /// Opens the desktop's sound (input) settings; false when none is installed.
    virtual bool openInputSettings() = 0;
};

} // namespace murmela
